// The parts of the report record stream that writing and reading share:
// the picture fix of character fields and the in-memory record source.
#include "document/report_codec.h"

#include <cstring>

#include "document/report_codec_internal.h"

namespace kz::doc {

std::uint32_t fixCharacterPicture(std::uint32_t flags, std::uint32_t pic) {
    const bool character = (flags & 0x32304u) == 0;
    if (character && ((pic >> 4) & 0xFF) == 0x40) return 0x140;
    return pic;
}

bool MemoryRecordSource::header(std::uint16_t* type, std::uint16_t* length) {
    if (n_ - pos_ < 4) return false;
    *type = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    *length = static_cast<std::uint16_t>(p_[pos_ + 2] | (p_[pos_ + 3] << 8));
    pos_ += 4;
    return true;
}

bool MemoryRecordSource::data(std::uint8_t* dest, std::size_t n) {
    if (n_ - pos_ < n) return false;
    if (n) std::memcpy(dest, p_ + pos_, n);
    pos_ += n;
    return true;
}

}  // namespace kz::doc
