/*
 * Turns text into numbers and numbers into text, with the decimal separator passed in by the
 * caller where one applies. Both public parsers trim blanks and end in parsePlain, which takes
 * only text that is a number to its last character. parseUserNumber passes that refusal on, while
 * leadingNumber first cuts the text to its numeric beginning and falls back to 0.
 */
#include "wizard/wizard_numbers.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kz::wiz {

// 2.5 gives 2 and 3.5 gives 4; the caller's rounding mode is put back afterwards.
long roundHalfEven(double value) {
    // nearbyint rounds in the current mode, which is to nearest, halves even.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    // Beyond a long (or not a number) the nearest long, 0 for no number.
    if (std::isnan(r)) return 0;
    // Equality counts as too large: the maximum of a 64-bit long becomes 2^63 as a double, one
    // more than a long holds, and casting that would be undefined.
    if (r >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    if (r <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    return static_cast<long>(r);
}

namespace {

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

std::optional<double> parsePlain(std::string_view t) {
    // from_chars reads a leading minus but no plus.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    double v = 0;
    // This also reads "1e3", "inf" and "nan", so callers that need a finite value or a range check
    // it themselves.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> parseUserNumber(std::string_view text, std::string_view decimalSeparator) {
    std::string t(trimmed(text));
    if (!decimalSeparator.empty() && decimalSeparator != ".") {
        const auto at = t.find(decimalSeparator);
        if (at != std::string::npos) {
            // With "," as separator, "1.234,5" is refused here, while "1.5" without a comma is
            // still read with its point.
            if (t.find('.') != std::string::npos) return std::nullopt;
            t.replace(at, decimalSeparator.size(), ".");
        }
    }
    return parsePlain(t);
}

double leadingNumber(std::string_view text) {
    std::string_view t = trimmed(text);
    std::size_t n = 0;
    if (n < t.size() && (t[n] == '+' || t[n] == '-')) ++n;
    bool point = false, digit = false;
    for (; n < t.size(); ++n) {
        if (t[n] >= '0' && t[n] <= '9')
            digit = true;
        else if (t[n] == '.' && !point)
            point = true;
        else
            break;
    }
    // A sign or a point alone is no number; "12.5 in" gives 12.5.
    if (!digit) return 0;
    return parsePlain(t.substr(0, n)).value_or(0);
}

std::string userNumberText(double value, std::string_view decimalSeparator) {
    char buf[64];
    // Seven significant digits, as a 32-bit number shows itself.
    std::snprintf(buf, sizeof buf, "%.7g", value);
    std::string s(buf);
    // A whole number prints without a point and stays as it is: 12 is "12", 7.5 with "," is "7,5".
    if (const auto at = s.find('.'); at != std::string::npos) s.replace(at, 1, decimalSeparator);
    return s;
}

// Trailing zeros stay, unlike in userNumberText: 2.5 with two decimals is "2.50".
std::string fixedText(double value, int decimals, std::string_view decimalSeparator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s(buf);
    if (const auto at = s.find('.'); at != std::string::npos) s.replace(at, 1, decimalSeparator);
    return s;
}

std::string replaceFirst(std::string_view text, char find, std::string_view replacement) {
    std::string s(text);
    if (const auto at = s.find(find); at != std::string::npos) s.replace(at, 1, replacement);
    return s;
}

std::string inchesText(float inches) {
    auto n = static_cast<std::int16_t>(std::floor(inches));
    // The fraction and its tenths in 32 bits, the half added in 64.
    const float fraction = inches - static_cast<float>(n);
    const float tenths = fraction * 10.0f;
    // Halves go up here, not to even: 1.25 leaves 2.5 tenths and is written "1.3".
    auto d = static_cast<int>(std::floor(static_cast<double>(tenths) + 0.5));
    // Tenths rounded up to 10 carry into the whole inches: 3.96 gives 9.6 tenths, then 10, and is
    // written "4.0".
    if (d > 9) {
        ++n;
        d = 0;
    }
    return std::to_string(n) + "." + std::to_string(d);
}

}  // namespace kz::wiz
