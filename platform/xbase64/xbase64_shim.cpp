/*
 * Builds 32-bit values byte by byte, lowest first, so neither the machine's byte order nor the
 * alignment of p matters.
 */
#include "platform/xbase64/xbase64_shim.h"

#include <cstring>
#include <xbase64/xbase64.h>

namespace kz::xbase64_shim {

std::int64_t readLong(const char* p) {
    std::uint8_t b[4];
    std::memcpy(b, p, 4);
    // The cast comes before the shift because a top byte of 0x80 or more, moved up 24 bits,
    // overflows int.
    const std::uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(v);
}

std::uint64_t readULong(const char* p) {
    std::uint8_t b[4];
    std::memcpy(b, p, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace kz::xbase64_shim

// The library's files are little-endian whatever the machine.
xbLong xbXBase::GetLong(const char* p) { return static_cast<xbLong>(kz::xbase64_shim::readLong(p)); }
xbULong xbXBase::GetULong(const char* p) { return static_cast<xbULong>(kz::xbase64_shim::readULong(p)); }
