#pragma once
// A function library kept in a library file of the report-library engine
// (kz.udf and syskz.udf in the shared folder; kqd.udf and syskqd.udf in the
// SQL edition). Opened with others allowed to read but not to write; a new
// library is made with 32-byte cells and format word 0, and a library whose
// format word is not 0 is refused.
#include <cstdint>
#include <filesystem>
#include <string>

#include "services/edition.h"
#include "services/library_engine.h"
#include "expr/definitions/function_library.h"

namespace kz::expr {

// The file names of the two libraries in a folder.
std::filesystem::path userUdfLibraryPath(const std::filesystem::path& folder, Edition edition);
std::filesystem::path systemUdfLibraryPath(const std::filesystem::path& folder, Edition edition);

class FileFunctionLibrary : public FunctionLibrary {
public:
    // engine: the library engine (the document's) that reads and writes the file.
    FileFunctionLibrary(LibraryEngine& engine, std::filesystem::path path);
    ~FileFunctionLibrary() override;
    FileFunctionLibrary(const FileFunctionLibrary&) = delete;
    FileFunctionLibrary& operator=(const FileFunctionLibrary&) = delete;

    // Library codes: 0; 1 format word not 0; 4 the library could not be
    // created; 5 a damaged file or too many open files; 8 access denied;
    // 9 not found (reading); -1 any other reason.
    int open(bool forWriting) override;
    void close() override;
    // The low 32 bits of the file's last-write time (nanosecond clock
    // folded), 0 when the file is missing.
    std::uint32_t lastWriteTime() override;
    std::vector<std::string> entryNames() override;
    bool readEntry(std::string_view name, std::vector<std::uint8_t>& bytes) override;
    bool writeEntry(std::string_view name, const std::vector<std::uint8_t>& bytes, bool replace) override;
    bool deleteEntry(std::string_view name) override;
    bool hasEntry(std::string_view name) override;
    std::string errorText() override;

    const std::filesystem::path& path() const { return path_; }
    bool isOpen() const { return lib_ != nullptr; }

private:
    LibraryEngine& engine_;
    std::filesystem::path path_;
    LibraryFile* lib_ = nullptr;
};

}  // namespace kz::expr
