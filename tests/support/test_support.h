#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include <sys/types.h>

namespace kz::test {

// A file written by another program, read in place from the shared
// fixtures (for example "xbase/infused-dbf/dbase_83.dbf").
std::filesystem::path sharedFixture(const std::string& relative);

// A file kept beside the tests in this repository ("tests/xbase/data/x.dbf").
std::filesystem::path sourceFile(const std::string& relative);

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

}  // namespace kz::test
