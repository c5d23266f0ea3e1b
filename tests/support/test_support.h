#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/types.h>

namespace kz::test {

// The folder of files written by other programs: ../shared/fixtures beside
// the clone, or $KZ_FIXTURES.
std::filesystem::path sharedFixturesFolder();

// Empty when the shared fixtures folder is there; otherwise the one line a
// test that reads it reports, naming the folder.
std::string sharedFixturesAbsence();

// Whether a test that reads the shared fixtures fails instead of skipping
// when the folder is absent: KZ_REQUIRE_FIXTURES=1, as CI sets it.
bool sharedFixturesRequired();

// A file written by another program, read in place from the shared
// fixtures (for example "xbase/infused-dbf/dbase_83.dbf"). Throws, naming
// the folder, when the folder is absent; a test that reads it starts with
// KZ_SKIP_WITHOUT_SHARED_FIXTURES() so that it skips instead.
std::filesystem::path sharedFixture(const std::string& relative);

// A file kept beside the tests in this repository ("tests/xbase/data/x.dbf").
std::filesystem::path sourceFile(const std::string& relative);

// The clone, the build folder and the built output drivers' folder, as the
// test environment names them before main(). The build's own folders are
// compiled into one small object only, so that the test sources compile the
// same in every clone and the compiler cache serves them all.
std::filesystem::path sourceFolder();
std::filesystem::path buildFolder();
std::filesystem::path moduleFolder();

// A fresh empty folder for one test, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whole file contents as bytes, and writing bytes to a file.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// What a shell command writes on its standard output (poppler's tools and
// the like); empty when it cannot be run.
std::string commandOutput(const std::string& command);

// The Windows-style spelling of a Linux folder (C:\tmp\kztest-x), as a
// report written on Windows would hold it.
std::string windowsSpelling(const std::filesystem::path& p);

// Another program holding something (a lock, an open file): a forked child
// runs take(), reports whether it succeeded, and keeps what it took until
// release() (or the end of the object), then runs onRelease and exits.
class ChildHolder {
public:
    explicit ChildHolder(const std::function<bool()>& take, const std::function<void()>& onRelease = {});
    ~ChildHolder();
    ChildHolder(const ChildHolder&) = delete;
    ChildHolder& operator=(const ChildHolder&) = delete;
    // Whether the child took what it was asked to.
    bool held() const { return held_; }
    // Lets the child go and waits for it to end.
    void release();

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool held_ = false;
};

// Switches the process to a locale that writes numbers with a decimal
// comma (de_DE.UTF-8), so that a test shows its numbers never go through the
// process locale. When the system has no such locale it is built with
// localedef into a private folder. The previous locale comes back when the
// object goes. active() tells whether printf now writes "1,5".
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool active() const { return active_; }
    const std::string& why() const { return why_; }

private:
    std::string saved_;
    std::string savedLocpath_;
    bool hadLocpath_ = false;
    bool active_ = false;
    std::string why_;
};

}  // namespace kz::test

// First line of a test (or of its fixture's SetUp) that reads the shared
// fixtures: without the folder, the test skips with one line naming it, or
// fails with that line when KZ_REQUIRE_FIXTURES=1.
#define KZ_SKIP_WITHOUT_SHARED_FIXTURES()                                                            \
    do {                                                                                             \
        if (const std::string kzAbsence = ::kz::test::sharedFixturesAbsence(); !kzAbsence.empty()) { \
            if (::kz::test::sharedFixturesRequired()) GTEST_FAIL() << kzAbsence;                     \
            GTEST_SKIP() << kzAbsence;                                                               \
        }                                                                                            \
    } while (0)
