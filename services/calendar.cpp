#include "services/calendar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/strings/string_table.h"

namespace kz {

namespace {

constexpr std::uint64_t kPosInfBits = 0x7FF0000000000000ull;
constexpr std::uint64_t kNegInfBits = 0xFFF0000000000000ull;

// Month lengths from March on, which drive the day-number conversion
// (February last, so leap days fall at a year end).
constexpr int kMarchMonthDays[12] = {31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 28};
// Days of the months before each month, from March on.
constexpr int kMarchMonthStarts[12] = {0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337};

constexpr int kDaysPer400 = 146097;
constexpr int kDaysPer100 = 36524;
constexpr int kDaysPer4 = 1461;

// Weekday and month names in the string table.
constexpr unsigned kFirstDayNameId = 1200;
constexpr unsigned kMonthNameBase = 1207;    // + month 1..12
constexpr unsigned kMonthAbbrevBase = 1220;  // + month 1..12

int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int floorMod(int a, int b) {
    // Not a - floorDiv(a, b) * b: near the ends of int's range that overflows.
    const int m = a % b;
    return (m != 0 && ((m < 0) != (b < 0))) ? m + b : m;
}

// Truncates a finite, non-negative double to an unsigned count; anything
// else (blank, infinite, negative) counts as 0 so that a bad value can never
// overflow the conversion.
std::uint32_t toCount(double v) {
    if (!(v >= 0.0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace

double blankNumber() { return kBlankNumber; }
double infiniteNumber() { return std::bit_cast<double>(kPosInfBits); }
bool isInfiniteNumber(double v) { return std::bit_cast<std::uint64_t>(v) == kPosInfBits; }
bool isNegInfiniteNumber(double v) { return std::bit_cast<std::uint64_t>(v) == kNegInfBits; }

int currentLocalYear() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

int checkDate(DateRecord& date) {
    // Only a two-digit year needs today's century: the clock is not read
    // for the others (dates are converted per record).
    const int year = date.year;
    return checkDate(date, year >= 0 && year <= 99 ? currentLocalYear() : 0);
}

int checkDate(DateRecord& date, int currentYear) {
    const int day = date.day;
    const int month = date.month;
    if (day == 0 || (day >= 32 && day <= 253)) return 1;
    if (month == 0 || (month >= 13 && month <= 253)) return 1;
    const int year = date.year;
    if ((year >= 100 && year <= 1599) || year > 2999) return 1;
    if (year == 1600 && month < 3) return 1;
    if (year > 99) {
        date.year = year - 1600;
    } else if (year >= 0) {
        date.year = year + (currentYear / 100) * 100 - 1600;
    }
    return 0;
}

int dateToDayNumber(DateRecord date, DayNumber& out) {
    if (checkDate(date) != 0) return 1;
    // Wildcard markers and years before 1600 pass checkDate (they belong to
    // date patterns) but have no day number.
    if (date.month > 12 || date.day > 31 || date.year < 0) return 1;
    const int monthIndex = (date.month + 9) % 12;  // March 0 .. February 11
    const int y = monthIndex >= 10 ? date.year - 1 : date.year;
    if (y < 0 || y + 1600 > 2999) return 1;
    int length = kMarchMonthDays[monthIndex];
    if (monthIndex == 11 && isLeapYear(y + 1601)) length = 29;
    if (date.day > length) return 1;
    out = date.day - 1 + y * 365 + (y / 400) * 97 + (y % 400) / 4 - (y % 400) / 100 + kMarchMonthStarts[monthIndex];
    return 0;
}

DayNumber dayFromYmd(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return kInvalidDate;
    DateRecord d;
    d.year = year;
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    DayNumber n = kInvalidDate;
    return dateToDayNumber(d, n) == 0 ? n : kInvalidDate;
}

void dayNumberToDate(DayNumber n, DateRecord& out) {
    const int q400 = floorDiv(n, kDaysPer400);
    // In 64 bits: day numbers near the ends of the range overflow an int here.
    int r = static_cast<int>(static_cast<std::int64_t>(n) - static_cast<std::int64_t>(q400) * kDaysPer400);
    const int q100 = r / kDaysPer100;
    r %= kDaysPer100;
    const int q4 = r / kDaysPer4;
    r %= kDaysPer4;
    int y = 400 * q400 + 100 * q100 + 4 * q4 + r / 365;
    int dayOfYear = r % 365 + 1;
    int monthIndex = 0;
    int day = 0;
    if (r == 1460 || (r == 0 && q100 == 4)) {
        monthIndex = 11;
        day = 29;
        y -= 1;
    } else {
        while (monthIndex < 11 && dayOfYear > kMarchMonthDays[monthIndex]) {
            dayOfYear -= kMarchMonthDays[monthIndex];
            ++monthIndex;
        }
        day = dayOfYear;
    }
    out.year = y + 1600 + (monthIndex > 9 ? 1 : 0);
    int month = (monthIndex + 3) % 12;
    out.month = static_cast<std::uint8_t>(month == 0 ? 12 : month);
    out.day = static_cast<std::uint8_t>(day);
    out.weekday = static_cast<std::uint8_t>(weekdayOf(n));
}

DateRecord dateOfDay(DayNumber day) {
    DateRecord d;
    dayNumberToDate(day, d);
    return d;
}

int weekdayOf(DayNumber day) { return (floorMod(day, 7) + 3) % 7; }

void ymdBetween(DayNumber first, DayNumber second, YmdSpan& out) {
    const DateRecord a = dateOfDay(first);
    const DateRecord b = dateOfDay(second);
    int years = b.year - a.year;
    int months = static_cast<int>(b.month) - static_cast<int>(a.month);
    if (b.day < a.day) --months;
    if (months < 0) {
        --years;
        months += 12;
    }
    out.years = years;
    out.months = static_cast<std::uint8_t>(months);
}

double joinTimeValue(const TimeRecord& t) {
    return ((static_cast<double>(t.hour) * 60.0 + t.minute) * 60.0 + t.second) * kMicrosPerSecond +
           static_cast<double>(t.micros);
}

void splitTimeValue(double t, TimeRecord& out) {
    if (!(t >= 0.0) || !std::isfinite(t)) t = 0.0;
    // A whole number of microseconds of a day (the values the drivers and
    // the date functions make) splits in integers, to the same parts.
    if (t < 1e12 && t == static_cast<double>(static_cast<std::uint64_t>(t))) {
        const auto micros = static_cast<std::uint64_t>(t);
        const auto seconds = static_cast<std::uint32_t>(micros / 1000000);
        out.micros = static_cast<std::uint32_t>(micros % 1000000);
        out.second = static_cast<std::uint8_t>(seconds % 60);
        out.minute = static_cast<std::uint8_t>((seconds / 60) % 60);
        out.hour = static_cast<std::uint8_t>(seconds / 3600);
        return;
    }
    const double rem = std::fmod(t, kMicrosPerSecond);
    out.micros = toCount(rem);
    // The factor a hair above 1e-6 keeps whole seconds from truncating one short.
    const std::uint32_t seconds = toCount((t - rem) * 1.00000001e-6);
    out.second = static_cast<std::uint8_t>(seconds % 60);
    out.minute = static_cast<std::uint8_t>((seconds / 60) % 60);
    out.hour = static_cast<std::uint8_t>(seconds / 3600);
}

void splitSeconds(double s, std::int32_t& hours, std::int32_t& minutes, std::int32_t& secs, int mode) {
    if (!(s >= 0.0) || !std::isfinite(s)) s = 0.0;
    secs = static_cast<std::int32_t>(toCount(std::fmod(s, 60.0)));
    const std::uint32_t total = toCount(s * 1.00000001 / 60.0);
    if (mode == 2) {
        minutes = static_cast<std::int32_t>(std::min<std::uint32_t>(total, 0x7FFFFFFF));
    } else {
        minutes = static_cast<std::int32_t>(total % 60);
        hours = static_cast<std::int32_t>(total / 60);
    }
}

void todayDate(DateRecord& out) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    out.year = tm.tm_year + 1900;
    out.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    out.day = static_cast<std::uint8_t>(tm.tm_mday);
    out.weekday = static_cast<std::uint8_t>(tm.tm_wday);
}

void nowTime(std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    hour = static_cast<std::uint8_t>(tm.tm_hour);
    minute = static_cast<std::uint8_t>(tm.tm_min);
    second = static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

std::string_view dayNameView(int weekday) {
    if (weekday < 0 || weekday > 6) return {};
    return stringTableText(kFirstDayNameId + static_cast<unsigned>(weekday)).value_or(std::string_view());
}

std::string_view monthNameView(int month) {
    if (month < 1 || month > 12) return {};
    return stringTableText(kMonthNameBase + static_cast<unsigned>(month)).value_or(std::string_view());
}

std::string dayNameText(int weekday) { return std::string(dayNameView(weekday)); }

std::string monthNameText(int month) { return std::string(monthNameView(month)); }

std::string monthAbbrevText(int month) {
    if (month < 1 || month > 12) return {};
    return stringTableString(kMonthAbbrevBase + static_cast<unsigned>(month));
}

}  // namespace kz
