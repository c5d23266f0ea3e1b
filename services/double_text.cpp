#include "services/double_text.h"

#include <charconv>
#include <cmath>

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

}  // namespace

std::size_t printFixed(double value, int decimals, char* out, std::size_t cap) {
    if (cap == 0) return 0;
    if (!std::isfinite(value) || decimals < 0) {
        out[0] = '\0';
        return 0;
    }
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
