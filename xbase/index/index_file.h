#pragma once
// The read-only file under an index, a WDX tag file or a look-up table.
// Every read goes through readAt, the one place that will hand reads to the
// engine's guarded read once it exists; a short count or -1 is the caller's
// read error.
#include <cstdint>
#include <string>

namespace kz {

class IndexFile {
public:
    IndexFile() = default;
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    IndexFile(IndexFile&& other) noexcept;
    IndexFile& operator=(IndexFile&& other) noexcept;

    // Opens for reading with others' writes allowed; false when it cannot.
    bool open(const std::string& path);
    // False when closing reported an error; the file is closed all the same.
    bool close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Bytes read at the offset (fewer at the end of the file), or -1.
    long readAt(std::int64_t offset, void* buffer, long count);
    // The file's length, or -1 when it cannot be measured.
    std::int64_t length();

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace kz
