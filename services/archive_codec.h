#pragma once
// The byte form of the class library's archives, as report-file records that
// were built by an archive hold them: integers least significant byte first,
// strings counted (a byte below 0xFF; else 0xFF and a 16-bit count below
// 0xFFFF; else 0xFFFF and a 32-bit count). A wide string carries the marker
// 0xFF 0xFFFE before its count and two bytes a character.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

class ArchiveWriter {
public:
    ArchiveWriter& u8(std::uint8_t v);
    ArchiveWriter& u16(std::uint16_t v);
    ArchiveWriter& u32(std::uint32_t v);
    ArchiveWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    // An 8-bit string in its counted form.
    ArchiveWriter& str(std::string_view text);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads an archive's bytes without ever reading past their end: a read that
// does not fit answers 0 or an empty text and sets bad() for good.
class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // A counted string; a wide one comes back with its characters above 0xFF
    // as '?' (the stored texts are 8-bit).
    std::string str();
    bool bad() const { return bad_; }
    std::size_t left() const { return bytes_.size() - pos_; }

private:
    bool take(std::size_t n);
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool bad_ = false;
};

}  // namespace kz
