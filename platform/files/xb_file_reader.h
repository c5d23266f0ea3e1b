#pragma once
// Reads a work file front to back through a buffer: a file of many small
// values (the totals file's blocks) read value by value would cost a system
// call each. The file must not change while it is read this way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/xb_file.h"

namespace kz {

class XbFileReader {
public:
    // Reads from the file's current position on.
    explicit XbFileReader(XbFile& file, std::size_t bufferBytes = 64 * 1024);

    // Exactly count bytes into out; false at the end of the file or on an
    // error (what was read is then undefined).
    bool read(void* out, std::size_t count);
    // Reads up to count bytes: the bytes read, 0 at the end, -1 on an error.
    std::int64_t readSome(void* out, std::size_t count);
    // Moves on by count bytes without reading them.
    void skip(std::size_t count) { position_ += static_cast<std::int64_t>(count); }
    // The position of the next byte to read.
    std::int64_t position() const { return position_; }
    // Leaves the file's own position where the reader stands.
    void syncFile() { file_.seek(position_); }

private:
    // Fills the buffer from the position on; false on an error.
    bool fill();

    XbFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;  // the file offset of buffer_[0]
    std::size_t held_ = 0;          // bytes valid in buffer_
    std::int64_t position_ = 0;
};

}  // namespace kz
