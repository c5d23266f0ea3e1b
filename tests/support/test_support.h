#pragma once
#include <filesystem>
#include <string>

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

}  // namespace kz::test
