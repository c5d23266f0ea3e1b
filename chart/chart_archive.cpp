// The archive byte form of stored charts.
#include "chart/chart_archive.h"

#include <cstring>

namespace kz::chart {

// Appends values to one growing byte vector and reads them back by moving a position through a
// span the reader does not own. The bytes carry no type tags, so reads must repeat the order and
// types of the writes. A read that does not fit sets a lasting flag, so a caller can read a whole
// record and test bad() once.
ChartArchiveWriter& ChartArchiveWriter::u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

ChartArchiveWriter& ChartArchiveWriter::i32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

ChartArchiveWriter& ChartArchiveWriter::f64(double v) {
    std::uint64_t u = 0;
    // Copies the bit pattern instead of converting the number, so 1.0 is written as six zero
    // bytes, then F0 3F.
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

ChartArchiveWriter& ChartArchiveWriter::text(std::string_view s) {
    const std::size_t n = s.size();
    if (n < 0xFF) {
        u8(static_cast<std::uint8_t>(n));
    } else {
        u8(0xFF);
        // A text of 300 bytes gets FF 2C 01 before its characters.
        if (n < 0xFFFF) {
            bytes_.push_back(static_cast<std::uint8_t>(n));
            bytes_.push_back(static_cast<std::uint8_t>(n >> 8));
        } else {
            bytes_.push_back(0xFF);
            bytes_.push_back(0xFF);
            i32(static_cast<std::int32_t>(n));
        }
    }
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}

bool ChartArchiveReader::take(std::size_t n) {
    // Comparing n with what is left, instead of adding it to the position, keeps a huge count from
    // overflowing.
    if (bad_ || left() < n) {
        bad_ = true;
        return false;
    }
    return true;
}

std::uint32_t ChartArchiveReader::le(std::size_t n) {
    if (!take(n)) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
}

std::uint8_t ChartArchiveReader::u8() { return static_cast<std::uint8_t>(le(1)); }

std::int32_t ChartArchiveReader::i32() { return static_cast<std::int32_t>(le(4)); }

double ChartArchiveReader::f64() {
    if (!take(8)) return 0;
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 8;
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

std::string ChartArchiveReader::text() {
    std::size_t n = u8();
    if (n == 0xFF) {
        n = le(2);
        if (n == 0xFFFE) bad_ = true;  // a wide text
        if (n == 0xFFFF) n = le(4);
    }
    // A count that could not be read came back as 0, but take(0) still fails because the flag is
    // set.
    if (!take(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
}

}  // namespace kz::chart
