// Reading driver date and time texts without the C library's locale.
#include "sql/date_time_text.h"

namespace kz::sql {

namespace {

// Reads exactly n digits at pos.
bool digits(std::string_view t, std::size_t& pos, std::size_t n, int& out) {
    // On failure neither pos nor out changes, because both are written only after the last digit
    // has been accepted.
    if (pos + n > t.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = t[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    pos += n;
    return true;
}

bool expect(std::string_view t, std::size_t& pos, char c) {
    if (pos >= t.size() || t[pos] != c) return false;
    ++pos;
    return true;
}

bool readTime(std::string_view t, std::size_t& pos, SqlDateTime& out) {
    int h = 0, m = 0, s = 0;
    if (!digits(t, pos, 2, h) || !expect(t, pos, ':') || !digits(t, pos, 2, m)) return false;
    // Seconds may be missing, so "10:20" reads with second 0. Once the second colon is there, two
    // digits must follow; the comma expression steps over the colon before reading them.
    if (pos < t.size() && t[pos] == ':' && !(++pos, digits(t, pos, 2, s))) return false;
    // Checked while still int, before the narrowing to 8 bits. Second 60 is let through, as in a
    // leap second.
    if (h > 23 || m > 59 || s > 60) return false;
    out.hour = static_cast<std::uint8_t>(h);
    out.minute = static_cast<std::uint8_t>(m);
    out.second = static_cast<std::uint8_t>(s);
    out.fraction = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        // Scaled to microseconds: digits past the sixth are dropped.
        int value = 0, scale = 0;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
            if (scale < 6) {
                value = value * 10 + (t[pos] - '0');
                ++scale;
            }
            ++pos;
        }
        // Pads short fractions: ".5" arrives as value 5 with scale 1, and five multiplications
        // make it 500000.
        for (; scale < 6; ++scale) value *= 10;
        out.fraction = value;
    }
    // Reached only when the whole time was accepted, so a bad time after a good date leaves
    // hasDate set and hasTime false.
    out.hasTime = true;
    return true;
}

}  // namespace

bool ParseDateTimeText(std::string_view text, SqlDateTime& out) {
    out = SqlDateTime{};
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t pos = 0;
    // The dash at index 4 tells a date from a time: "2024-05-06" has one there, "10:20:30" does
    // not and goes straight to readTime.
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(text, pos, 4, y) || !expect(text, pos, '-') || !digits(text, pos, 2, m) ||
            !expect(text, pos, '-') || !digits(text, pos, 2, d))
            return false;
        out.year = y;
        out.month = static_cast<std::uint8_t>(m);
        out.day = static_cast<std::uint8_t>(d);
        out.hasDate = true;
        if (pos == text.size()) return true;
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
    }
    if (!readTime(text, pos, out)) return false;
    // A time zone some drivers append ("+02") is not part of the value.
    return pos == text.size() || text[pos] == '+' || text[pos] == '-' || text[pos] == 'Z';
}

}  // namespace kz::sql
