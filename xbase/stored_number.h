#pragma once
// The value of a number stored as text in a record (N and F fields), read
// in one pass over its bytes. The text ends at a NUL or at the end of the
// field, and its trailing blanks do not count; what is left follows the
// rule of isInvalidNumberText or reads as an unreadable 0. The value is
// the one std::from_chars gives for at most 30 characters counted from the
// number's first character (after leading blanks and a '+'): the usual
// short numbers are computed exactly here, the rest handed to from_chars.
#include <charconv>
#include <cstdint>

#include "model/number_text.h"

namespace kz {

enum class StoredNumber { Blank, Invalid, Value };

inline StoredNumber readStoredNumber(const char* text, std::uint32_t n, double& value) {
    const char* p = text;
    const char* const end = text + n;
    // Leading blanks: only ' ' (and the end) make a blank field; other
    // white space before nothing reads as 0.
    bool otherSpace = false;
    while (p < end && *p != '\0' && isNumberTextSpace(*p)) {
        if (*p != ' ') otherSpace = true;
        ++p;
    }
    if (p == end || *p == '\0') {
        value = 0;
        return otherSpace ? StoredNumber::Value : StoredNumber::Blank;
    }
    const char* const first = p;  // where the window of 30 characters starts, '+' skipped below
    bool negative = false, dot = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* const start = (*first == '+') ? first + 1 : first;
    std::uint64_t mantissa = 0;
    int significant = 0, fraction = 0, digits = 0;
    const char* last = p;  // one past the last character of the number
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            ++digits;
            if (mantissa != 0 || c != '0') ++significant;
            if (significant <= 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (dot) ++fraction;
            last = p + 1;
        } else if (c == '.' && !dot) {
            dot = true;
            last = p + 1;
        } else if (c == ' ' || c == '\0') {
            // Trailing blanks end the number; anything after a blank but
            // before the NUL or the end breaks the rule.
            const char* q = p;
            while (q < end && *q == ' ') ++q;
            if (q < end && *q != '\0') return StoredNumber::Invalid;
            break;
        } else {
            // Another character, or a sign not at the start (the one sign
            // allowed was taken above).
            return StoredNumber::Invalid;
        }
    }
    if (last - start > 30 || significant > 19 || mantissa > (std::uint64_t{1} << 53) || fraction > 22) {
        const char* windowEnd = last - start > 30 ? start + 30 : last;
        double d = 0;
        const auto r = std::from_chars(start, windowEnd, d, std::chars_format::general);
        value = r.ec == std::errc() ? d : 0;
        return StoredNumber::Value;
    }
    if (digits == 0) {
        value = 0;  // a sign or a point alone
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
