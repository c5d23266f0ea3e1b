// Starting a program and waiting for it: the wait lets the launcher's
// timers run, the result tells only whether the program could start.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "dialogs/launcher/exec_and_wait.h"
#include "tests/support/test_support.h"

namespace kz::launcher {
namespace {

TEST(ExecAndWait, AProgramThatCannotStartIsTold) {
    EXPECT_EQ(ExecAndWait("/no/such/kzconsol", {"/tmp/a.dbf", "/tmp/b dbf"}),
              "Unable to execute: /no/such/kzconsol /tmp/a.dbf /tmp/b dbf");
}

TEST(ExecAndWait, WaitsForTheEndWhileTimersRun) {
    kz::test::TempDir dir;
    const std::string fifo = (dir / "go").string();
    const std::string out = (dir / "done").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The child waits for a line on the pipe, which only a timer of this
    // program writes: the wait returns only after the timer has run and the
    // child has ended.
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        ticked = true;
        std::ofstream(fifo) << "go\n";
    });
    EXPECT_EQ(ExecAndWait("/bin/sh", {"-c", "read line < \"$0\"; echo \"$line\" > \"$1\"; exit 3", fifo, out}), "");
    EXPECT_TRUE(ticked);
    std::ifstream done(out);
    std::string line;
    std::getline(done, line);
    EXPECT_EQ(line, "go");
}

}  // namespace
}  // namespace kz::launcher
