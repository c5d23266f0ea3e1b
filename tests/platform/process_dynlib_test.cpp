/*
 * Runs real system programs and loads a real shared library to check argument passing,
 * environment, waiting and library lookup. run returns once the program has ended, so its
 * redirected output can be read straight away, while spawn returns a process id that is then
 * handed to wait or detach. The folders that libraries may come from are one process-wide list,
 * which the loader tests set before use and empty again.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "platform/dynlib/dynlib.h"
#include "platform/process/process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
namespace process = kz::process;
using kz::dynlib::Library;
using kz::test::TempDir;

TEST(Process, ArgumentsReachTheProgramUnchanged) {
    TempDir tmp;
    process::SpawnOptions options;
    options.standardOutput = tmp / "out.txt";
    // A shell would expand, split or run several of these; echo showing them as written proves
    // none is involved. The expected output has a space before its line end because the last
    // argument is empty.
    const std::vector<std::string> args = {"two words", "\"quoted\"", "it's", "$HOME", "*", "a;b|c", "`x`", ""};
    auto status = process::run("/bin/echo", args, options);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->finished);
    EXPECT_EQ(status->exitCode, 0);
    EXPECT_EQ(kz::test::readFile(tmp / "out.txt"), "two words \"quoted\" it's $HOME * a;b|c `x` \n");
}

TEST(Process, ExitCodesEnvironmentAndFolder) {
    auto status = process::run("false", {});  // found in PATH
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 1);

    TempDir tmp;
    process::SpawnOptions options;
    // These entries are laid over the inherited environment: PATH is replaced, and HOME, if set,
    // still reaches the program.
    options.environment = {"KZ_TEST_VALUE=a b", "PATH=/usr/bin:/bin"};
    options.standardOutput = tmp / "env.txt";
    ASSERT_TRUE(process::run("/usr/bin/env", {}, options));
    std::string env = kz::test::readFile(tmp / "env.txt");
    EXPECT_NE(env.find("KZ_TEST_VALUE=a b\n"), std::string::npos);
    EXPECT_NE(env.find("PATH=/usr/bin:/bin\n"), std::string::npos);
    if (const char* home = std::getenv("HOME")) {  // the rest passes through
        EXPECT_NE(env.find(std::string("HOME=") + home + "\n"), std::string::npos);
    }

    options = {};
    options.workingDirectory = tmp.path();
    options.standardOutput = tmp / "pwd.txt";
    ASSERT_TRUE(process::run("/bin/pwd", {}, options));
    // pwd prints the resolved folder, so the expected path is made canonical in case the temporary
    // folder lies behind a link.
    EXPECT_EQ(kz::test::readFile(tmp / "pwd.txt"), fs::canonical(tmp.path()).string() + "\n");

    std::string error;
    // A program that cannot be started must be reported by spawn itself, not as a child that ends
    // with an error.
    EXPECT_FALSE(process::spawn("/no/such/program", {}, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(process::spawn("no-such-program-kz", {}, {}, &error));
}

TEST(Process, WaitWithATimeLimit) {
    auto pid = process::spawn("/bin/sleep", {"30"});
    ASSERT_TRUE(pid);
    auto status = process::wait(*pid, std::chrono::milliseconds(20));
    // Running out of time leaves the program running and its id valid, so it can still be
    // terminated and waited for again.
    EXPECT_FALSE(status.finished);
    ASSERT_TRUE(process::terminate(*pid));
    status = process::wait(*pid);
    EXPECT_TRUE(status.finished);
    EXPECT_EQ(status.signal, SIGTERM);
    // A program ended by a signal has no exit code, and -1 keeps it apart from a real 0.
    EXPECT_EQ(status.exitCode, -1);

    pid = process::spawn("/bin/true", {});
    ASSERT_TRUE(pid);
    status = process::wait(*pid, std::chrono::seconds(60));
    EXPECT_TRUE(status.finished);
    EXPECT_EQ(status.exitCode, 0);
}

TEST(Process, DetachedProgramsLeaveNoZombie) {
    auto pid = process::spawn("/bin/true", {});
    ASSERT_TRUE(pid);
    process::detach(*pid);
    // Once collected, the process id no longer belongs to a child of ours.
    for (int i = 0; i < 500 && ::kill(*pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Signal 0 merely checks the id, and it succeeds for a zombie too, so failure shows the child
    // was collected. The loop allows 500 × 10 ms, five seconds, for that.
    EXPECT_NE(::kill(*pid, 0), 0);
}

TEST(Process, OwnPath) {
    EXPECT_EQ(process::programPath().filename(), "test_platform");
    EXPECT_TRUE(process::programFolder().is_absolute());
}

TEST(Dynlib, RefusesNamesTheLoaderWouldSearchFor) {
    kz::dynlib::setConfiguredFolders({});
    std::string error;
    // The system loader would find plain "libm.so.6" in its own folders; with none configured here
    // it must be refused. The others are empty or carry separators or "..".
    for (const char* name : {"", "libm.so.6", "../libm.so.6", "sub/libm.so.6", "..\\x.so", ".."}) {
        error.clear();
        EXPECT_FALSE(Library::openByName(name, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_FALSE(Library::openByPath("libm.so.6", &error));  // relative
    EXPECT_NE(error.find("not absolute"), std::string::npos);
    EXPECT_FALSE(Library::openByPath("/usr/lib/x86_64-linux-gnu/libm.so.6", &error));  // not a library folder
    EXPECT_NE(error.find("outside"), std::string::npos);
    EXPECT_EQ(kz::dynlib::programLibraryFolder(),
              (process::programFolder() / ".." / "lib" / "kzreport").lexically_normal());
}

TEST(Dynlib, LoadsFromAConfiguredFolderAndFindsSymbols) {
    const fs::path libm = "/usr/lib/x86_64-linux-gnu/libm.so.6";
    if (!fs::exists(libm)) GTEST_SKIP() << "no " << libm;
    kz::dynlib::setConfiguredFolders({libm.parent_path(), "relative/ignored"});
    std::string error;
    auto lib = Library::openByName("LIBM.SO.6", &error);  // found without regard to case
    ASSERT_TRUE(lib) << error;
    auto cosine = lib->function<double (*)(double)>("cos");
    ASSERT_TRUE(cosine);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib->symbol("no_such_symbol_kz", &error), nullptr);
    EXPECT_NE(error.find("no_such_symbol_kz"), std::string::npos);

    Library moved = std::move(*lib);
    // The optional still holds a Library after the move, but one that no longer owns the handle.
    EXPECT_FALSE(lib->isOpen());
    EXPECT_TRUE(moved.isOpen());
    // The same path was refused in the test above; its folder being configured makes the
    // difference.
    EXPECT_TRUE(Library::openByPath(libm, &error)) << error;

    // A link inside the folder that leads out of it is refused.
    TempDir tmp;
    // The link sits in a permitted folder, so the check has to be made on the path it resolves to.
    fs::create_symlink(libm, tmp / "libm.so.6");
    kz::dynlib::setConfiguredFolders({tmp.path()});
    EXPECT_FALSE(Library::openByName("libm.so.6", &error));
    kz::dynlib::setConfiguredFolders({});
}
