#include "services/double_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kz {

namespace {

std::size_t finish(std::to_chars_result r, char* out, std::size_t cap) {
    if (r.ec != std::errc() || static_cast<std::size_t>(r.ptr - out) >= cap) {
        if (cap) out[0] = '\0';
        return 0;
    }
    *r.ptr = '\0';
    return static_cast<std::size_t>(r.ptr - out);
}

// The common case of a report's numbers - under a trillion once scaled by
// the decimals - without the general conversion: the scaled value rounds to
// the same integer as the exact decimal expansion whenever its fraction is
// not within the product's error of one half (ties and near-ties go the
// general way). 0 when it cannot answer.
std::size_t printFixedFast(double value, int decimals, char* out, std::size_t cap) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals > 9) return 0;
    const double scaled = std::fabs(value) * kScale[decimals];
    if (!(scaled < 1e12)) return 0;
    // Not negative and under 2^63: the conversion is the floor, without
    // the library call.
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-3) return 0;
    auto digits = whole + (fraction > 0.5 ? 1 : 0);
    // Written from the right: the decimals, the point, then at least one
    // digit before it.
    char text[32];
    char* const end = text + sizeof text;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    if (std::signbit(value)) *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    if (length >= cap) return 0;
    std::memcpy(out, p, length);
    out[length] = '\0';
    return length;
}

}  // namespace

std::size_t printFixed(double value, int decimals, char* out, std::size_t cap) {
    if (cap == 0) return 0;
    if (!std::isfinite(value) || decimals < 0) {
        out[0] = '\0';
        return 0;
    }
    if (std::size_t n = printFixedFast(value, decimals, out, cap)) return n;
    // std::to_chars is locale-independent and, with a precision, writes
    // exactly what printf writes in the C locale.
    return finish(std::to_chars(out, out + cap - 1, value, std::chars_format::fixed, decimals), out, cap);
}

std::size_t printScientific(double value, int decimals, char* out, std::size_t cap) {
    if (cap == 0) return 0;
    if (!std::isfinite(value) || decimals < 0) {
        out[0] = '\0';
        return 0;
    }
    const std::size_t n =
        finish(std::to_chars(out, out + cap - 1, value, std::chars_format::scientific, decimals), out, cap);
    for (std::size_t i = 0; i < n; ++i) {
        if (out[i] == 'e') {
            out[i] = 'E';
            break;
        }
    }
    return n;
}

}  // namespace kz
