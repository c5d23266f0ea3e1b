// The order of data values: tolerances, blanks, texts under the case and
// space-dot settings, and date patterns.
#include "model/value_compare.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/field_entry.h"
#include "model/query_code.h"
#include "services/collation.h"

namespace kz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copying the raw eight bytes keeps the exact bit pattern, so -0.0, the smallest denormal and
// -DBL_MAX reach the comparison unchanged.
Bytes num(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
// Day numbers and date patterns share this four-byte form.
Bytes day(std::int32_t d) {
    Bytes b(4);
    std::memcpy(b.data(), &d, 4);
    return b;
}
// The time starts at byte 4, right behind the day, with no padding. A double there may be
// unaligned, which is why the bytes are copied and not assigned through a pointer.
Bytes dayTime(std::int32_t d, double t) {
    Bytes b(12);
    std::memcpy(b.data(), &d, 4);
    std::memcpy(b.data() + 4, &t, 8);
    return b;
}
// The extra byte is the terminating zero: "ABC" gives four bytes. CompareValues receives no
// length, so the zero has to be there to end the text.
Bytes text(const std::string& s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); }
Bytes logical(bool v) { return Bytes{static_cast<std::uint8_t>(v)}; }

// CompareValues is held only to the sign of its answer, so the table compares signs and not
// magnitudes.
int signOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The last two members have defaults so that most rows can leave them out. Initialisation goes by
// position, so a row that changes caseCombined must state the tolerance too, as the COMPARECASE
// row does with 3, 0.
struct Case {
    const char* what;
    std::uint32_t type;
    Bytes a, b;
    int expected;  // the sign
    int tolerance = 3;
    int caseCombined = 1;
};

ComparisonRules rulesFor(const Case& c) {
    ComparisonRules r;
    r.caseCombined = c.caseCombined;
    // As the settings loader reads FloatCompTolerance.
    if (c.tolerance >= -30 && c.tolerance <= -10) {
        // The setting itself is kept beside the relative tolerance derived from it.
        r.floatTolerance = c.tolerance;
        // -12 gives 1e-12. The values 1000000 and 1000000.0000001 differ by about 1e-13 of their
        // size and are equal; 1000000 and 1000001 differ by 1e-6 and are not.
        r.floatRelTolerance = std::pow(10.0, c.tolerance);
    } else {
        // Only 0 is replaced. A value such as -5 lies outside -30 to -10 and passes through as it
        // is, with floatRelTolerance left at its default.
        r.floatTolerance = c.tolerance == 0 ? 1 : c.tolerance;
    }
    return r;
}

TEST(ValueCompare, Table) {
    const double blank = -DBL_MAX;
    const std::int32_t march1995 = dayFromYmd(1995, 3, 17);
    const std::int32_t april1995 = dayFromYmd(1995, 4, 1);
    const std::int32_t feb2030 = dayFromYmd(2030, 2, 28);
    // Only the month is fixed here, so the year of the other date must not influence the result.
    const std::int32_t anyMarch = makeDatePattern(kPatternAnyYear, 3, kPatternAnyPart);
    // The texts differ only in character 601, so a comparison that stops after a shorter prefix
    // would call them equal.
    const std::string longA = std::string(600, 'x') + "a", longB = std::string(600, 'x') + "b";
    // 0.1 + 0.2 lies one representable step above 0.3: equal under the default of 3, greater under
    // -5. The two smallest denormals of opposite sign are also only steps apart, yet must differ.
    // In the DBL_MAX row the difference overflows to infinity, which must not count as close.
    // Against "any March", April 1995 is greater (4 > 3) and February 2030 is less (2 < 3)
    // although its year is later. A pattern works as one only in the second place; in the first it
    // is ordered as a plain day number.
    const Case cases[] = {
        {"blank dates are equal", kFfDate, day(kBlankDate), day(kBlankDate), 0},
        {"a blank date sorts first", kFfDate, day(kBlankDate), day(0), -1},
        {"a real date after a blank", kFfDate, day(5), day(kBlankDate), 1},
        {"blank date-time needs the blank time", kFfDateTime, dayTime(kBlankDate, 5.0), dayTime(kBlankDate, blank), 1},
        {"blank date-times are equal", kFfDateTime, dayTime(kBlankDate, blank), dayTime(kBlankDate, blank), 0},
        {"date-times of one day by time", kFfDateTime, dayTime(10, 1e6), dayTime(10, 2e6), -1},
        {"times ignore the day", kFfTime, dayTime(99, 3e6), dayTime(1, 3e6), 0},
        {"blank time first", kFfTime, dayTime(0, blank), dayTime(0, 0.0), -1},
        {"blank number equals zero", kFfNumeric, num(blank), num(0.0), 0},
        {"blank numbers are equal", kFfNumeric, num(blank), num(blank), 0},
        {"0.1 + 0.2 equals 0.3 by default", kFfNumeric, num(0.1 + 0.2), num(0.3), 0},
        {"opposite signs are never equal", kFfNumeric, num(5e-324), num(-5e-324), 1},
        {"zero and minus zero", kFfNumeric, num(0.0), num(-0.0), 0},
        {"plain order", kFfNumeric, num(-2.0), num(1.0), -1},
        {"-12 takes a relative tolerance", kFfNumeric, num(1000000.0), num(1000000.0000001), 0, -12},
        {"-12 still tells real differences", kFfNumeric, num(1000000.0), num(1000001.0), -1, -12},
        {"-5 compares exactly", kFfNumeric, num(0.1 + 0.2), num(0.3), 1, -5},
        {"0 acts as 1: one unit apart differs", kFfNumeric, num(1.0), num(std::nextafter(1.0, 2.0)), -1, 0},
        {"3: two units apart are equal", kFfNumeric, num(1.0), num(std::nextafter(std::nextafter(1.0, 2.0), 2.0)), 0},
        {"overflow in the relative test is unequal", kFfNumeric, num(DBL_MAX), num(-DBL_MAX / 2), 1, -12},
        {"logical false before true", kFfLogical, logical(false), logical(true), -1},
        {"trailing blanks do not count", 0, text("ABC"), text("ABC  "), 0},
        {"case combined by default", 0, text("abc"), text("ABC"), 0},
        {"COMPARECASE DISTINCT", 0, text("abc"), text("ABC"), 1, 3, 0},
        {"space dot is a blank", 0,
         text("A\xB7"
              "B"),
         text("A B"), 0},
        {"trailing space dots are cut", 0, text("AB\xB7\xB7"), text("AB"), 0},
        {"memo type takes the text rules", kFfMemo, text("x"), text("y"), -1},
        {"long texts compare in full", 0, text(longA), text(longB), -1},
        {"any year, March, any day: March", kFfDate, day(march1995), day(anyMarch), 0},
        {"the pattern against April 1995", kFfDate, day(april1995), day(anyMarch), 1},
        {"the pattern against February 2030", kFfDate, day(feb2030), day(anyMarch), -1},
        {"a pattern as the first value is a day", kFfDate, day(anyMarch), day(march1995), -1},
        {"a blank date against a pattern", kFfDate, day(kBlankDate), day(anyMarch), -1},
        {"year 395 is 1995", kFfDate, day(march1995), day(makeDatePattern(395, kPatternAnyPart, kPatternAnyPart)), 0},
        {"date-time pattern equal parts: by time", kFfDateTime, dayTime(march1995, 5e6), dayTime(anyMarch, 6e6), -1},
    };
    for (const Case& c : cases) {
        // Rules are built anew for each row, so one row's tolerance or case setting can't carry
        // over to the next.
        const ComparisonRules r = rulesFor(c);
        EXPECT_EQ(signOf(CompareValues(r, c.a.data(), c.b.data(), c.type)), c.expected) << c.what;
    }
}

