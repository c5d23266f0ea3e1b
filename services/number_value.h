#pragma once
// A number's value buffer: the double every calculation works with, then,
// for a value that came whole from an integer column (or a sum of such
// values), the exact 64-bit integer, which a double cannot hold beyond
// 2^53. The integer counts only while the double is its nearest double: a
// writer that puts a double alone (putNumberValue) sets the integer to 0,
// which can agree only with a zero.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kz {

// Bytes of a number's value: the double, then the exact integer.
inline constexpr std::size_t kNumberValueBytes = 16;

// Beyond this a double no longer holds every integer.
inline constexpr double kLargestExactDouble = 9007199254740992.0;  // 2^53

inline void putNumberValue(std::uint8_t* at, std::size_t size, double d) {
    std::memcpy(at, &d, sizeof d);
    if (size >= kNumberValueBytes) std::memset(at + sizeof d, 0, sizeof(std::int64_t));
}

inline void putExactInteger(std::uint8_t* at, std::size_t size, std::int64_t v) {
    const double d = static_cast<double>(v);
    std::memcpy(at, &d, sizeof d);
    if (size >= kNumberValueBytes) std::memcpy(at + sizeof d, &v, sizeof v);
}

// The exact integer a buffer of `size` bytes keeps behind its double; none
// when it keeps none or the double was written without it.
inline std::optional<std::int64_t> exactIntegerOf(const std::uint8_t* at, std::size_t size) {
    if (!at || size < kNumberValueBytes) return std::nullopt;
    double d;
    std::int64_t v;
    std::memcpy(&d, at, sizeof d);
    std::memcpy(&v, at + sizeof d, sizeof v);
    if (static_cast<double>(v) != d) return std::nullopt;
    return v;
}

// The integer a number buffer stands for: its exact integer, else its
// double when that is a whole number a double holds exactly; none for a
// fraction or a double too large to say which integer it was.
inline std::optional<std::int64_t> wholeNumberOf(const std::uint8_t* at, std::size_t size) {
    if (auto exact = exactIntegerOf(at, size)) return exact;
    if (!at || size < sizeof(double)) return std::nullopt;
    double d;
    std::memcpy(&d, at, sizeof d);
    if (!(std::fabs(d) <= kLargestExactDouble) || std::trunc(d) != d) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// The integer of a driver's number text when the text is one (an optional
// sign and digits, blanks around them) and fits in 64 bits.
inline std::optional<std::int64_t> integerFromText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    constexpr std::uint64_t kMostNegative = 9223372036854775808ull;
    if (magnitude > (negative ? kMostNegative : kMostNegative - 1)) return std::nullopt;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    return magnitude == kMostNegative ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

}  // namespace kz
