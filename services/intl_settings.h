#pragma once
// International settings: separators, currency, date pictures, time
// settings and the measuring system, as the intl section of the settings
// gives them. The application shell reads the values (profile, or the
// user's locale) and builds this struct with intlSettingsFrom; a report
// file carries its own copies of the number, date and time formats. Numbers
// never go through the process locale.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kz {

// Time picture flags (TimePic).
inline constexpr std::uint16_t kTimeSeconds = 0x0001;      // seconds shown
inline constexpr std::uint16_t kTime24Hour = 0x0002;       // 24-hour clock
inline constexpr std::uint16_t kTimeLeadingZero = 0x0004;  // leading zero
inline constexpr std::uint16_t kTimeFromReport = 0x8000;   // came with a report file

// Measuring systems: 1 inches (hundredths of an inch), anything else
// centimetres (hundredths of a centimetre).
inline constexpr std::uint8_t kMeasureInches = 1;
inline constexpr std::uint8_t kMeasureMetric = 0;

struct IntlSettings {
    char decimal = '.';                                       // sDecimal
    char thousands = ',';                                     // sThousand
    std::uint8_t currencyMode = 0;                            // iCurrency 0..3
    bool currencyPrefix = true;                               // iCurrency 0 and 2 put the text first
    std::string currency = "$";                               // sCurrency (at most 15) with its blank
    std::uint8_t negCurrency = 0;                             // iNegCurr
    std::string shortDate = "M/D/Y";                          // sShortDate (at most 79)
    std::string longDate = "MMMM d, yyyy";                    // sLongDate (at most 79)
    std::string am = "am";                                    // s1159, lower case, at most 7
    std::string pm = "pm";                                    // s2359, lower case, at most 7
    char timeSeparator = ':';                                 // sTime; empty gives a blank
    std::uint16_t timePic = kTimeSeconds | kTimeLeadingZero;  // iTime, iTLZero
    std::uint8_t measure = kMeasureInches;                    // iMeasure
};

// Reads one key of the intl section; nothing when the key is absent.
using IntlLookup = std::function<std::optional<std::string>(std::string_view key)>;

// Builds the settings from the keys sDecimal, sThousand, iCurrency,
// sCurrency, iNegCurr, sShortDate, sLongDate, s1159, s2359, sTime, iTime,
// iTLZero and iMeasure, each with its default when absent or not a number:
// a leading "' '" of sLongDate is dropped, am and pm texts are lower-cased,
// an empty sTime gives a blank separator, the seconds flag is always set.
IntlSettings intlSettingsFrom(const IntlLookup& lookup);

// Only the measuring system (read first when the settings change).
std::uint8_t intlMeasureFrom(const IntlLookup& lookup);

}  // namespace kz
