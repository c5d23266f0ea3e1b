// Reading the pivot program's command line.
#include "pivot/pivot_arguments.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace kz::pivot {

// Cuts at the first blank and leaves pos_ on it, which next() relies on. A line without a blank
// gives nothing, and ParseArguments reports that as error 5.
std::optional<std::string> LineTokens::first() {
    const std::size_t blank = line_.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    pos_ = blank;
    return line_.substr(0, blank);
}

std::string LineTokens::next() {
    // A single character left after the blank reads as an empty token and
    // the position stays (the line as the library writes it never ends so).
    if (pos_ + 2 == line_.size()) return {};
    if (pos_ + 1 >= line_.size()) return {};
    // For "data 12 34", first() leaves pos_ at 4; the rest is "12 34" with its blank at 2, so pos_
    // moves to 7 and "12" is returned. The next call finds no further blank, returns "34" and
    // leaves pos_ where it is.
    const std::string rest = line_.substr(pos_ + 1);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos) return rest;
    pos_ += blank + 1;
    return rest.substr(0, blank);
}

std::optional<std::string> ArgumentTokens::first() {
    if (args_.empty()) return std::nullopt;
    // Token 0 is handed out here, so next() goes on from 1; calling first() again starts over.
    next_ = 1;
    return args_[0];
}

std::string ArgumentTokens::next() { return next_ < args_.size() ? args_[next_++] : std::string(); }

double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    bool digits = false;
    // Reading stops at the first character that does not fit, and exponents are not known: "12abc"
    // gives 12 and "1e3" gives 1.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, digits = true)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10, digits = true)
            value += (text[i] - '0') * scale;
    }
    // A lone sign or point has no digits and reads as plain 0.
    if (!digits) return 0;
    return negative ? -value : value;
}

ValueFunction valueFunctionOf(std::string_view token) {
    if (token.size() != 2) return ValueFunction::None;
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])));
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(token[1])));
    struct Code {
        char a, b;
        ValueFunction f;
    };
    static constexpr Code kCodes[] = {
        {'c', 'o', ValueFunction::Count}, {'s', 'u', ValueFunction::Sum}, {'a', 'v', ValueFunction::Average},
        {'m', 'i', ValueFunction::Min},   {'m', 'a', ValueFunction::Max}, {'s', 't', ValueFunction::StdDev},
        {'v', 'a', ValueFunction::Var},
    };
    for (const Code& c : kCodes)
        if (c.a == a && c.b == b) return c.f;
    return ValueFunction::None;
}

namespace {

// A number of the line rounded half to even into the range of its width.
template <typename T>
bool wholeNumber(const std::string& token, T& out, ArgumentError* error) {
    const double rounded = std::nearbyint(leadingNumber(token));  // the default rounding: halves to even
    // The range is tested while the number is still a double, because casting one that does not
    // fit is undefined. For a 16-bit count "2.5" gives 2, while "32767.5" rounds to 32768 and
    // fails.
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max())) {
        if (error) *error = {6, "Overflow"};
        return false;
    }
    out = static_cast<T>(rounded);
    return true;
}

}  // namespace

// The order of the next() calls is the format of the line. On failure nothing is returned and
// `error`, which may be null, gets the number and text.
std::optional<PivotArguments> ParseArguments(TokenSource& tokens, ArgumentError* error) {
    PivotArguments a;
    std::optional<std::string> first = tokens.first();
    if (!first) {
        if (error) *error = {5, "Invalid procedure call or argument"};
        return std::nullopt;
    }
    a.dataFileName = *first;
    // || runs left to right and stops at the first failure, so the tokens are taken in order and
    // the first overflow is the one reported.
    if (!wholeNumber(tokens.next(), a.rowFieldCount, error) || !wholeNumber(tokens.next(), a.columnFieldCount, error) ||
        !wholeNumber(tokens.next(), a.valueFieldCount, error))
        return std::nullopt;
    if (!wholeNumber(tokens.next(), a.dialogRect.left, error) || !wholeNumber(tokens.next(), a.dialogRect.top, error) ||
        !wholeNumber(tokens.next(), a.dialogRect.right, error) ||
        !wholeNumber(tokens.next(), a.dialogRect.bottom, error))
        return std::nullopt;
    a.exportMode = tokens.next();
    for (int k = 0; k < a.valueFieldCount; ++k) {
        // Tested before the index is used: a count of 102 fails at k = 101, after 101 function
        // tokens were read. A zero or negative count reads none.
        if (k >= kMaxValueFields) {
            if (error) *error = {9, "Subscript out of range"};
            return std::nullopt;
        }
        // An unknown or empty token becomes None and is not an error.
        a.valueFunctions[static_cast<std::size_t>(k)] = valueFunctionOf(tokens.next());
    }
    // These follow the function tokens directly, so the value field count decides which tokens
    // they are.
    a.actionCode = tokens.next();
    a.saveAsName = tokens.next();
    return a;
}

}  // namespace kz::pivot
