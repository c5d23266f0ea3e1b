// Paths that name no report file, worksheet or set: a folder, a device
// that never ends, a pipe no one writes and a sparse file of 3 GB. The
// readers refuse them before reading, so chooseReport and every program
// given one on its command line answer a clear error instead of blocking,
// filling the memory or crashing. A program that hangs is ended by
// timeout(1) and fails the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runapi/api_library.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

struct NotAFile : ::testing::Test {
    TempDir dir;
    struct Path {
        const char* what;
        std::string path;
    };
    std::vector<Path> paths;

    void SetUp() override {
        useOwnUserFolders(dir.path());
        std::filesystem::create_directory(dir / "folder.kzd");
        ASSERT_EQ(::mkfifo((dir / "pipe.kzd").c_str(), 0600), 0);
        {
            std::filesystem::path big = dir / "big.kzd";
            writeFile(big, "");
            std::filesystem::resize_file(big, std::uintmax_t{3} << 30);  // sparse: no room taken
        }
        paths = {{"a folder", (dir / "folder.kzd").string()},
                 {"a device", "/dev/zero"},
                 {"a pipe", (dir / "pipe.kzd").string()},
                 {"a 3 GB file", (dir / "big.kzd").string()}};
    }

    // Runs a program with the arguments, ended after 60 seconds: its exit
    // status (124 when it had to be ended), what it wrote on stderr.
    int program(const char* name, const std::string& args, std::string* err) const {
        const std::string bin = (buildFolder() / "bin" / name).string();
        const int status = std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen HOME='" +
                                        dir.path().string() + "' timeout 60 '" + bin + "' " + args + " > out.txt 2> '" +
                                        (dir / "err.txt").string() + "' < /dev/null")
                                           .c_str());
        *err = readFile(dir / "err.txt") + readFile(dir / "out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(NotAFile, ChooseReportRefusesItInBothEditions) {
    for (const Api* api : {&xbase(), &sqlApi()}) {
        ASSERT_NE(api->fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api->error(0);
        for (const Path& p : paths) {
            SCOPED_TRACE(p.what);
            std::string ds;
            const std::int32_t h = api == &xbase() ? api->openXbase("", p.path) : api->openSql(p.path, &ds);
            EXPECT_EQ(h, 0);
            const std::string error = api->error(0);
            EXPECT_EQ(error.substr(0, 1), "L") << error;
            EXPECT_GT(error.size(), 3u);
            // As a report library too.
            if (api == &xbase()) {
                EXPECT_EQ(api->openXbase(p.path, "Monthly"), 0);
                EXPECT_EQ(api->error(0).substr(0, 1), "L");
            }
        }
    }
}

TEST_F(NotAFile, EveryProgramRefusesItOnItsCommandLine) {
    struct Program {
        const char* name;
        std::string before, after;  // the arguments around the path
    };
    const Program programs[] = {
        {"kzdrun", "", ""},          {"kzdrun", "/X", ""},
        {"kqdrun", "/X", ""},        {"kzauto", "", " 1 1 2 120 96 676 568 Detail Su Co P"},
        {"batchstart", "", " /RUN"},
    };
    for (const Program& prog : programs) {
        for (const Path& p : paths) {
            SCOPED_TRACE(std::string(prog.name) + " " + prog.before + " with " + p.what);
            std::string err;
            const int status = program(prog.name, prog.before + "'" + p.path + "'" + prog.after, &err);
            EXPECT_NE(status, 0) << err;
            EXPECT_NE(status, 124) << "still running after a minute";
            EXPECT_LT(status, 128) << "ended by a signal\n" << err;
            EXPECT_FALSE(err.empty()) << "no word of the failure";
        }
    }
}

}  // namespace
}  // namespace kz::test
