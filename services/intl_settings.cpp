#include "services/intl_settings.h"

#include <charconv>

#include "platform/codepage/codepage.h"

namespace kz {

namespace {

// A profile integer: leading blanks, an optional sign and digits; anything
// else (or nothing) gives the default. Never the process locale.
int readInt(const IntlLookup& lookup, std::string_view key, int fallback) {
    const auto v = lookup(key);
    if (!v) return fallback;
    std::string_view s = *v;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return fallback;
    return value;
}

std::string readText(const IntlLookup& lookup, std::string_view key, std::string_view fallback) {
    const auto v = lookup(key);
    return v ? *v : std::string(fallback);
}

char readChar(const IntlLookup& lookup, std::string_view key, char fallback) {
    const auto v = lookup(key);
    if (!v) return fallback;
    return v->empty() ? ' ' : (*v)[0];
}

}  // namespace

std::uint8_t intlMeasureFrom(const IntlLookup& lookup) {
    return readInt(lookup, "iMeasure", 1) == 1 ? kMeasureInches : kMeasureMetric;
}

IntlSettings intlSettingsFrom(const IntlLookup& lookup) {
    IntlSettings s;
    // Number settings. An empty separator keeps the default: a number
    // without a decimal character could not be read back.
    if (auto v = lookup("sDecimal"); v && !v->empty()) s.decimal = (*v)[0];
    if (auto v = lookup("sThousand"); v && !v->empty()) s.thousands = (*v)[0];

    const int mode = readInt(lookup, "iCurrency", 0);
    s.currencyMode = static_cast<std::uint8_t>(mode >= 0 && mode <= 3 ? mode : 0);
    s.currencyPrefix = s.currencyMode == 0 || s.currencyMode == 2;
    std::string cur = readText(lookup, "sCurrency", "$").substr(0, 15);
    if (s.currencyMode == 3) cur.insert(0, 1, ' ');
    if (s.currencyMode == 2) cur.push_back(' ');
    s.currency = std::move(cur);
    s.negCurrency = static_cast<std::uint8_t>(readInt(lookup, "iNegCurr", 0) & 0xFF);

    // Date pictures (80-character buffers in the stored form).
    s.shortDate = readText(lookup, "sShortDate", "M/D/Y").substr(0, 79);
    std::string longDate = readText(lookup, "sLongDate", "MMMM d, yyyy");
    if (longDate.compare(0, 3, "' '") == 0) longDate.erase(0, 3);
    s.longDate = longDate.substr(0, 79);

    // Time settings.
    s.am = codepage::lower(readText(lookup, "s1159", "am").substr(0, 7));
    s.pm = codepage::lower(readText(lookup, "s2359", "pm").substr(0, 7));
    s.timeSeparator = readChar(lookup, "sTime", ':');
    s.timePic = kTimeSeconds;
    if (readInt(lookup, "iTime", 0) != 0) s.timePic |= kTime24Hour;
    if (readInt(lookup, "iTLZero", 1) != 0) s.timePic |= kTimeLeadingZero;

    s.measure = intlMeasureFrom(lookup);
    return s;
}

}  // namespace kz
