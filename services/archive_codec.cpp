/*
 * Turns integers and counted strings into archive bytes and back, the wider integers being built
 * from the narrower ones. The writer produces 8-bit strings, while the reader also accepts wide
 * ones. A failed read sticks, so a caller can read a whole record and test bad() once at the end.
 */
#include "services/archive_codec.h"

namespace kz {

namespace {
constexpr std::uint16_t kWideMarker = 0xFFFE;
}

ArchiveWriter& ArchiveWriter::u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

ArchiveWriter& ArchiveWriter::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    return u8(static_cast<std::uint8_t>(v >> 8));
}

ArchiveWriter& ArchiveWriter::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    return u16(static_cast<std::uint16_t>(v >> 16));
}

ArchiveWriter& ArchiveWriter::str(std::string_view text) {
    // The shortest count form that fits is chosen: 300 characters are written as FF 2C 01 and then
    // the text.
    const std::size_t n = text.size();
    if (n < 0xFF) {
        u8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {  // 0xFFFE would read as the wide marker
        u8(0xFF).u16(static_cast<std::uint16_t>(n));
    } else {
        u8(0xFF).u16(0xFFFF).u32(static_cast<std::uint32_t>(n));
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

bool ArchiveReader::take(std::size_t n) {
    // Comparing with left() instead of adding n to pos_ cannot wrap, however large a count the
    // data claims.
    if (bad_ || n > left()) {
        bad_ = true;
        return false;
    }
    return true;
}

std::uint8_t ArchiveReader::u8() {
    if (!take(1)) return 0;
    return bytes_[pos_++];
}

std::uint16_t ArchiveReader::u16() {
    if (!take(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t ArchiveReader::u32() {
    // Two statements fix the order of the reads; within one expression it would be unspecified.
    const std::uint32_t lo = u16();
    const std::uint32_t hi = u16();
    return lo | (hi << 16);
}

std::string ArchiveReader::str() {
    bool wide = false;
    std::uint32_t n = u8();
    if (n == 0xFF) {
        n = u16();
        if (n == kWideMarker) {
            wide = true;
            // After the marker the count starts afresh from its one-byte form.
            n = u8();
            if (n == 0xFF) n = u16();
        }
        if (n == 0xFFFF) n = u32();
    }
    if (bad_) return {};
    const std::size_t bytes = wide ? std::size_t{n} * 2 : n;
    if (!take(bytes)) return {};
    std::string text;
    text.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (wide) {
            const unsigned c = bytes_[pos_ + 2 * i] | (bytes_[pos_ + 2 * i + 1] << 8);
            text.push_back(c > 0xFF ? '?' : static_cast<char>(c));
        } else {
            text.push_back(static_cast<char>(bytes_[pos_ + i]));
        }
    }
    pos_ += bytes;
    return text;
}

}  // namespace kz
