#pragma once
// The output file of an export run: a file made exclusively beside the
// target (never following a link, mode 0600 until the end), which the
// drivers write; it replaces the target only after a successful end, so a
// failed or cancelled export leaves the old file whole. A target that exists
// but is not a regular file (a folder, a device, a pipe, a link to one) is
// refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kz {

class ExportOutputFile {
public:
    // The temporary file's name ends in the target's extension (the dBASE
    // library insists on ".dbf").
    static std::optional<ExportOutputFile> create(const std::filesystem::path& target, std::string* error = nullptr);
    ExportOutputFile(ExportOutputFile&& other) noexcept;
    ExportOutputFile& operator=(ExportOutputFile&&) = delete;
    ~ExportOutputFile();  // an uncommitted file is removed

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }
    // The open descriptor for a page driver; the caller takes it over (the
    // file no longer closes it). -1 after the first call.
    int releaseDescriptor();
    // Renames the written file over the target, with the target's
    // permission bits (or those a new file gets); false with the reason.
    bool commit(std::string* error = nullptr);
    void abort();

private:
    ExportOutputFile() = default;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool done_ = false;
};

}  // namespace kz
