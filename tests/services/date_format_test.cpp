// Dates in every layout, times by flags and by settings, unknown and blank
// values, and the pictures of date and time fields.
#include <gtest/gtest.h>

#include <string>

#include "services/date_format.h"

namespace kz {
namespace {

// A one-digit month and day, so that padded layouts (01/05) and unpadded ones (1/5) give different
// texts.
const DayNumber kJan5 = dayFromYmd(1999, 1, 5);

std::string date(DayNumber d, std::uint32_t picture, const IntlSettings& intl = IntlSettings(), bool null = false) {
    DateText t;
    FormatDatePart(d, null, picture, intl, t);
    return std::string(t.view());
}

// Gives the time of day in microseconds: at(13, 5, 9) is 47109 seconds times kMicrosPerSecond.
// Nothing wraps at midnight, so at(24, 0, 0) stays a full day and differs from at(0, 0, 0).
double at(int h, int m, int s) { return ((h * 60.0 + m) * 60.0 + s) * kMicrosPerSecond; }

std::string time(double t, std::uint32_t picture2, const IntlSettings& intl = IntlSettings(), bool null = false) {
    DateText out;
    FormatTimePart(t, null, picture2, intl, out);
    return std::string(out.view());
}

TEST(DateFormat, EveryLayoutWithTwoAndFourDigitYears) {
    struct Row {
        std::uint32_t layout;
        const char *four, *two;
    };
    // Layouts without a year, such as 4, 9 and 0x5000, have the same text in both columns, since
    // the digit flag has nothing to act on.
    const Row rows[] = {
        {1, "05-Jan-1999", "05-Jan-99"},
        {4, "05-Jan", "05-Jan"},
        {5, "Jan-1999", "Jan-99"},
        {6, "January 5, 1999", "January 5, 99"},
        {7, "5 January 1999", "5 January 99"},
        {8, "January 1999", "January 99"},
        {9, "January 5", "January 5"},
        {10, "5 January", "5 January"},
        {0x1000, "01/05/1999", "01/05/99"},
        {0x2000, "05/01/1999", "05/01/99"},
        {0x3000, "05.01.1999", "05.01.99"},
        {0x4000, "1999-01-05", "99-01-05"},
        {0x5000, "01/05", "01/05"},
        {0x6000, "05/01", "05/01"},
        {0x7000, "05.01", "05.01"},
        {0x8000, "01-05", "01-05"},
        // The regional pictures carry their own year digits.
        {kDateLong, "January 5, 1999", "January 5, 1999"},
        {kDateShort, "1/5/99", "1/5/99"},
        // A code outside the table shows the short date picture.
        {2, "1/5/99", "1/5/99"},
        {0xB000, "1/5/99", "1/5/99"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(date(kJan5, r.layout | 0x0040), r.four) << std::hex << r.layout;
        EXPECT_EQ(date(kJan5, r.layout), r.two) << std::hex << r.layout;
        // Alignment bits change nothing in the text.
        EXPECT_EQ(date(kJan5, r.layout | 0x0300), r.two) << std::hex << r.layout;
    }
    EXPECT_EQ(date(dayFromYmd(2005, 12, 25), 6), "December 25, 05");
    // Bit 0x10 asks for a four-digit year just as 0x40 does in the loop above.
    EXPECT_EQ(date(dayFromYmd(1600, 3, 1), 0x4000 | 0x10), "1600-03-01");
    // A two-digit year keeps its leading zero.
    EXPECT_EQ(date(dayFromYmd(2007, 3, 1), 0x2000), "01/03/07");
}

TEST(DateFormat, NullBlankAndUnknownDates) {
    EXPECT_EQ(date(kBlankDate, 0x1000), "");
    EXPECT_EQ(date(kBlankDate, kDateLong), "");
    // The null flag wins over a valid day. The asterisks keep the layout's separators and its year
    // width, four places here because of 0x10.
    EXPECT_EQ(date(kJan5, 0x1010, IntlSettings(), true), "**/**/****");
    EXPECT_EQ(date(kInvalidDate, 0x1000), "**/**/**");
    EXPECT_EQ(date(static_cast<DayNumber>(0x800001FEu), 6), "** **, **");
    EXPECT_EQ(date(static_cast<DayNumber>(0x87D00C19u), 1 | 0x10), "**-**-****");  // a date pattern
    // With a regional picture the asterisks follow the letter runs: four for the month name, one
    // for the day, four for the year.
    EXPECT_EQ(date(kInvalidDate, kDateLong), "**** *, ****");
    EXPECT_EQ(date(kInvalidDate, kDateShort), "*/*/**");
}

TEST(DateFormat, RegionalPictures) {
    IntlSettings german;
    german.shortDate = "dd.MM.yyyy";
    // The settings supply order and punctuation only; the names of days and months still come out
    // in English.
    german.longDate = "dddd, d. MMMM yyyy";
    EXPECT_EQ(date(kJan5, kDateShort, german), "05.01.1999");
    EXPECT_EQ(date(kJan5, kDateLong, german), "Tuesday, 5. January 1999");
    // A picture long enough to give more than a page line's text.
    german.longDate = "'It is 'dddd', the 'd'. day of 'MMMM', in the year 'yyyy";
    // Quoted parts are copied without their quotes, and the letters d and y inside them are not
    // replaced. The result has 54 characters.
    EXPECT_EQ(date(kJan5, kDateLong, german), "It is Tuesday, the 5. day of January, in the year 1999");
}

TEST(DateFormat, TimesByFlags) {
    // Bit 1 adds seconds, bit 2 selects the 24-hour clock and bit 4 pads the hour with a zero.
    // Without bit 4 a one-digit hour on the 12-hour clock gets a blank instead, so flags 0 give "
    // 1:05 pm".
    const double t = at(13, 5, 9);
    EXPECT_EQ(time(t, 1), " 1:05:09 pm");
    EXPECT_EQ(time(t, 6), "13:05");
    EXPECT_EQ(time(t, 7), "13:05:09");
    EXPECT_EQ(time(t, 5), "01:05:09 pm");
    EXPECT_EQ(time(t, 0), " 1:05 pm");
    EXPECT_EQ(time(at(0, 0, 0), 4), "12:00 am");
    EXPECT_EQ(time(at(12, 30, 0), 0), "12:30 pm");
    EXPECT_EQ(time(at(11, 59, 59), 1), "11:59:59 am");
    // A sum of exactly a day stays on its day as 24:00:00: the midnight
    // that ends it, never noon.
    EXPECT_EQ(time(at(24, 0, 0), 1), "12:00:00 am");
    EXPECT_EQ(time(at(24, 0, 0), 5), "12:00:00 am");
    EXPECT_EQ(time(at(24, 0, 0), 7), "24:00:00");
    // An unknown time has no hour to choose between the two words, so the am text is shown, and a
    // one-place hour gets no blank in front.
    EXPECT_EQ(time(t, 5, IntlSettings(), true), "**:**:** am");
    EXPECT_EQ(time(t, 0, IntlSettings(), true), "*:** am");
    EXPECT_EQ(time(t, 3, IntlSettings(), true), "*:**:**");
    EXPECT_EQ(time(infiniteNumber(), 7), "**:**:**");
    EXPECT_EQ(time(blankNumber(), 7), "");
}

TEST(DateFormat, TimesBySettings) {
    IntlSettings intl;
    intl.timeSeparator = '.';
    intl.am = "vorm";
    intl.pm = "nachm";
    intl.timePic = kTimeSeconds | kTimeLeadingZero;
    // The low flags are ignored once kTimeBySettings is set: 6 alone would give 13:05 on the
    // 24-hour clock.
    EXPECT_EQ(time(at(13, 5, 9), kTimeBySettings | 6, intl), "01.05.09 nachm");
    EXPECT_EQ(time(at(13, 5, 9), kTimeBySettings, intl, true), "**.**.** vorm");
    intl.timePic = kTime24Hour;
    EXPECT_EQ(time(at(13, 5, 9), kTimeBySettings, intl), "13.05");
    intl.timePic = kTimeSeconds;
    EXPECT_EQ(time(at(24, 0, 0), kTimeBySettings, intl), "12.00.00 vorm");
    DateText t;
    // FormatTime puts the am text straight behind the seconds, whereas FormatTimePart leaves a
    // blank between them.
    FormatTime(false, 9, 7, 0, IntlSettings(), false, t);
    EXPECT_EQ(t.view(), "09:07:00am");
}

TEST(DateFormat, ComposeDateWritesNothingForOtherCodes) {
    // Both calls share one text, so an empty result shows that neither wrote to it. The fallback
    // to the short date picture seen for code 2 belongs to FormatDatePart, not to this function.
    DateText t;
    ComposeDate("Jan", "05", "1999", 3, t);
    ComposeDate("Jan", "05", "1999", 0x9001, t);
    EXPECT_EQ(t.view(), "");
}

TEST(DateFormat, Pictures) {
    const char mark = static_cast<char>(183);
    auto datePic = [&](std::uint32_t picture, const IntlSettings& intl = IntlSettings()) {
        DateText t;
        BuildDatePicture(picture, intl, mark, t);
        return std::string(t.view());
    };
    EXPECT_EQ(datePic(0x1000 | 0x40), "mm/dd/yyyy");
    EXPECT_EQ(datePic(1), "dd-mmm-yy");
    EXPECT_EQ(datePic(0x4000), "yy-mm-dd");
    // Layouts 6 and 10 spell out the month and take an alignment sign in front: "<" without
    // alignment bits, ">" for 0x300 and "^" for 0x200. Layout 6 also shows yyyy without the
    // four-digit flag, unlike layout 1.
    EXPECT_EQ(datePic(6), "<mmmmmmmm dd, yyyy");
    EXPECT_EQ(datePic(6 | 0x300), ">mmmmmmmm dd, yyyy");
    EXPECT_EQ(datePic(10 | 0x200), "^d mmmmmmmmm");
    EXPECT_EQ(datePic(kDateLong), std::string("mmmm") + mark + "d," + mark + "yyyy");
    IntlSettings quoted;
    quoted.shortDate = "'Day' DD/MM/YY";
    // The quotes go, the quoted word is lowered in case along with the rest, and the blank becomes
    // the mark.
    EXPECT_EQ(datePic(kDateShort, quoted), std::string("day") + mark + "dd/mm/yy");

    auto timePic = [&](std::uint32_t flags) {
        DateText t;
        BuildTimePicture(flags, mark, t);
        return std::string(t.view());
    };
    EXPECT_EQ(timePic(5), std::string("hh:mm:ss") + mark + "am");
    EXPECT_EQ(timePic(2), "h:mm");
    EXPECT_EQ(timePic(7), "hh:mm:ss");

    IntlSettings intl;
    intl.timeSeparator = ' ';
    intl.am = "a m";
    DateText t;
    BuildTimePictureFromSettings(intl, mark, t);
    // Blanks from the settings, in the separator and inside the am text, become marks, but the
    // blank that joins the am text to the seconds stays a plain one.
    EXPECT_EQ(t.view(), std::string("hh") + mark + "mm" + mark + "ss a" + mark + "m");
    intl.timePic = kTime24Hour;
    // Emptied first so that nothing of the previous picture can be left in the next comparison.
    t.clear();
    BuildTimePictureFromSettings(intl, mark, t);
    EXPECT_EQ(t.view(), std::string("h") + mark + "mm");  // no blank or am text on the 24-hour clock
}

}  // namespace
}  // namespace kz
