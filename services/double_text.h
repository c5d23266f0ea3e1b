#pragma once
// Decimal texts of doubles in the two printf forms the formatter builds
// on, "%.*f" and "%.*E", written without the process locale: the point is
// always '.', whatever LC_NUMERIC says (Qt sets the locale from the
// environment, and printf would then write "1234,50"). The digits are the
// exact, correctly rounded ones printf writes (ties to even).
#include <cstddef>

namespace kz {

// Room for every text the formatter asks for: 100 integer digits (values
// below 1e100), a sign, a point and 254 decimals, or a scientific text
// with 254 decimals.
inline constexpr std::size_t kDoubleTextMax = 400;

// "%.*f": the value with `decimals` digits after the point (none and no
// point for 0). Writes at most cap - 1 bytes and a terminator; answers the
// length, or 0 (an empty text) when the value is not finite or the text
// does not fit.
std::size_t printFixed(double value, int decimals, char* out, std::size_t cap);

// "%.*E": one digit, the point and `decimals` digits (no point for 0), 'E',
// the exponent's sign and at least two exponent digits (1.50E+03). Same
// answers as printFixed.
std::size_t printScientific(double value, int decimals, char* out, std::size_t cap);

}  // namespace kz
