/*
 * Serves small reads from a block held in memory. readSome copies what is held and calls fill when
 * the position lies outside it. The reader keeps its own position and seeks the file there before
 * each refill, so moving the file's position in between does no harm.
 */
#include "platform/files/xb_file_reader.h"

#include <algorithm>
#include <cstring>

namespace kz {

XbFileReader::XbFileReader(XbFile& file, std::size_t bufferBytes)
    : file_(file), buffer_(std::max<std::size_t>(bufferBytes, 1)), position_(file.position()) {}

bool XbFileReader::fill() {
    // Emptied first, so a failed refill leaves no old bytes to be served.
    held_ = 0;
    bufferStart_ = position_;
    if (!file_.seek(position_)) return false;
    const std::int64_t n = file_.rawRead(buffer_.data(), buffer_.size(), nullptr);
    if (n < 0) return false;
    held_ = static_cast<std::size_t>(n);
    return true;
}

std::int64_t XbFileReader::readSome(void* out, std::size_t count) {
    auto* to = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t at = position_ - bufferStart_;
        // A skip may have left the block: with 65536 bytes held from offset 0, position 70000
        // forces a refill starting at 70000.
        if (at < 0 || static_cast<std::size_t>(at) >= held_) {
            if (!fill()) return done ? static_cast<std::int64_t>(done) : -1;
            if (held_ == 0) break;
            continue;
        }
        const std::size_t n = std::min(count - done, held_ - static_cast<std::size_t>(at));
        std::memcpy(to + done, buffer_.data() + at, n);
        done += n;
        position_ += static_cast<std::int64_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool XbFileReader::read(void* out, std::size_t count) {
    return readSome(out, count) == static_cast<std::int64_t>(count);
}

}  // namespace kz
