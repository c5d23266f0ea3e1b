#pragma once
// The file a PDF job writes: an exclusive temporary file beside the target
// (made new, never through a link), renamed over the target only when the
// job succeeds. A failed or cancelled job removes it and leaves the old
// target whole; nothing is ever written through the target's own name.
#include <QFile>
#include <filesystem>
#include <memory>
#include <string>

namespace kz::kzpd {

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target) : target_(std::move(target)) {}
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file; false and the reason on failure.
    bool open(std::string* error = nullptr);
    // The device to write to while open.
    QFile* device() { return file_.get(); }
    // Flushes the file to disk and renames it over the target.
    bool commit(std::string* error = nullptr);
    // Removes the temporary file (nothing once committed).
    void discard();
    // Whether a write failed for want of space.
    bool diskFull() const { return diskFull_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::unique_ptr<QFile> file_;
    int fd_ = -1;
    bool diskFull_ = false;
};

}  // namespace kz::kzpd