// Here the results are compared directly, without signOf, because CompareNumbers must return
// exactly -1, 0 or 1.
TEST(ValueCompare, NumbersAnswerExactlyMinusOneZeroOne) {
    ComparisonRules r;
    EXPECT_EQ(CompareNumbers(r, 1.0, 1e300), -1);
    EXPECT_EQ(CompareNumbers(r, 1e300, 1.0), 1);
    // A NaN is neither less than, equal to nor greater than 1.0, so the answer has to be fixed by
    // rule: it counts as greater.
    EXPECT_EQ(CompareNumbers(r, std::nan(""), 1.0), 1);
}

TEST(ValueCompare, PatternPartsAndToday) {
    // Today is passed in as a fixed date, so the results don't depend on the clock.
    DateRecord today;
    today.year = 2026;
    today.month = 12;
    today.day = 13;
    const std::int32_t d = dayFromYmd(2026, 12, 13);
    // A part that is "any" is skipped and the first differing part decides. For day 14 the answer
    // is -1 because 13 < 14; for year 2025 it is 1 because 2026 > 2025; for month 11 it is 1
    // because 12 > 11, although year and day agree.
    struct {
        std::uint32_t y, m, dd;
        int expected;
    } const rows[] = {
        {kPatternThisYear, kPatternThisPart, kPatternThisPart, 0},  // today
        {kPatternThisYear, kPatternAnyPart, kPatternAnyPart, 0},    // this year
        {kPatternAnyYear, kPatternAnyPart, 13, 0},                  // every 13th
        {kPatternAnyYear, kPatternAnyPart, 14, -1},
        {kPatternAnyYear, kPatternAnyPart, kPatternAnyPart, 0},  // anything
        {2025, kPatternThisPart, kPatternAnyPart, 1},
        {kPatternThisYear, 11, kPatternThisPart, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CompareDatePattern(d, makeDatePattern(row.y, row.m, row.dd), today), row.expected)
            << row.y << "/" << row.m << "/" << row.dd;
}

TEST(ValueCompare, FieldAgainstQueryConstants) {
    ComparisonRules r;
    FieldEntry dt;
    dt.fieldFlags = kFfDateTime;
    Bytes v = dayTime(100, 7e6);
    // The entry is given a bare pointer into v, so v must stay alive and keep its size until the
    // comparison is done.
    dt.value = v.data();
    QueryCodeWriter w;
    w.dateTime(100, 7e6);
    EXPECT_EQ(CompareWithQueryValue(r, dt, w.bytes()), 0);

    FieldEntry tm;
    tm.fieldFlags = kFfTime;
    // A time field still has the twelve-byte layout with a day in front, while the constant is
    // written from a time alone. 9e6 against 8e6 gives 1.
    Bytes tv = dayTime(0, 9e6);
    tm.value = tv.data();
    QueryCodeWriter t;
    t.time(8e6);
    EXPECT_EQ(CompareWithQueryValue(r, tm, t.bytes()), 1);

    // No flags are set, so the entry is compared as text. Case and trailing blanks differ at once,
    // and the default rules must ignore both.
    FieldEntry name;
    Bytes nv = text("smith   ");
    name.value = nv.data();
    QueryCodeWriter s;
    s.text("SMITH", false);
    EXPECT_EQ(CompareWithQueryValue(r, name, s.bytes()), 0);
}

}  // namespace
}  // namespace kz
