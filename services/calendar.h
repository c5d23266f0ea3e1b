#pragma once
// Day numbers, time values and blank values: the one representation of
// dates and times that the data engine, the expression language, the
// parsers and the report run share. Plain functions without state.
#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz {

// A date is a signed 32-bit count of days; day 0 is 1 March 1600 (a
// Wednesday), the last valid day 511,279 is 31 December 2999.
using DayNumber = std::int32_t;

inline constexpr DayNumber kFirstDay = 0;
inline constexpr DayNumber kLastDay = 511279;
// An empty date (blank date fields, empty date texts, failed look-ups).
inline constexpr DayNumber kBlankDate = static_cast<DayNumber>(0x80000001u);
// What impossible date arithmetic yields; reads back as blank.
inline constexpr DayNumber kInvalidDate = 0x7FFFFFFF;
// Julian day number = day number + kJulianOffset.
inline constexpr std::int32_t kJulianOffset = 2305508;
// 1 January 2000, handy for callers and tests.
inline constexpr DayNumber kDay2000 = 146037;

// A time of day is a double of microseconds since midnight.
inline constexpr double kMicrosPerSecond = 1000000.0;
inline constexpr double kMicrosPerDay = 86400000000.0;

// The blank number (also the blank time): the most negative finite double,
// bit pattern 0xFFEFFFFFFFFFFFFF, compared bit for bit.
inline constexpr double kBlankNumber = -DBL_MAX;

double blankNumber();
// Bit for bit; inline, as record readers test every number they read.
inline bool isBlankNumber(double v) { return std::bit_cast<std::uint64_t>(v) == 0xFFEFFFFFFFFFFFFFull; }
// +infinity marks an invalid number or time (a time text that does not parse,
// impossible date-time arithmetic); the tests are bit for bit.
double infiniteNumber();
bool isInfiniteNumber(double v);
bool isNegInfiniteNumber(double v);

// True for day numbers 0..511279.
constexpr bool isValidDay(DayNumber d) { return d >= kFirstDay && d <= kLastDay; }
// True for the blank date and for every day outside the valid range
// (kInvalidDate among them): what reads back as a blank date.
constexpr bool isBlankDay(DayNumber d) { return !isValidDay(d); }

constexpr std::int32_t julianFromDay(DayNumber d) { return d + kJulianOffset; }
constexpr DayNumber dayFromJulian(std::int32_t julian) { return julian - kJulianOffset; }

// A broken-down date. Year is a calendar year such as 1998 (checkDate
// rebases it to years since 1600). Month and day may hold the wildcard
// markers 254 ('*') and 255 ('@') of date patterns.
struct DateRecord {
    std::int32_t year = 0;
    std::uint8_t month = 0;    // 1..12
    std::uint8_t day = 0;      // 1..31
    std::uint8_t weekday = 0;  // 0 Sunday .. 6 Saturday; filled by dayNumberToDate
};

struct TimeRecord {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint32_t micros = 0;
};

// Whole years and months between two dates.
struct YmdSpan {
    std::int32_t years = 0;
    std::uint8_t months = 0;
};

// Gregorian rule: divisible by 4, not by 100 unless by 400.
constexpr bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// Days of a calendar month (1..12) in a calendar year; 0 for a bad month.
// Inline: the record decoder checks the day of every date it reads.
constexpr int daysInMonth(int month, int year) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

// The local calendar year now; two-digit years are read in its century.
int currentLocalYear();

// 0 valid, 1 invalid. On success the year is rebased to years since 1600
// (a year 0..99 is taken in the current century first). Month and day 254
// and 255 (wildcards) pass. A negative year is left unchanged and passes.
int checkDate(DateRecord& date);
// The same with the current year given (for the century of two-digit years).
int checkDate(DateRecord& date, int currentYear);

// 0 and the day number, or 1 when the date is invalid (out untouched).
// The year is a calendar year (or two digits, taken in the current century).
int dateToDayNumber(DateRecord date, DayNumber& out);
// Convenience: the day number of a calendar date, or kInvalidDate.
DayNumber dayFromYmd(int year, int month, int day);

// Year, month, day and weekday of a day number. Defined for every value
// (proleptic Gregorian calendar), meaningful for valid days.
void dayNumberToDate(DayNumber day, DateRecord& out);
DateRecord dateOfDay(DayNumber day);

// 0 Sunday .. 6 Saturday.
int weekdayOf(DayNumber day);

// Years and months from the first date to the second (callers order them).
void ymdBetween(DayNumber first, DayNumber second, YmdSpan& out);

// ((h * 60 + m) * 60 + s) * 1,000,000 + us, in floating point.
double joinTimeValue(const TimeRecord& t);
void splitTimeValue(double t, TimeRecord& out);
// Mode 1: hours, minutes 0..59, seconds; mode 2: total minutes and seconds
// (hours untouched).
void splitSeconds(double seconds, std::int32_t& hours, std::int32_t& minutes, std::int32_t& secs, int mode);

// Today's local date (year, month, day, weekday) and the local time of day.
void todayDate(DateRecord& out);
void nowTime(std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second);

// Names from the string table (Windows-1252): weekday 0..6, month 1..12.
// Out-of-range arguments give an empty text.
std::string dayNameText(int weekday);
std::string monthNameText(int month);
// The same names as views of the string table (nothing allocated).
std::string_view dayNameView(int weekday);
std::string_view monthNameView(int month);
std::string monthAbbrevText(int month);

}  // namespace kz
