/*
 * Checks small text helpers for trimming and padding, file names, fixed-point measures, sorting,
 * and the names and stamps shown to the user. Most cases are tables of input and expected result,
 * and several of them pin down the return code along with the changed text, since the two can
 * differ in what they tell. Display texts are compared as whole strings, so punctuation and
 * spacing count.
 */
#include "services/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/strings/message_text.h"
#include "expr/run/code_format.h"

namespace kz {
namespace {

TEST(TextHelpers, TrimAndPad) {
    char blanks[] = "   ";
    EXPECT_EQ(trimTrailing(blanks), 0u);
    EXPECT_STREQ(blanks, "");
    char empty[] = "";
    EXPECT_EQ(trimTrailing(empty), 0u);
    char dots[] = "AB..";
    EXPECT_EQ(trimTrailingChars(dots, '.'), 2u);
    std::string s = "x  ";
    EXPECT_EQ(trimTrailing(s), 1u);

    std::string ab = "AB";
    // The number is the total width and not the amount to add, and text already longer is left
    // uncut. With a char buffer the caller must have room for the width plus the terminator, six
    // bytes for a width of 5.
    padRight(ab, '.', 5);
    EXPECT_EQ(ab, "AB...");
    std::string six = "ABCDEF";
    padRight(six, '.', 5);
    EXPECT_EQ(six, "ABCDEF");
    char buf[8] = "AB";
    padRight(buf, '.', 5);
    EXPECT_STREQ(buf, "AB...");

    // Bytes compare as unsigned, giving 224 here; with signed characters 0xF0 would be negative
    // and sort first.
    EXPECT_EQ(compareBytes("ab\xF0", "ab\x10", 3), 0xF0 - 0x10);
    EXPECT_EQ(compareBytes("abc", "abd", 2), 0);
    EXPECT_EQ(runLength("aaab"), 3u);
    EXPECT_EQ(runLength(""), 0u);
    EXPECT_EQ(std::string(skipBlanks(" \tx ")), "x ");
    EXPECT_EQ(std::string(skipBlanks("\n\v\f x")), "x");
    EXPECT_EQ(std::string(skipWhiteSpace("\r\n x")), "x");
    // Only the tab and the CR LF pair go; a lone CR or a lone LF stays in the text.
    EXPECT_EQ(stripTabsAndLineBreaks("a\tb\r\nc\rd\ne"), "abc\rd\ne");
}

TEST(TextHelpers, FileNames) {
    EXPECT_EQ(fileNameOf("C:\\R\\SALES.DBF"), "SALES.DBF");
    EXPECT_EQ(fileNameOf("C:SALES.DBF"), "SALES.DBF");
    EXPECT_EQ(fileNameOf("SALES"), "SALES");
    // A dot in a folder name is no extension. Without one the result is the length of the path, so
    // it can be used as the place to append; otherwise it is the index of the dot, 10 in the next
    // check.
    EXPECT_EQ(fileExtOf("C:\\R.D\\SALES"), std::strlen("C:\\R.D\\SALES"));
    EXPECT_EQ(fileExtOf("C:\\R\\SALES.DBF"), 10u);

    struct Case {
        const char* path;
        const char* ext;
        bool force;
        const char* expected;
        int result;
    };
    // The result is 1 only when an extension was put on. Stripping ".TXT" with an empty extension
    // changes the path and still returns 0, so 0 does not mean unchanged. An empty path stays
    // empty even when forced.
    const Case cases[] = {
        {"C:\\R\\SALES", "DBF", false, "C:\\R\\SALES.DBF", 1},
        {"C:\\R.D\\SALES", "DBF", false, "C:\\R.D\\SALES.DBF", 1},
        {"SALES.TXT", "DBF", false, "SALES.TXT", 0},
        {"SALES.TXT", "DBF", true, "SALES.DBF", 1},
        {"SALES.TXT", "", true, "SALES", 0},
        {"SALES", "", false, "SALES", 0},
        {"", "DBF", true, "", 0},
    };
    for (const auto& c : cases) {
        std::string p = c.path;
        EXPECT_EQ(setFileExt(p, c.ext, c.force), c.result) << c.path;
        EXPECT_EQ(p, c.expected) << c.path;
    }
}

TEST(TextHelpers, FixedPointMeasures) {
    struct Case {
        const char* text;
        int decimals;
        int result;
        int value;
    };
    // The value is scaled by ten for each decimal place: "1.5" with two gives 150. Extra places
    // are fine when they are zeros, as in "1.500", while "1.505" gives -2. Bad characters and
    // values too large give -1: "3277" with two places would be 327700, more than 16 bits hold.
    const Case cases[] = {
        {"1.5", 2, 0, 150},  {"1.505", 2, -2, 0}, {"1.500", 2, 0, 150}, {"40000", 2, -1, 0},
        {"1.2.3", 2, -2, 0}, {"1.2.3", 3, -1, 0}, {"1x", 2, -1, 0},     {"3276", 1, 0, 32760},
        {"12", 0, 0, 12},    {"1.5", 0, -1, 0},   {"3277", 2, -1, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t v = 0;
        EXPECT_EQ(strToInt(c.text, v, c.decimals), c.result) << c.text;
        // The value is looked at only on success, so nothing is promised about it after a failure.
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    std::uint16_t v = 0;
    EXPECT_EQ(strToInt("1,5", v, 2, ','), 0);
    EXPECT_EQ(v, 150);

    EXPECT_EQ(formatFixed(150, 2, ','), "1,50");
    // Small values are filled up with zeros, so 5 becomes "0.05" and not ".5".
    EXPECT_EQ(formatFixed(5, 2), "0.05");
    EXPECT_EQ(formatFixed(150, 0), "150");
}

TEST(TextHelpers, ShellSortOrders) {
    std::vector<int> v = {5, 3, 9, 1, 1, 8, 0, 7, 2};
    // The comparison returns a negative, zero or positive number, as for qsort.
    shellSort(v.data(), v.size(), [](int a, int b) { return a - b; });
    EXPECT_EQ(v, (std::vector<int>{0, 1, 1, 2, 3, 5, 7, 8, 9}));
    shellSort(v.data(), 0, [](int a, int b) { return a - b; });
}

TEST(TextHelpers, DisplayNames) {
    // The number carries the group level: 20 is the first group's header, so 22 is the third, and
    // 71 is the second footer. A field name that is present, even an empty one, selects the short
    // form with GH or GF.
    EXPECT_EQ(bandName(22, std::nullopt), "3-GrpHead");
    EXPECT_EQ(bandName(71, std::string("CITY")), "2GF-CITY");
    EXPECT_EQ(bandName(20, std::string()), "1GH-");
    EXPECT_EQ(bandName(5, std::nullopt), "Title");
    EXPECT_EQ(bandName(120, std::nullopt), "Page Footer");
    EXPECT_EQ(bandName(255, std::nullopt), "");

    TotalDescription t;
    t.kind = 1;
    t.field = {"AMOUNT", "SALES", false};
    EXPECT_EQ(describeTotal(t, false, false), "Sum(AMOUNT, Grand, Automatic, Running)");
    // The second argument adds the table name, and the third changes the separator from an arrow
    // to a dot.
    EXPECT_EQ(describeTotal(t, true, false), "Sum(SALES->AMOUNT, Grand, Automatic, Running)");
    EXPECT_EQ(describeTotal(t, true, true), "Sum(SALES.AMOUNT, Grand, Automatic, Running)");
    t.kind = 5;
    t.field = {"NET", "", true};
    // Levels count from zero, so 1 prints as "Group 2". The print group shows its field instead of
    // a number once one is given.
    t.resetLevel = 1;
    t.printLevel = 0;
    t.printGroupField = FieldRef{"CITY", "CUST", false};
    t.preProcessed = true;
    t.conditional = true;
    EXPECT_EQ(describeTotal(t, true, false), "Std Deviation(NET(), Group 2, CUST->CITY, Pre-processed, Conditional)");

    // The first argument selects the OEM character set and the second the opening mark: 171 is the
    // ANSI opening one, 0xAF the OEM closing one.
    EXPECT_EQ(guillemetChar(false, true), 171);
    EXPECT_EQ(guillemetChar(true, false), 0xAF);
    std::string text =
        "A\xFA"
        "B C";
    // In code page 437 the byte 0xFA is the middle dot, which becomes 183 (0xB7). Plain spaces
    // turn into the same dot.
    convertObjectTextFromOem(text, 437, 183);
    EXPECT_EQ(text,
              "A\xB7"
              "B\xB7"
              "C");
    EXPECT_EQ(objectTextWithBlanks("A\xB7"
                                   "B",
                                   false, 183),
              "A B");
    // With OEM text only 0xFA is the dot, so 0xB7 is kept as a character of its own.
    EXPECT_EQ(objectTextWithBlanks("A\xFA"
                                   "B\xB7",
                                   true, 183),
              "A B\xB7");
}

TEST(TextHelpers, FieldTypeNamesAndLastSavedStamp) {
    struct Case {
        std::uint32_t flags;
        const char* name;
    };
    const Case cases[] = {
        {expr::kFieldNumeric, "Numeric"},
        {expr::kFieldLogical, "Logical"},
        {expr::kFieldDate, "Date"},
        {expr::kFieldMemo, "Memo"},
        {expr::kFieldDateTime, "DateTime"},
        {expr::kFieldTime, "Time"},
        {0, "Character"},
    };
    for (const auto& c : cases) EXPECT_EQ(messageText(fieldTypeTextId(c.flags)), c.name) << c.flags;

    DateRecord d;
    d.year = 1998;
    d.month = 3;
    d.day = 5;
    TimeRecord t;
    t.hour = 9;
    t.minute = 7;
    t.second = 0;
    EXPECT_EQ(fileTimestampDialogText(d, t), "03/05/1998  09:07:00");
    EXPECT_EQ(fileTimestampStatusText(d, t, ""), "Last Saved: 03/05/1998  09:07:00");
    EXPECT_EQ(fileTimestampStatusText(d, t, "R7"), "Last Saved: 03/05/1998  09:07:00  ID: R7");
    d.year = -1;  // unknown
    EXPECT_FALSE(fileTimestampDialogText(d, t));
    // An unknown date drops the ID as well, although one was given.
    EXPECT_EQ(fileTimestampStatusText(d, t, "R7"), "Last Saved: Unknown");
}

}  // namespace
}  // namespace kz
