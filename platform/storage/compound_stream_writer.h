#pragma once
// A compound file of one large stream, written as the stream comes: the
// stream's sectors go to the file as they fill (a batch at a time), the
// allocation table, the directory and the header at the end, so memory
// stays flat whatever the stream's size. The stream is padded with zeros
// to at least 4096 bytes, so it never goes to the small-stream area.
// Version 3 (512-byte sectors).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz::storage {

class CompoundStreamWriter {
public:
    // Writes on an open descriptor (the caller closes it) a file whose root
    // holds one stream of that name (at most 31 characters).
    CompoundStreamWriter(int fd, std::string streamName);
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    std::uint64_t streamSize() const { return size_; }
    // Pads the stream and writes the tables, the directory and the header.
    bool finish(std::string* error = nullptr);

private:
    bool put(const void* data, std::size_t size);
    bool flushSectors();
    int fd_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint32_t sectors_ = 0;  // stream sectors written
    std::vector<unsigned char> buffer_;  // whole sectors, written a batch at a time
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace kz::storage
