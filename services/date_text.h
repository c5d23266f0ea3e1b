#pragma once
// Date and time texts: reading dates and times that users type (parameter
// prompts, query values, scopes, CTOD and friends) in the report's date
// order and time settings, and writing dates by a date picture. Texts are
// Windows-1252 bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/calendar.h"
#include "services/intl_settings.h"

namespace kz {

// The order in which a date text gives month, day and year ('m', 'd', 'y')
// and the date separator, derived from the short date picture.
struct DateOrder {
    char order[3] = {'m', 'd', 'y'};
    char separator = '/';
};

// The report's settings the parsers read.
struct DateTimeTextSettings {
    DateOrder dateOrder;
    char timeSeparator = ':';
    std::string am = "am";  // lower case, at most 7 characters
    std::string pm = "pm";
    std::uint16_t timePic = kTimeSeconds | kTimeLeadingZero;
    unsigned char spaceDot = 183;
};

// Refreshes the order and separator from a short date picture: an empty
// picture gives m d y and keeps the separator; otherwise every character
// other than m, d and y (any case) sets the separator, the last one winning.
void updateDateOrder(std::string_view shortPicture, DateOrder& order);
// "m/d/y" and the like.
std::string dateOrderPicture(const DateOrder& order);
// The parser settings from the international settings (or a report's copies).
DateTimeTextSettings dateTimeTextSettings(const IntlSettings& intl, unsigned char spaceDot = 183);

// A date text with the wildcard '*' or '@' in its month, day or year gives a
// date pattern instead of a day number: 0x80000000 | (year << 16) |
// (month << 8) | day; a wildcard month or day is 254 ('*') or 255 ('@'), a
// wildcard year -2 ('*') or -1 ('@'), an ordinary year counts from 1600.
inline constexpr std::uint8_t kWildMonthDayStar = 254;
inline constexpr std::uint8_t kWildMonthDayAt = 255;
inline constexpr std::int32_t kWildYearStar = -2;
inline constexpr std::int32_t kWildYearAt = -1;

struct DatePattern {
    std::int32_t year = 0;  // years since 1600, or -2 / -1
    std::uint8_t month = 0;
    std::uint8_t day = 0;
};
constexpr DayNumber makeDatePattern(std::int32_t year, std::uint8_t month, std::uint8_t day) {
    return static_cast<DayNumber>(0x80000000u | (static_cast<std::uint32_t>(year) << 16) |
                                  (static_cast<std::uint32_t>(month) << 8) | day);
}
// True for a date pattern (never for kBlankDate or a day number).
constexpr bool isDatePattern(DayNumber d) {
    return d < 0 && d != kBlankDate && (static_cast<std::uint32_t>(d) & 0xFF00u) != 0;
}
constexpr DatePattern decodeDatePattern(DayNumber d) {
    const auto u = static_cast<std::uint32_t>(d);
    DatePattern p;
    p.day = static_cast<std::uint8_t>(u & 0xFF);
    p.month = static_cast<std::uint8_t>((u >> 8) & 0xFF);
    // The year sits in bits 16..31 with the pattern bit; -1 and -2 fill them.
    const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>(u >> 16));
    p.year = high < 0 && high >= -2 ? high : (high & 0x7FFF);
    return p;
}

// A date text in the report's order: a day number, kBlankDate (empty or
// all-blank text), kInvalidDate, or a date pattern. Space-dot characters
// count as blanks. Two-digit years are taken in the current century.
DayNumber parseDate(std::string_view text, const DateTimeTextSettings& settings);

// An eight-character MMDDYYYY text: 0 and the day number (kBlankDate for an
// all-blank text), or 1 when invalid.
int parseMdyDate(std::string_view text, DayNumber& out);

// One number field of up to `length` characters: blanks around the digits,
// '*' (-2) or '@' (-1) alone when wildcards are allowed. 0 with the value,
// or 1 when invalid.
int parseNumberField(std::string_view text, std::size_t length, std::int32_t& out, bool wildcards);

// A time text: microseconds since midnight, or whole seconds in elapsed
// mode (no limits on hours, minutes or seconds there); +infinity when the
// text is not a time. Reads at most 59 characters.
double parseTime(std::string_view text, const DateTimeTextSettings& settings, bool elapsed);

// Results of parseDateTime.
inline constexpr int kDateTimeInvalid = -1;
inline constexpr int kDateOnly = 1;
inline constexpr int kDateAndTime = 2;
inline constexpr int kTimeOnly = 3;

// A date, a time, or both in either order. The missing part is kBlankDate or
// the blank number. Reads at most 59 characters.
int parseDateTime(std::string_view text, const DateTimeTextSettings& settings, double& time, DayNumber& day);

// Writes a date by a picture: quoted literals ('...' or "..."), runs of
// D/d (day, weekday name), M/m (month, month name) and Y/y (year); month 255
// marks a blank date, which prints '*' placeholders. Year is a calendar year.
std::string formatDateWithPicture(int month, int day, int year, std::string_view picture, bool fourDigitYear = false);
// The same into buf (cut to cap - 1 characters and a NUL); answers the
// length. Allocates nothing: the expression built-ins call it per record.
std::size_t formatDateWithPicture(int month, int day, int year, std::string_view picture, char* buf, std::size_t cap,
                                  bool fourDigitYear = false);

// The same by the long (longPicture) or the short date picture of the
// settings, with two-digit years unless the picture asks for four.
std::string formatDate(int month, int day, int year, bool longPicture, const IntlSettings& intl);
std::size_t formatDate(int month, int day, int year, bool longPicture, const IntlSettings& intl, char* buf,
                       std::size_t cap);

}  // namespace kz
