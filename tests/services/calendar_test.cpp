/*
 * Checks the conversions between calendar dates, day numbers, Julian days and time values, along
 * with their blank and invalid markers. Day numbers count from 1 March 1600, so a leap day falls
 * at the end of a counted year. Fixed cases pin the numbers, and a walk over the whole valid range
 * then shows that both directions agree. The time tests split microseconds since midnight into
 * fields, looking hardest at values where rounding could lose a unit.
 */
#include "services/calendar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <tuple>

namespace kz {
namespace {

struct DayCase {
    int year, month, day;
    DayNumber number;
    int weekday;
};

TEST(Calendar, DayNumbersConvertBothWays) {
    // The numbers can be checked by hand: 1600 to 1700 holds 100 * 365 days and 24 leap days,
    // 36524 in all. The weekday is (3 + number) mod 7 with Sunday as 0, so 36524 gives 1, a
    // Monday.
    const DayCase cases[] = {
        {1600, 3, 1, 0, 3},           // day 0, a Wednesday
        {2000, 1, 1, kDay2000, 6},    // a Saturday
        {2000, 2, 29, 146096, 2},     // 2000 is a leap year
        {2999, 12, 31, kLastDay, 2},  // last valid day
        {1700, 3, 1, 36524, 1},       // 1700 not a leap year
        {1998, 3, 5, 145370, 4},      // a Thursday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year * 10000 + c.month * 100 + c.day);
        EXPECT_EQ(dayFromYmd(c.year, c.month, c.day), c.number);
        const DateRecord d = dateOfDay(c.number);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.weekday, c.weekday);
    }
}

TEST(Calendar, EveryValidDayRoundTrips) {
    for (DayNumber n = kFirstDay; n <= kLastDay; ++n) {
        const DateRecord d = dateOfDay(n);
        ASSERT_EQ(dayFromYmd(d.year, d.month, d.day), n) << d.year << '-' << int(d.month) << '-' << int(d.day);
        ASSERT_LE(d.day, daysInMonth(d.month, d.year));
    }
}

TEST(Calendar, InvalidDates) {
    // 1600 is a leap year, but its 29 February lies one day before day 0 and is refused like 15
    // January. The years 1599 and 3000 fall just outside the range.
    const int bad[][3] = {
        {1900, 2, 29}, {2100, 2, 29},  {1600, 2, 29}, {1600, 1, 15}, {2001, 4, 31},
        {2001, 1, 0},  {1599, 12, 31}, {3000, 1, 1},  {1700, 2, 29},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(dayFromYmd(b[0], b[1], b[2]), kInvalidDate) << b[0] << '-' << b[1] << '-' << b[2];
    }
    EXPECT_NE(dayFromYmd(1600, 3, 1), kInvalidDate);
}

TEST(Calendar, CheckDateWildcardsAndRebasing) {
    DateRecord d{1998, 254, 5, 0};
    EXPECT_EQ(checkDate(d, 2026), 0);
    // A date that passes has its year rebased to 1600 in place: 1998 becomes 398. A record must
    // therefore not be checked twice as if it still held a full year.
    EXPECT_EQ(d.year, 398);
    DateRecord w{1998, 3, 255, 0};
    EXPECT_EQ(checkDate(w, 2026), 0);
    DayNumber out = 12345;
    // checkDate accepts a wildcard month or day, but such a date names no single day, so the
    // conversion reports failure.
    EXPECT_EQ(dateToDayNumber({1998, 254, 5, 0}, out), 1);
    EXPECT_EQ(dateToDayNumber({1998, 3, 255, 0}, out), 1);
    EXPECT_EQ(out, 12345);  // untouched on failure

    // Two-digit years are taken in the current century, never the previous.
    DateRecord two{98, 1, 1, 0};
    EXPECT_EQ(checkDate(two, 2026), 0);
    EXPECT_EQ(two.year, 2098 - 1600);
    DateRecord now{5, 1, 1, 0};
    ASSERT_EQ(checkDate(now), 0);
    // Uses the clock's year, so the expected century is worked out too: in 2026, 2026 / 100 * 100
    // + 5 = 2005.
    EXPECT_EQ(now.year + 1600, currentLocalYear() / 100 * 100 + 5);

    // Month and day each fail at 0, one past their largest value, and 253, just below the wildcard
    // values accepted above.
    const std::uint8_t badParts[][2] = {{0, 1}, {13, 1}, {253, 1}, {1, 0}, {1, 32}, {1, 253}};
    for (const auto& p : badParts) {
        DateRecord r{2000, p[0], p[1], 0};
        EXPECT_EQ(checkDate(r, 2026), 1) << int(p[0]) << '/' << int(p[1]);
    }
}

TEST(Calendar, BlankAndInvalidValues) {
    EXPECT_EQ(static_cast<std::uint32_t>(kBlankDate), 0x80000001u);
    EXPECT_EQ(kInvalidDate, 0x7FFFFFFF);
    EXPECT_TRUE(isBlankDay(kBlankDate));
    EXPECT_TRUE(isBlankDay(kInvalidDate));
    // Day numbers outside the valid range count as blank too, not just the two markers.
    EXPECT_TRUE(isBlankDay(-1));
    EXPECT_TRUE(isBlankDay(kLastDay + 1));
    EXPECT_FALSE(isBlankDay(0));
    EXPECT_EQ(julianFromDay(0), 2305508);
    EXPECT_EQ(dayFromJulian(2451545), kDay2000);  // JD of 1 Jan 2000

    // This is the lowest finite double. The test for it is exact: its nearest neighbour and minus
    // infinity are both ordinary, non-blank values.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(blankNumber()), 0xFFEFFFFFFFFFFFFFull);
    EXPECT_TRUE(isBlankNumber(kBlankNumber));
    EXPECT_FALSE(isBlankNumber(std::nextafter(kBlankNumber, 0.0)));
    EXPECT_FALSE(isBlankNumber(-INFINITY));
    EXPECT_TRUE(isInfiniteNumber(infiniteNumber()));
    EXPECT_FALSE(isInfiniteNumber(-INFINITY));
    EXPECT_FALSE(isInfiniteNumber(NAN));
    EXPECT_TRUE(isNegInfiniteNumber(-INFINITY));
}

TEST(Calendar, YearsAndMonthsBetween) {
    YmdSpan s;
    // Only full months count: 31 January to 1 March passes into a second month without completing
    // it. Likewise 15 March to 14 March is one day short of a year and gives 11 months.
    ymdBetween(dayFromYmd(2001, 1, 31), dayFromYmd(2001, 3, 1), s);
    EXPECT_EQ(s.years, 0);
    EXPECT_EQ(s.months, 1);
    ymdBetween(dayFromYmd(1998, 3, 15), dayFromYmd(1999, 3, 14), s);
    EXPECT_EQ(s.years, 0);
    EXPECT_EQ(s.months, 11);
    ymdBetween(dayFromYmd(1998, 3, 15), dayFromYmd(2000, 3, 15), s);
    EXPECT_EQ(s.years, 2);
    EXPECT_EQ(s.months, 0);
}

TEST(Calendar, TimeValues) {
    TimeRecord t;
    splitTimeValue(86399999999.0, t);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.micros, 999999u);
    EXPECT_EQ(joinTimeValue(t), 86399999999.0);
    splitTimeValue(0.0, t);
    EXPECT_EQ(t.hour + t.minute + t.second + t.micros, 0u);
    // Whole seconds must not truncate one short.
    for (int s = 0; s < 86400; s += 7) {
        // Dividing into fractions and cutting them off could turn 7 seconds into 6.999999, hence
        // the check of seconds and micros together.
        splitTimeValue(s * 1e6, t);
        ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, s);
        ASSERT_EQ(t.micros, 0u);
    }
    // Whole microseconds split as the general path splits a value a
    // quarter above them.
    for (const double micros :
         {0.0, 1.0, 999999.0, 1e6, 59999999.0, 3600e6, 45296789012.0, 86399999999.0, 86400e6, 999999999999.0}) {
        TimeRecord whole, general;
        splitTimeValue(micros, whole);
        // The quarter is below one microsecond and must vanish in the split. For example,
        // 45296789012 gives 12:34:56 and 789012 micros by both paths.
        splitTimeValue(micros + 0.25, general);
        EXPECT_EQ(std::tie(whole.hour, whole.minute, whole.second, whole.micros),
                  std::tie(general.hour, general.minute, general.second, general.micros))
            << micros;
    }
    // A blank or invalid value never overflows the split.
    splitTimeValue(kBlankNumber, t);
    EXPECT_EQ(t.hour, 0);
    splitTimeValue(infiniteNumber(), t);
    EXPECT_EQ(t.hour, 0);

    std::int32_t h = -1, m = -1, sec = -1;
    splitSeconds(3725, h, m, sec, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(sec, 5);
    h = -1;
    // Mode 2 has no hours: 3725 seconds are 62 minutes and 5 seconds, and h keeps the -1 set
    // before the call.
    splitSeconds(3725, h, m, sec, 2);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(m, 62);
    EXPECT_EQ(sec, 5);
}

TEST(Calendar, NamesAndMonthLengths) {
    EXPECT_EQ(dayNameText(0), "Sunday");
    EXPECT_EQ(dayNameText(6), "Saturday");
    EXPECT_EQ(monthNameText(1), "January");
    EXPECT_EQ(monthNameText(12), "December");
    EXPECT_EQ(monthAbbrevText(3), "Mar");
    // Months count from 1 and weekdays from 0, so 0 is no month and 7 no day; both give an empty
    // text.
    EXPECT_EQ(monthNameText(0), "");
    EXPECT_EQ(dayNameText(7), "");
    EXPECT_EQ(daysInMonth(2, 2000), 29);
    EXPECT_EQ(daysInMonth(2, 1900), 28);
    EXPECT_EQ(daysInMonth(2, 2024), 29);
    EXPECT_EQ(daysInMonth(13, 2024), 0);
}

}  // namespace
}  // namespace kz
