// FormatFieldValue: page cells with their records, the suffix of trailing
// decorations, character, memo and logical text, measured objects, dates
// and times; pictures and the longest date text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/field_entry.h"
#include "run/page_record.h"
#include "run/value_formatter.h"
#include "tests/run/fake_measure.h"

namespace kz::run {
namespace {

// Value bytes as a field would hold them. The array starts zeroed and the helpers below fill only
// its front, so text in it is always followed by a zero byte, and an untouched Buffer reads as a
// false logical.
struct Buffer {
    std::uint8_t bytes[300] = {};
};

Buffer number(double v) {
    Buffer b;
    std::memcpy(b.bytes, &v, 8);
    return b;
}
// Copies at most 299 of the 300 bytes, so the last one stays zero as terminator however long the
// string is.
Buffer text(const std::string& s) {
    Buffer b;
    std::memcpy(b.bytes, s.data(), std::min(s.size(), sizeof b.bytes - 1));
    return b;
}
// The day takes bytes 0 to 3 and the time bytes 4 to 11. The double is therefore not aligned to 8,
// which is why it goes in by memcpy. The time is in microseconds since midnight.
Buffer dateTime(DayNumber day, double time) {
    Buffer b;
    std::memcpy(b.bytes, &day, 4);
    std::memcpy(b.bytes + 4, &time, 8);
    return b;
}

// The fixed font, style, size and colour are what the cell tests read back as "{3 2,1,100}{12
// 10,20,30}"; changing one here changes all those expectations.
FieldFormat numeric(std::uint32_t picture, std::uint32_t width, std::uint8_t decimals) {
    FieldFormat f;
    f.typeFlags = kFfNumeric;
    f.picture = picture;
    f.width = width;
    f.decimals = decimals;
    f.fontIndex = 2;
    f.style = 1;
    f.pointSize = 100;
    f.colour = {10, 20, 30};
    return f;
}

// A value holds the width plus a terminating byte, so width 5 gives size 6; a memo gets 255
// whatever its width. Font, size and colour keep their defaults, which cells show as "{3
// 0,0,120}{12 0,0,0}".
FieldFormat character(std::uint32_t width, std::uint32_t type = 0) {
    FieldFormat f;
    f.typeFlags = type;
    f.width = width;
    f.valueSize = type & kFfMemo ? 255 : width + 1;
    return f;
}

// The length is the formatter's return value. In a cell it counts the records before the text as
// well, but never the suffix.
struct Result {
    int length;
    std::string bytes;
    std::string suffix;
};

// Copies the text and suffix into strings before the local cell and suffix go out of scope.
// Without withSuffix the formatter gets a null pointer and has to leave trailing decorations in
// the text.
Result format(const ValueFormatter& fmt, const FieldFormat& f, const Buffer& b, int column, ValueForm form,
              bool withSuffix = false, bool null = false) {
    ValueCell cell;
    ValueSuffix suffix;
    const int n =
        fmt.FormatFieldValue(f, FieldValue{b.bytes, null}, cell, column, form, withSuffix ? &suffix : nullptr);
    return {n, std::string(cell.view()), std::string(suffix.view())};
}

TEST(ValueFormatter, PageCellsStartTheirTextAt16_18Or20) {
    ValueFormatter fmt{FormatSettings()};
    struct Row {
        std::uint32_t align;
        int column;
        std::size_t textOffset;
        const char* described;
    };
    // The font and colour records take 16 bytes together. A {5} or {6} in front adds 2 and a {1
    // 120} adds 4, hence the offsets 18 and 20. Only the left-aligned record carries the column
    // itself.
    const Row rows[] = {
        {0, 120, 18, "{5}{3 2,1,100}{12 10,20,30}1234.50"},  // right-aligned at a column
        {kNumAlignCentre, 120, 18, "{6}{3 2,1,100}{12 10,20,30}1234.50"},
        {kNumAlignLeft, 120, 20, "{1 120}{3 2,1,100}{12 10,20,30}1234.50"},
        {kNumAlignLeft, -1, 16, "{3 2,1,100}{12 10,20,30}1234.50"},  // no column: no position record
        {0, -1, 16, "{3 2,1,100}{12 10,20,30}1234.50"},
    };
    for (const Row& r : rows) {
        const Result res = format(fmt, numeric(kNumFixed | r.align, 6, 2), number(1234.5), r.column, ValueForm::Cell);
        EXPECT_EQ(describeLineData(res.bytes), r.described);
        // The returned length is records plus text: "1234.50" has 7 characters, so the
        // right-aligned row gives 18 + 7 = 25.
        EXPECT_EQ(res.length, static_cast<int>(r.textOffset + 7));
        EXPECT_EQ(res.bytes.substr(r.textOffset), "1234.50");
        EXPECT_EQ(checkLineData(res.bytes), PageDataError::None);
    }
    // An empty text writes nothing at all.
    Result blank = format(fmt, numeric(kNumFixed, 6, 2), number(blankNumber()), 120, ValueForm::Cell);
    // A column was given here, yet not even the position, font and colour records are written.
    EXPECT_EQ(blank.length, 0);
    EXPECT_EQ(blank.bytes, "");
}

TEST(ValueFormatter, DriverAdjustsTheStyleOfTheFontRecord) {
    fake::FakeMeasure measure;
    ValueFormatter fmt{FormatSettings(), measure};
    FieldFormat f = numeric(kNumFixed, 6, 2);
    // The format asks for 0x31 but the record must show style 1, the style as the driver returned
    // it. The driver is asked once per formatted cell.
    f.style = 0x31;
    EXPECT_EQ(describeLineData(format(fmt, f, number(1.5), -1, ValueForm::Cell).bytes), "{3 2,1,100}{12 10,20,30}1.50");
    EXPECT_EQ(measure.adjustCalls, 1);
}

TEST(ValueFormatter, TrailingDecorationsGoToTheSuffix) {
    ValueFormatter fmt{FormatSettings()};
    // A negative number stands in parentheses. The closing one goes to the suffix, leaving the six
    // characters "(1,234" after 18 bytes of records.
    Result r = format(fmt, numeric(kNumComma, 6, 0), number(-1234), 200, ValueForm::Cell, true);
    EXPECT_EQ(describeLineData(r.bytes), "{5}{3 2,1,100}{12 10,20,30}(1,234");
    EXPECT_EQ(r.suffix, ")");
    EXPECT_EQ(r.length, 18 + 6);  // the suffix is not counted
    // With no suffix to receive it, the parenthesis stays in the text and is counted, so the
    // length grows by one.
    r = format(fmt, numeric(kNumComma, 6, 0), number(-1234), 200, ValueForm::Cell, false);
    EXPECT_EQ(lineDataText(r.bytes), "(1,234)");
    EXPECT_EQ(r.length, 18 + 7);
    // Percent multiplies by 100, so 0.125 with one decimal becomes 12.5, and the sign alone moves
    // out.
    r = format(fmt, numeric(kNumPercent, 4, 1), number(0.125), -1, ValueForm::Cell, true);
    EXPECT_EQ(lineDataText(r.bytes), "12.5");
    EXPECT_EQ(r.suffix, "%");
    FormatSettings trailingCurrency;
    trailingCurrency.intl.currencyPrefix = false;
    trailingCurrency.intl.currency = " kr";
    ValueFormatter kr{trailingCurrency};
    r = format(kr, numeric(kNumCurrency, 6, 2), number(-5), -1, ValueForm::Cell, true);
    EXPECT_EQ(lineDataText(r.bytes), "(5.00");
    // Currency and parenthesis move together and keep their order: the trailing currency comes
    // before the closing parenthesis.
    EXPECT_EQ(r.suffix, " kr)");
    // Plain text keeps everything in the text.
    r = format(fmt, numeric(kNumComma, 6, 0), number(-1234), -1, ValueForm::Text, true);
    EXPECT_EQ(r.bytes, "(1,234)");
    EXPECT_EQ(r.length, 7);
    EXPECT_EQ(r.suffix, "");
}

TEST(ValueFormatter, CharacterTextHeldToItsWidth) {
    ValueFormatter fmt{FormatSettings()};
    const FieldFormat f = character(5);
    for (ValueForm form : {ValueForm::Cell, ValueForm::Text, ValueForm::TextToWidth})
        EXPECT_EQ(lineDataText(format(fmt, f, text("abcdefg"), -1, form).bytes), "abcde");
    // Trailing blanks are dropped, so the result may be shorter than the width.
    EXPECT_EQ(format(fmt, f, text("ab  "), -1, ValueForm::Text).bytes, "ab");
    EXPECT_EQ(format(fmt, f, text("a\nb"), -1, ValueForm::Text).bytes, "a b");
    // A carriage return with its line feed becomes one blank, not two, and a lone carriage return
    // also becomes one.
    EXPECT_EQ(format(fmt, character(9), text("a\r\nb\rc"), -1, ValueForm::Text).bytes, "a b c");
    // Null fills the width of 5 with asterisks and ignores the three characters in the buffer.
    EXPECT_EQ(format(fmt, f, text("abc"), -1, ValueForm::Text, false, true).bytes, "*****");
    // Text of blanks alone trims to nothing, and then the cell gets no records either.
    EXPECT_EQ(format(fmt, f, text("   "), 5, ValueForm::Cell).length, 0);
    // Alignment of the cell by the picture word.
    FieldFormat right = character(5);
    // For character fields the alignment sits in the 0x30 bits: 0x30 gives the right-aligned
    // record {5}, 0x20 the centred {6}. Dates use 0x300 for the same, as tested further down.
    right.picture = 0x30;
    EXPECT_EQ(describeLineData(format(fmt, right, text("ab"), 7, ValueForm::Cell).bytes), "{5}{3 0,0,120}{12 0,0,0}ab");
    right.picture = 0x20;
    EXPECT_EQ(describeLineData(format(fmt, right, text("ab"), 7, ValueForm::Cell).bytes), "{6}{3 0,0,120}{12 0,0,0}ab");
}

TEST(ValueFormatter, EscapeBytesAreDoubledInCellsOnly) {
    ValueFormatter fmt{FormatSettings()};
    const FieldFormat f = character(10);
    // The literal is split because a hex escape takes in each hex digit that follows; "\x1bb"
    // would be read as a single, too large character.
    const Result cell = format(fmt, f,
                               text("a\x1b"
                                    "b"),
                               -1, ValueForm::Cell);
    // In line data byte 27 introduces a record, so one that belongs to the text is written twice.
    // Three characters thus take four bytes after the 16 of the records, and reading the text back
    // halves the pair again.
    EXPECT_EQ(cell.bytes.substr(16),
              "a\x1b\x1b"
              "b");
    EXPECT_EQ(cell.length, 16 + 4);
    EXPECT_EQ(lineDataText(cell.bytes),
              "a\x1b"
              "b");
    EXPECT_EQ(format(fmt, f,
                     text("a\x1b"
                          "b"),
                     -1, ValueForm::Text)
                  .bytes,
              "a\x1b"
              "b");
    // Even a full field of them fits its cell.
    const Result full = format(fmt, character(254), text(std::string(254, '\x1b')), 5, ValueForm::Cell);
    // The worst case for a cell: 254 characters double to 508 bytes, after 4 bytes of position and
    // 16 of font and colour.
    EXPECT_EQ(full.length, 20 + 508);
    EXPECT_EQ(lineDataText(full.bytes), std::string(254, '\x1b'));
}

TEST(ValueFormatter, KeptBlankIsABlankOnlyInTheReportsOwnTexts) {
    ValueFormatter fmt{FormatSettings()};
    FieldFormat calculated = character(10);
    EXPECT_EQ(format(fmt, calculated,
                     text("a\xB7"
                          "b"),
                     -1, ValueForm::Text)
                  .bytes,
              "a b");
    FieldFormat table = character(10);
    // The same byte 0xB7 is ordinary data when it comes from a table, so this flag alone decides
    // whether it turns into a blank.
    table.tableText = true;
    EXPECT_EQ(format(fmt, table,
                     text("a\xB7"
                          "b"),
                     -1, ValueForm::Text)
                  .bytes,
              "a\xB7"
              "b");
}

TEST(ValueFormatter, LogicalAndMemoText) {
    FormatSettings s;
    s.trueText = "Yes";
    s.falseText = "No";
    ValueFormatter fmt{s};
    FieldFormat logical = character(5, kFfLogical);
    logical.valueSize = 2;
    Buffer yes;
    // A nonzero first byte is true. The text is not padded, even when held to a width of 5.
    yes.bytes[0] = 1;
    EXPECT_EQ(format(fmt, logical, yes, -1, ValueForm::TextToWidth).bytes, "Yes");
    EXPECT_EQ(format(fmt, logical, Buffer(), -1, ValueForm::Text).bytes, "No");
    // The configured text is cut to the width like any other, and null again gives as many
    // asterisks as the width.
    logical.width = 2;
    EXPECT_EQ(format(fmt, logical, yes, -1, ValueForm::Text).bytes, "Ye");
    EXPECT_EQ(format(fmt, logical, yes, -1, ValueForm::Text, false, true).bytes, "**");
    // A memo shows at most 254 characters, also when its field is wider.
    FieldFormat memo = character(300, kFfMemo);
    EXPECT_EQ(format(fmt, memo, text(std::string(280, 'm')), -1, ValueForm::Text).bytes, std::string(254, 'm'));
}

TEST(ValueFormatter, MeasuredObjectsAreCutByTheDriversMeasure) {
    fake::FakeMeasure measure;  // 10 units a character, 'W' 20, 'i' 5
    ValueFormatter fmt{FormatSettings(), measure};
    FieldFormat f = character(3);
    f.valueSize = 255;
    f.widthFlags = kWidthInInches;
    // Four ordinary characters take 40 units and a fifth would make 50, so "abcd" remains. The
    // width of 3 characters has no say here.
    f.fixedWidth = 45;  // 45 units
    EXPECT_EQ(lineDataText(format(fmt, f, text("abcdefg"), -1, ValueForm::Cell).bytes), "abcd");
    // Two W take 40 units and a third would need 60. In the next check nine i take exactly 45, so
    // a text that just fills the width still fits.
    EXPECT_EQ(format(fmt, f, text("WWWa"), -1, ValueForm::Text).bytes, "WW");
    EXPECT_EQ(format(fmt, f, text("iiiiiiiiiii"), -1, ValueForm::Text).bytes, "iiiiiiiii");
    // Held to the width in form 3; never measured there.
    EXPECT_EQ(format(fmt, f, text("abcdefg"), -1, ValueForm::TextToWidth).bytes, "abc");
    // Tenths of a millimetre: 114 are 45 hundredths of an inch.
    f.widthFlags = kWidthInMillimetres;
    f.fixedWidth = 114;
    EXPECT_EQ(format(fmt, f, text("abcdefg"), -1, ValueForm::Text).bytes, "abcd");
    // Null: 254 asterisks, cut the same way.
    EXPECT_EQ(format(fmt, f, text(""), -1, ValueForm::Text, false, true).bytes, "****");
    // Without the driver's functions nothing is measured, up to 254 characters.
    measure.charWidths = false;
    EXPECT_EQ(format(fmt, f, text("abcdefg"), -1, ValueForm::Text).bytes, "abcdefg");
}

TEST(ValueFormatter, DatesTimesAndDateTimes) {
    ValueFormatter fmt{FormatSettings()};
    const DayNumber jan5 = dayFromYmd(1999, 1, 5);
    // 13:05:09 in microseconds since midnight.
    const double t = (13 * 3600.0 + 5 * 60 + 9) * kMicrosPerSecond;
    FieldFormat date;
    date.typeFlags = kFfDate;
    // This picture puts the day first: January 5 comes out as 05/01.
    date.picture = 0x2000;
    EXPECT_EQ(format(fmt, date, dateTime(jan5, 0), -1, ValueForm::Text).bytes, "05/01/99");
    date.picture = 0x2000 | 0x300;  // right-aligned: a right-aligned run in a cell
    EXPECT_EQ(describeLineData(format(fmt, date, dateTime(jan5, 0), 9, ValueForm::Cell).bytes),
              "{5}{3 0,0,120}{12 0,0,0}05/01/99");
    EXPECT_EQ(format(fmt, date, dateTime(kBlankDate, 0), 9, ValueForm::Cell).length, 0);

    FieldFormat dt;
    dt.typeFlags = kFfDateTime;
    dt.picture = 6 | 0x10;
    dt.picture2 = kShowDatePart | kShowTimePart | 1;
    // Two blanks stand before the hour: one separates date and time, the other pads the one-digit
    // hour.
    EXPECT_EQ(format(fmt, dt, dateTime(jan5, t), -1, ValueForm::Text).bytes, "January 5, 1999  1:05:09 pm");
    // With a blank date the separator goes too; the blank that remains is the padding of the hour.
    EXPECT_EQ(format(fmt, dt, dateTime(kBlankDate, t), -1, ValueForm::Text).bytes, " 1:05:09 pm");
    dt.picture2 = 6;  // neither part chosen: both
    EXPECT_EQ(format(fmt, dt, dateTime(jan5, t), -1, ValueForm::Text).bytes, "January 5, 1999 13:05");
    dt.picture2 = kShowTimePart | 6;
    EXPECT_EQ(format(fmt, dt, dateTime(jan5, t), -1, ValueForm::Text).bytes, "13:05");
    dt.picture2 = kShowDatePart | 6;
    EXPECT_EQ(format(fmt, dt, dateTime(jan5, blankNumber()), -1, ValueForm::Text).bytes, "January 5, 1999");
    dt.picture2 = kShowDatePart | kShowTimePart | 6;
    // Null masks the places of the picture with asterisks but keeps its punctuation and blanks.
    EXPECT_EQ(format(fmt, dt, dateTime(jan5, t), -1, ValueForm::Text, false, true).bytes, "** **, **** **:**");

    FieldFormat time;
    time.typeFlags = kFfTime;
    // Time format 5 pads the hour with a zero where format 1 above pads it with a blank.
    time.picture2 = 5;
    EXPECT_EQ(format(fmt, time, dateTime(0, t), -1, ValueForm::Text).bytes, "01:05:09 pm");
    EXPECT_EQ(format(fmt, time, dateTime(0, blankNumber()), -1, ValueForm::Text).bytes, "");
}

TEST(ValueFormatter, Pictures) {
    ValueFormatter fmt{FormatSettings()};
    FieldPicture p;
    ValueSuffix suffix;
    FieldFormat currency = numeric(kNumCurrency, 6, 2);
    // The return value is the length of the picture. Width 6 with 2 decimals gives six digit
    // places, four before the point; with comma, point, currency sign and parentheses that makes
    // 11.
    EXPECT_EQ(fmt.BuildFieldPicture(currency, p), 11);
    EXPECT_EQ(p.view(), "($9,999.99)");
    // The picture is rebuilt from scratch in the same object, and the closing parenthesis moves to
    // the suffix as it does for values.
    fmt.BuildFieldPicture(currency, p, &suffix);
    EXPECT_EQ(p.view(), "($9,999.99");
    EXPECT_EQ(suffix.view(), ")");

    struct Row {
        std::uint32_t type, picture, width;
        bool lineDraw;
        const char* expected;
    };
    // The first character marks the alignment and the rest repeat a letter for the type: x, ? or
    // m. At width 1 there is room for one character only: 0x10 then gives the plain x, while 0x140
    // keeps its mark. The line-drawing font swaps 0xAB for 0xAE.
    const Row rows[] = {
        {0, 0x10, 5, false, "<xxxx"},    {0, 0x20, 5, false, "^xxxx"},        {0, 0x30, 5, false, ">xxxx"},
        {0, 0x40, 5, false, "=xxxx"},    {0, 0x140, 5, false, "\xABxxxx"},    {0, 0x340, 5, false, "\xBBxxxx"},
        {0, 0x140, 5, true, "\xAExxxx"}, {kFfLogical, 0x10, 3, false, "<??"}, {kFfMemo, 0x40, 4, false, "=mmm"},
        {0, 0x10, 1, false, "x"},        {0, 0x140, 1, false, "\xAB"},        {0, 0, 0, false, ""},
        {0, 0x10, 300, false, nullptr},  // held to 254
    };
    for (const Row& r : rows) {
        FieldFormat f = character(r.width, r.type);
        f.picture = r.picture;
        f.lineDrawFont = r.lineDraw;
        const int n = fmt.BuildFieldPicture(f, p);
        if (r.expected) {
            EXPECT_EQ(p.view(), r.expected) << std::hex << r.picture;
        } else {
            // Only the length is checked when no text is expected.
            EXPECT_EQ(n, 254);
        }
    }

    FieldFormat time;
    time.typeFlags = kFfTime;
    time.picture2 = 1;
    EXPECT_EQ(fmt.BuildFieldPicture(time, p), 10);
    EXPECT_EQ(p.view(),
              "h:mm:ss\xB7"
              "am");
    // Building the picture also writes to the format: the width becomes the picture's length, 7
    // for "h:mm:ss", 1 for the separator and 2 for "am".
    EXPECT_EQ(time.width, 10u);

    FieldFormat dt;
    dt.typeFlags = kFfDateTime;
    dt.picture = 0x1000;
    dt.picture2 = 6;
    fmt.BuildFieldPicture(dt, p);
    EXPECT_EQ(p.view(), "mm/dd/yy\xB7hh:mm");
    // With neither part chosen, both flags are set in the caller's format and stay set, so the
    // next call sees them. The width becomes 8 + 1 + 5 = 14.
    EXPECT_EQ(dt.picture2, 6u | kShowDatePart | kShowTimePart);
    EXPECT_EQ(dt.width, 14u);
    dt.lineDrawFont = true;
    fmt.BuildFieldPicture(dt, p);
    EXPECT_EQ(p.view(), "mm/dd/yy\xFAhh:mm");
    // Replaces the flags the earlier call stored; otherwise the time part would still be shown.
    dt.picture2 = kShowDatePart;
    dt.width = 3;
    fmt.BuildFieldPicture(dt, p);
    EXPECT_EQ(p.view(), "mm/dd/yy");
    EXPECT_EQ(dt.width, 3u);  // the date alone leaves the width
}

TEST(ValueFormatter, MaxDateTextLength) {
    FormatSettings s;
    s.intl.longDate = "dddd, MMMM d, yyyy";
    ValueFormatter fmt{s};
    FieldFormat date;
    date.typeFlags = kFfDate;
    date.picture = kDateLong;
    // The longest weekday and month name with a two-digit day: 10 + 1 + 9 + 1 + 3 + 1 + 4 = 29.
    EXPECT_EQ(fmt.MaxDateTextLength(date), 29);  // Wednesday, September 25, 1996
    FieldFormat dt;
    dt.typeFlags = kFfDateTime;
    dt.picture = kDateLong;
    dt.picture2 = kShowDatePart | kShowTimePart | 5;
    EXPECT_EQ(fmt.MaxDateTextLength(dt), 29 + 12);  // and " 11:11:11 am"
    FieldFormat time;
    time.typeFlags = kFfTime;
    time.picture2 = 1;
    // One more than the picture of the same format, which has a single h: the length allows for a
    // two-digit hour, as in "11:11:11 am".
    EXPECT_EQ(fmt.MaxDateTextLength(time), 11);
    date.picture = 0x1000;
    EXPECT_EQ(fmt.MaxDateTextLength(date), 8);
}

}  // namespace
}  // namespace kz::run
