/*
 * Checks how typed dates and times are turned into day numbers and microseconds, and how a date is
 * written out by a picture. A regional short picture is first reduced to a field order and a
 * separator, which the settings then carry into the parsers. Blank and invalid input come back as
 * special values, and a date with wildcards comes back as a pattern packed into a day number.
 * Two-digit years depend on the clock, so those expected days are worked out when the test runs.
 */
#include "services/date_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kz {
namespace {

// Integer division drops the last two digits: 2024 / 100 * 100 is 2000. A fixed century here would
// make the tests fail once the clock passes into the next one.
int century() { return currentLocalYear() / 100 * 100; }

DateTimeTextSettings mdy() { return DateTimeTextSettings{}; }

// Only the date order is changed; the time separator and the am and pm words keep their defaults.
DateTimeTextSettings withOrder(const char* shortPicture) {
    DateTimeTextSettings s;
    updateDateOrder(shortPicture, s.dateOrder);
    return s;
}

TEST(DateText, DateOrderFromShortPicture) {
    struct Case {
        const char* picture;
        const char* order;
        char separator;
    };
    // Letter case and the length of a run do not matter, only which field comes first.
    // dateOrderPicture writes slashes whatever the separator, so "dd.MM.yyyy" gives "d/m/y" with
    // '.' held apart.
    const Case cases[] = {
        {"M/D/Y", "m/d/y", '/'},    {"dd.MM.yyyy", "d/m/y", '.'}, {"yyyy-MM-dd", "y/m/d", '-'},
        {"MM/yy/dd", "m/y/d", '/'}, {"d y m", "d/y/m", ' '},      {"yyyy.dd.MM", "y/d/m", '.'},
    };
    for (const auto& c : cases) {
        DateOrder o;
        updateDateOrder(c.picture, o);
        EXPECT_EQ(dateOrderPicture(o), c.order) << c.picture;
        EXPECT_EQ(o.separator, c.separator) << c.picture;
    }
    DateOrder o;
    // Both fields start away from the month-first result, which shows that an empty picture resets
    // the order.
    o.order[0] = 'y';
    o.separator = '-';
    updateDateOrder("", o);
    EXPECT_EQ(dateOrderPicture(o), "m/d/y");
    EXPECT_EQ(o.separator, '-');  // an empty picture keeps the separator
}

TEST(DateText, ParseDateInOrder) {
    const DayNumber d1998 = dayFromYmd(1998, 12, 31);
    const DayNumber d2Jan = dayFromYmd(century() + 3, 1, 2);
    // "98" lands in the current century, so in 2024 it means 2098 and not 1998.
    const DayNumber dTwoDigit = dayFromYmd(century() + 98, 12, 31);
    struct Case {
        const char* text;
        DayNumber expected;
    };
    // Blank text is a value of its own and not an error. The separator in the text need not be the
    // one in the settings: '-', '.' and blanks are accepted where the order has '/'.
    const Case cases[] = {
        {"12/31/1998", d1998},
        {"12-31-98", dTwoDigit},  // two digits: the current century
        {" 12/31/98", dTwoDigit},
        {"12 /31/98", kInvalidDate},  // "12 " has three characters
        {"1/2/3", d2Jan},
        {"12/31", kInvalidDate},
        {"", kBlankDate},
        {"   ", kBlankDate},
        {"\xB7\xB7", kBlankDate},  // space-dots count as blanks
        {"31/12/1998", kInvalidDate},
        {"2/30/2000", kInvalidDate},
        {"12.31.1998", d1998},
        {"12 31 1998", d1998},  // no separator character: blanks
        {"12/31/19981", kInvalidDate},
        {"1x/31/1998", kInvalidDate},
        {"hello", kInvalidDate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDate(c.text, mdy()), c.expected) << '"' << c.text << '"';
    }
    // Read month first, this text would have month 31 and be refused, so the order from the
    // settings must have been used.
    EXPECT_EQ(parseDate("31.12.1998", withOrder("dd.MM.yyyy")), d1998);
    EXPECT_EQ(parseDate("1998-12-31", withOrder("yyyy-MM-dd")), d1998);
}

TEST(DateText, DatePatterns) {
    const DayNumber p = parseDate("12/*/1998", mdy());
    ASSERT_TRUE(isDatePattern(p));
    DatePattern d = decodeDatePattern(p);
    EXPECT_EQ(d.month, 12);
    // '*' is stored as 254 in the month or day and as -2 in the year; '@' is stored as 255 and -1.
    // The byte values are -2 and -1 cut to eight bits.
    EXPECT_EQ(d.day, 254);
    // The year of a pattern is counted from 1600, so 1998 is held as 398.
    EXPECT_EQ(d.year, 1998 - 1600);

    const DayNumber q = parseDate("@/@/@", mdy());
    ASSERT_TRUE(isDatePattern(q));
    d = decodeDatePattern(q);
    EXPECT_EQ(d.month, 255);
    EXPECT_EQ(d.day, 255);
    EXPECT_EQ(d.year, -1);
    EXPECT_EQ(decodeDatePattern(parseDate("1/1/*", mdy())).year, -2);

    EXPECT_FALSE(isDatePattern(kBlankDate));
    EXPECT_FALSE(isDatePattern(kInvalidDate));
    EXPECT_FALSE(isDatePattern(0));
    EXPECT_EQ(parseDate("1*/1/1998", mdy()), kInvalidDate);  // a wildcard stands alone
}

TEST(DateText, NumberFieldsAndEightDigitDates) {
    std::int32_t v = 0;
    // Returns 0 for success and 1 for failure, with the number passed back through v. The second
    // argument limits the characters read, so "12345" with 2 gives 12; the last one says whether
    // wildcards are allowed.
    EXPECT_EQ(parseNumberField(" 7", 2, v, false), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(parseNumberField("1 2", 3, v, false), 1);  // a digit after the number ended
    EXPECT_EQ(parseNumberField("12345", 2, v, false), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(parseNumberField("  ", 2, v, false), 1);
    EXPECT_EQ(parseNumberField("*", 2, v, false), 1);
    EXPECT_EQ(parseNumberField("* ", 2, v, true), 0);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(parseNumberField("@x", 2, v, true), 1);

    DayNumber n = 0;
    EXPECT_EQ(parseMdyDate("12311998", n), 0);
    EXPECT_EQ(n, dayFromYmd(1998, 12, 31));
    // Eight blanks count as success and give the blank date, unlike the blank field refused above.
    EXPECT_EQ(parseMdyDate("        ", n), 0);
    EXPECT_EQ(n, kBlankDate);
    EXPECT_EQ(parseMdyDate("02301998", n), 1);
    EXPECT_EQ(parseMdyDate("1231199x", n), 1);
}

TEST(DateText, ParseTime) {
    const double us = 1e6;
    struct Case {
        const char* text;
        double expected;  // seconds; -1 invalid
    };
    // The -1 is only this table's sign for a refusal; the parser itself returns the infinite
    // number. "12:30:15AM" counts as hour 0, which makes 30 * 60 + 15 = 1815 seconds.
    const Case cases[] = {
        {"13:45", 13 * 3600 + 45 * 60},
        {"1:45 pm", -1},  // the blank stays in the minutes
        {"1:45pm", 13 * 3600 + 45 * 60},
        {"1:45p.m.", 13 * 3600 + 45 * 60},
        {"12am", 0},
        {"12pm", 12 * 3600},
        {"12:30:15AM", 30 * 60 + 15},
        {"24:00", -1},
        {"9", 9 * 3600},
        {"9:", -1},
        {"9:60", -1},
        {"9:05:07", 9 * 3600 + 5 * 60 + 7},
        {"9:05:07:01", -1},
        {"1:45 xm", -1},
        {"", -1},
        {"99999999999999999999", -1},
    };
    for (const auto& c : cases) {
        const double t = parseTime(c.text, mdy(), false);
        if (c.expected < 0) {
            EXPECT_TRUE(isInfiniteNumber(t)) << c.text;
        } else {
            EXPECT_EQ(t, c.expected * us) << c.text;
        }
    }
    // With the last argument true the result is in seconds, not microseconds, and the limits on
    // hours, minutes and seconds are lifted: 360000 + 5400 + 90 = 365490.
    EXPECT_EQ(parseTime("100:90:90", mdy(), true), 100 * 3600 + 90 * 60 + 90);

    // The report's own separator and am/pm words.
    DateTimeTextSettings de;
    de.timeSeparator = '.';
    de.am = "vorm";
    de.pm = "nachm";
    EXPECT_EQ(parseTime("13.45", de, false), (13 * 3600 + 45 * 60) * us);
    EXPECT_EQ(parseTime("12vorm", de, false), 0.0);

    // A text longer than the 59 characters read is cut, not overrun.
    const std::string longText = "1:" + std::string(70, '0');
    EXPECT_TRUE(isInfiniteNumber(parseTime(longText, mdy(), false)));
}

TEST(DateText, ParseDateTime) {
    const DayNumber d = dayFromYmd(1998, 12, 31);
    const double t = (13 * 3600 + 45 * 60) * 1e6;
    struct Case {
        const char* text;
        int result;
        DayNumber day;
        double time;
    };
    // A part that is absent comes back as its blank value, and the two parts may stand in either
    // order. The blank before "pm" is accepted here although parseTime refuses it.
    const Case cases[] = {
        {"12/31/1998", kDateOnly, d, kBlankNumber},
        {"12/31/1998 13:45", kDateAndTime, d, t},
        {"12/31/1998 1:45 pm", kDateAndTime, d, t},
        {"13:45", kTimeOnly, kBlankDate, t},
        {"1:45 pm", kTimeOnly, kBlankDate, t},
        {"13:45 12/31/1998", kDateAndTime, d, t},
        {"  12/31/1998  ", kDateOnly, d, kBlankNumber},
        {"12 31 1998", kDateOnly, d, kBlankNumber},  // retried as one date
    };
    for (const auto& c : cases) {
        // Zero is neither blank value, so an output left unwritten would fail the comparison
        // below.
        double time = 0;
        DayNumber day = 0;
        EXPECT_EQ(parseDateTime(c.text, mdy(), time, day), c.result) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
    }
    double time = 0;
    DayNumber day = 0;
    EXPECT_EQ(parseDateTime("hello", mdy(), time, day), kDateTimeInvalid);
    EXPECT_EQ(parseDateTime("12/31/1998 25:00", mdy(), time, day), kDateTimeInvalid);
    // One readable half is not enough: the time is good, but the rest is no date.
    EXPECT_EQ(parseDateTime("13:45 nonsense", mdy(), time, day), kDateTimeInvalid);
}

TEST(DateText, FormatWithPicture) {
    struct Case {
        const char* picture;
        bool fourDigits;
        const char* expected;
    };
    // The flag decides the year digits only for a single Y; yy and yyyy fix them by themselves. A
    // run of five d's writes nothing, and an unclosed quote takes the rest as text.
    const Case cases[] = {
        {"dddd, MMMM d, yyyy", false, "Thursday, March 5, 1998"},
        {"MMM d 'of' yy", false, "Mar 5 of 98"},
        {"M/D/Y", true, "3/5/1998"},
        {"M/D/Y", false, "3/5/98"},
        {"dd.MM.yyyy", false, "05.03.1998"},
        {"ddd \"d\"", false, "Thu d"},
        {"Dd", false, "55"},  // a case change starts a new run
        {"ddddd", false, ""},
        {"'open", false, "open"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDateWithPicture(3, 5, 1998, c.picture, c.fourDigits), c.expected) << c.picture;
    }
    // A month of 255 marks the whole date as unknown, so the zero day and year are not printed;
    // each run gives as many asterisks as it has letters.
    EXPECT_EQ(formatDateWithPicture(255, 0, 0, "MM/dd/yy", false), "**/**/**");
    // The flag before the settings picks the long picture when true and the short one when false.
    EXPECT_EQ(formatDate(3, 5, 1998, true, IntlSettings{}), "March 5, 1998");
    EXPECT_EQ(formatDate(3, 5, 1998, false, IntlSettings{}), "3/5/98");
    EXPECT_EQ(formatDateWithPicture(255, 0, 0, "dddd MMM yyyy", false), "**** *** ****");
}

}  // namespace
}  // namespace kz
