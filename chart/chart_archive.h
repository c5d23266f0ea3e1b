#pragma once
// The archive byte form a stored chart is written in: integers and doubles
// least significant byte first, texts counted (a byte below 0xFF; else 0xFF
// and a 16-bit count below 0xFFFF; else 0xFF, 0xFFFF and a 32-bit count)
// without a terminator. The reader never reads past the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz::chart {

class ChartArchiveWriter {
public:
    ChartArchiveWriter& u8(std::uint8_t v);
    ChartArchiveWriter& i32(std::int32_t v);
    ChartArchiveWriter& f64(double v);
    ChartArchiveWriter& text(std::string_view s);
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A read that does not fit answers 0 or an empty text and sets bad() for
// good; a text whose count runs past the end, or a wide text (stored chart
// texts are 8-bit), is bad too.
class ChartArchiveReader {
public:
    explicit ChartArchiveReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t u8();
    std::int32_t i32();
    double f64();
    std::string text();
    bool bad() const { return bad_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    void fail() { bad_ = true; }

private:
    bool take(std::size_t n);
    std::uint32_t le(std::size_t n);
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool bad_ = false;
};

}  // namespace kz::chart
