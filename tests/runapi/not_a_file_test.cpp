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

// Every program given one on its command line, or through the control
// keys that name a report or a library: a clear error that names the path
// and the true cause, and no wait. (An unreadable file is a case only for
// a user the system holds to the file's permissions: the tests run as
// root, who reads every file, so it is tried only when they do not.)
TEST_F(NotAFile, EveryProgramRefusesItOnItsCommandLine) {
    if (::geteuid() != 0) {
        const std::string locked = (dir / "locked.kzd").string();
        writeFile(locked, "not for you");
        ::chmod(locked.c_str(), 0);
        paths.push_back({"an unreadable file", locked});
    }
    auto keys = [&](const char* name, const char* key, const std::string& path) {
        writeFile(dir / name, std::string(key) + "=" + path + "\nRI_DISPERR=N\n");
        return "/T" + (dir / name).string();
    };
    for (const Path& p : paths) {
        // Each program with what it says of a 3 GB file of zeros: a report,
        // a library, a definition, a set or a workbook is too large (so is a
        // control table named like a report); a text control file of zeros
        // holds no names.
        struct Program {
            const char* name;
            std::string args;
            const char* big = "is too large";
        };
        const std::string quoted = "'" + p.path + "'";
        const Program programs[] = {
            {"kzdrun", quoted},
            {"kzdrun", "/T" + quoted, "No names in file"},
            {"kzdrun", keys("report.txt", "RI_REPORT", p.path)},
            {"kzdrun", keys("library.txt", "RI_LIBRARY", p.path)},
            {"kqdrun", quoted},
            {"kqdrun", "/TT" + quoted, "No names in file"},
            {"kqdrun", "/TT" + keys("sql.txt", "RI_REPORT", p.path).substr(2)},
            {"kzd", "--screenshot shot.png " + quoted},
            {"kqd", "--screenshot shot.png " + quoted},
            {"kzsample", quoted + " out.kzd"},
            {"kzauto", quoted + " 1 1 2 120 96 676 568 Detail Su Co P"},
            {"batchstart", quoted + " /RUN"},
        };
        for (const Program& prog : programs) {
            SCOPED_TRACE(std::string(prog.name) + " " + prog.args + " with " + p.what);
            std::string err;
            const int status = program(prog.name, prog.args, &err);
            EXPECT_NE(status, 0) << err;
            EXPECT_NE(status, 124) << "still running after a minute";
            EXPECT_LT(status, 128) << "ended by a signal\n" << err;
            // The run status of the viewers says it too.
            std::string said = err;
            for (const char* status : {"kzdrun.out", "kqdrun.out"}) {
                if (!std::filesystem::exists(dir / status)) continue;
                said += readFile(dir / status);
                std::filesystem::remove(dir / status);
            }
            EXPECT_NE(said.find(p.path), std::string::npos) << "the path is not named\n" << said;
            const std::string what = p.what;
            const char* cause = what == "a 3 GB file"          ? prog.big
                                : what == "an unreadable file" ? "Permission denied"
                                                               : "is not a file";
            EXPECT_NE(said.find(cause), std::string::npos) << said;
        }
    }
}

// A regular file that is none of the files a program takes alone: named,
// with what it should have been, within a second and without a wait.
TEST_F(NotAFile, AFileThatIsNoReportIsNamedWithWhy) {
    const std::string notes = (dir / "notes.dat").string();
    const std::string fake = (dir / "fake.kzd").string();
    writeFile(notes, "Monday: call the printer man\n");
    writeFile(fake, "[Report]\nnot a report file\n");
    struct Case {
        const char* program;
        std::string args, path, cause;
    };
    const Case cases[] = {
        {"kzd", "--screenshot shot.png '" + notes + "'", notes, " is not a report: a file named alone must be"},
        {"kzd", "--screenshot shot.png '" + fake + "'", fake, " is not a report file: it is not a compound file"},
        {"kqd", "--screenshot shot.png '" + notes + "'", notes, " is not a report: a file named alone must be"},
        {"kqdrun", "'" + notes + "'", notes, " is neither a report file nor a text control file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        std::string err;
        const int status = program(c.program, c.args, &err);
        EXPECT_NE(status, 0) << err;
        EXPECT_NE(status, 124) << "still running after a minute";
        std::string said = err;
        if (std::filesystem::exists(dir / "kqdrun.out")) said += readFile(dir / "kqdrun.out");
        std::filesystem::remove(dir / "kqdrun.out");
        EXPECT_NE(said.find(c.path + c.cause), std::string::npos) << said;
        // The argument is well formed: not told as a wrong one.
        EXPECT_EQ(said.find("Invalid or duplicate command line argument"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace kz::test
