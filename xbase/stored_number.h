#pragma once
// The value of a number stored as text in a record (N and F fields), read
// in one pass over its bytes. The text ends at a NUL or at the end of the
// field, and its trailing blanks do not count; what is left follows the
// rule of isInvalidNumberText or reads as an unreadable 0. The value is
// the one std::from_chars gives for at most 30 characters counted from the
// number's first character (after leading blanks and a '+'): the usual
// short numbers are computed exactly here, the rest handed to from_chars.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "model/number_text.h"

namespace kz {

enum class StoredNumber { Blank, Invalid, Value };

// Moves p past the blanks (' ') it starts at. A field of eight bytes or
// more is looked at a word at a time, the first other byte found from the
// word's lowest set bit; the last word is the one ending at the end (its
// bytes before p are blanks already passed), so no byte loop remains.
inline void skipLeadingBlanks(const char*& p, const char* end) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if constexpr (std::endian::native == std::endian::little) {
        if (end - p >= 8) {
            for (;;) {
                const char* at = end - p >= 8 ? p : end - 8;
                std::uint64_t word;
                std::memcpy(&word, at, 8);
                if (const std::uint64_t other = word ^ kBlanks; other != 0) {
                    p = at + (std::countr_zero(other) >> 3);
                    return;
                }
                if (at != p) {
                    p = end;
                    return;
                }
                p += 8;
                if (p == end) return;
            }
        }
    }
    while (p < end && *p == ' ') ++p;
}

inline StoredNumber readStoredNumber(const char* text, std::uint32_t n, double& value) {
    const char* p = text;
    const char* const end = text + n;
    // Leading blanks: only ' ' (and the end) make a blank field; other
    // white space before nothing reads as 0. Numbers stand right-aligned,
    // so whole words of blanks go first.
    skipLeadingBlanks(p, end);
    bool otherSpace = false;
    while (p < end && *p != '\0' && isNumberTextSpace(*p)) {
        if (*p != ' ') otherSpace = true;
        ++p;
    }
    if (p == end || *p == '\0') {
        value = 0;
        return otherSpace ? StoredNumber::Value : StoredNumber::Blank;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The window of 30 characters starts after a '+', at a '-'.
    const char* const start = negative ? p - 1 : p;
    // The digits, with at most one point among them. Up to 19 digits fit
    // the mantissa whatever they are; more go to from_chars below.
    std::uint64_t mantissa = 0;
    const char* const digitsStart = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    long digits = p - digitsStart;
    int fraction = 0;
    if (p < end && *p == '.') {
        const char* const fractionStart = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = static_cast<int>(p - fractionStart);
        digits += fraction;
    }
    const char* const last = p;  // one past the last character of the number
    // Trailing blanks end the number, up to a NUL or the end; anything
    // else (another character, a second sign or point) breaks the rule.
    if (p < end && *p != '\0') {
        if (*p != ' ') return StoredNumber::Invalid;
        while (p < end && *p == ' ') ++p;
        if (p < end && *p != '\0') return StoredNumber::Invalid;
    }
    if (digits == 0) {
        value = 0;  // a sign or a point alone
        return StoredNumber::Value;
    }
    if (last - start > 30 || digits > 19 || mantissa > (std::uint64_t{1} << 53) || fraction > 22) {
        const char* windowEnd = last - start > 30 ? start + 30 : last;
        double d = 0;
        const auto r = std::from_chars(start, windowEnd, d, std::chars_format::general);
        value = r.ec == std::errc() ? d : 0;
        return StoredNumber::Value;
    }
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Both operands are exact, so the one rounding of the division is the
    // correctly rounded value from_chars gives.
    double d = static_cast<double>(mantissa);
    if (fraction) d /= kPowers[fraction];
    value = negative ? -d : d;
    return StoredNumber::Value;
}

}  // namespace kz
