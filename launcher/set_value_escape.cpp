/*
 * Percent-encodes the characters that a key line would lose or misread, and decodes them again.
 * needsEscape tells whether a value calls for it; escapeValue also encodes '%' itself, so that
 * unescapeValue gives back the same bytes.
 */
#include "launcher/set_value_escape.h"

namespace kz::launcher {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool needsEscape(std::string_view value) {
    // An empty value reads back as it is; front() and back() below need at least one character.
    if (value.empty()) return false;
    if (value.find("::") != std::string_view::npos) return true;
    if (value.find_first_of("\r\n") != std::string_view::npos) return true;
    const char first = value.front();
    const char last = value.back();
    return isBlank(first) || isBlank(last) || first == ':' || last == ':';
}

std::string escapeValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Blanks inside the value read back as they are: only those at its ends
    // are escaped.
    const std::size_t firstKept = value.find_first_not_of(" \t");
    const std::size_t lastKept = value.find_last_not_of(" \t");
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // " a b " becomes "%20a b%20" and a tab at an end "%09". A value of blanks alone has no
        // kept character, so all of it is escaped.
        const bool endBlank = isBlank(c) && (firstKept == std::string_view::npos || i < firstKept || i > lastKept);
        if (c == '%' || c == ':' || c == '\r' || c == '\n' || endBlank) {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 && hexDigit(value[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
            // Skips the two digits, so decoded text is not decoded again: "%2541" gives "%41". A
            // '%' too near the end, as in "100%", is copied.
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace kz::launcher
