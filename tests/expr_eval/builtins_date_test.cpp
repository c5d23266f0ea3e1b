// Date and time functions over the calendar's edge cases.
#include <gtest/gtest.h>

#include "services/calendar.h"
#include "code_builder.h"
#include "eval_fixture.h"
#include "expr/builtins/builtin_table.h"

namespace kz::expr {
namespace {

using test::Code;
using test::evalClean;
using test::EvalModel;
using test::Harness;

// Gives expected dates as day numbers, so that neighbouring days can be written as plus or minus
// one.
std::int32_t ymd(int y, int m, int d) { return kz::dayFromYmd(y, m, d); }

// A fixed "today" for PAST, FUTURE, AGED, OVER.
struct FixedClock : EvalServices {
    // Holding the day still keeps the expected answers the same whenever the tests run. The time
    // is in microseconds since midnight, here ten o'clock.
    std::int32_t today = ymd(2024, 6, 15);
    void now(std::int32_t& day, double& time) override {
        day = today;
        time = 10 * 3600e6;
    }
};

// Month and year steps keep the day of the month where they can and otherwise take the month's
// last day: 31 January 2000 plus one month is 29 February. NDOW and PDOW number the days from
// Sunday as 1 and never answer the starting day itself, so from a Monday the next Monday is seven
// days on.
TEST(DateBuiltins, DateResults) {
    EvalModel m;
    struct Case {
        const char* text;
        std::int32_t day;
    } cases[] = {
        {"ADDMONS({01/31/2000}, 1)", ymd(2000, 2, 29)},
        {"ADDMONS({03/31/1999}, -1)", ymd(1999, 2, 28)},
        {"ADDMONS({01/15/2000}, -13)", ymd(1998, 12, 15)},
        {"ADDYRS({02/29/2000}, 1)", ymd(2001, 2, 28)},
        {"SUBMONS({03/31/2000}, 1)", ymd(2000, 2, 29)},
        {"ADDWKS({01/01/2000}, 2)", ymd(2000, 1, 15)},
        {"SUBDAYS({01/01/2000}, 1)", ymd(1999, 12, 31)},
        {"DQTR({08/20/2001})", ymd(2001, 7, 1)},
        // 1 January 2024 is a Monday.
        {"NDOW({01/01/2024}, 2)", ymd(2024, 1, 8)},
        {"PDOW({01/01/2024}, 2)", ymd(2023, 12, 25)},
        {"NDOW({01/01/2024}, 6)", ymd(2024, 1, 5)},
        {"TODATE(CTDT(\"03/05/1998 10:30\"))", ymd(1998, 3, 5)},
        {"CTOD(\"03/05/1998\")", ymd(1998, 3, 5)},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        EXPECT_EQ(r.day(), c.day) << c.text;
        EXPECT_FALSE(r.blank()) << c.text;
    }
    // Blank or impossible input.
    for (const char* text : {"ADDDAYS(CTOD(\"\"), 1)", "NDOW({01/01/2024}, 8)", "ADDYRS({01/01/2000}, -2000)"}) {
        auto r = m.eval(text);
        ASSERT_EQ(r.compileError, 0) << text;
        EXPECT_EQ(r.verify, 0) << text;
        // A failed date may show up as a day number outside the calendar or as a blank mark, and
        // either is accepted. The inputs are an empty date, a weekday number above 7 and a step
        // back to year 0.
        EXPECT_TRUE(r.day() < 0 || r.day() > kz::kLastDay || r.blank()) << text;
    }
    EXPECT_TRUE(m.eval("CTOD(\"13/45/2000\")").blank());
}

// The BTWN functions take the first date minus the second and count whole units: 19 days are 2
// weeks, and a year short of one day is 0. DTEDIFF takes the second minus the first and counts the
// boundaries crossed, so 31 January to 1 March is 2 months there but 1 for MONSBTWN.
TEST(DateBuiltins, NumberResults) {
    EvalModel m;
    // Weeks begin on Sunday, which puts 7 January 2024 in week 2. CTOS reads a lone number as
    // hours, so 90 gives 90 * 3600 = 324000 seconds, while 1:30 read as MM:SS gives 90.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"DAYSBTWN({01/10/2024}, {01/01/2024})", 9},
        {"DTEDIFF(DAY, {01/10/2024}, {01/01/2024})", -9},  // the opposite order
        {"WKSBTWN({01/20/2024}, {01/01/2024})", 2},
        {"MONSBTWN({03/01/2024}, {01/31/2024})", 1},
        {"YRSBTWN({03/14/1999}, {03/15/1998})", 0},
        {"YRSBTWN({03/15/1998}, {03/15/2000})", -2},
        {"DAY({02/29/2000})", 29},
        {"MONTH({02/29/2000})", 2},
        {"YEAR({02/29/2000})", 2000},
        {"DOW({01/07/2024})", 1},
        {"QTR({08/20/2001})", 3},
        {"HALF({08/20/2001})", 2},
        {"MONLEN({02/10/1900})", 28},
        {"MONLEN({02/10/2000})", 29},
        {"WEEK({01/07/2024})", 2},
        {"DTEPART(WEEKDAY, {01/07/2024})", 1},
        {"DTEPART(DAYOFYEAR, {12/31/2024})", 366},
        {"DTEPART(YEAR, {12/31/2999})", 2999},
        {"DTEDIFF(WEEKDAY, {01/05/2024}, {01/08/2024})", 1},
        {"DTEDIFF(MONTH, {01/31/2024}, {03/01/2024})", 2},
        {"DTEDIFF(YEAR, {12/31/2023}, {01/01/2024})", 1},
        {"CTOS(\"1:30\", MM:SS)", 90},
        {"CTOS(\"90\")", 324000},
        {"TTOS(CTOT(\"01:00:30\"))", 3630},
        {"DAY(CTOD(\"\"))", 0},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        EXPECT_DOUBLE_EQ(r.number(), c.value) << c.text;
    }
    // One empty date is enough to make the difference blank.
    EXPECT_TRUE(m.eval("DAYSBTWN(CTOD(\"\"), {01/01/2024})").blank());
    // 1 January 1600 lies before the calendar: the evaluation fails.
    EXPECT_EQ(m.eval("DTEPART(DAYOFYEAR, {03/01/1600})").rc, EvalDateFailed);
}

TEST(DateBuiltins, DteaddWorkingDaysAndClock) {
    // Hand-assembled: DTEADD(interval, n, date-time) over the week.
    Harness h;
    std::int32_t fri = ymd(2024, 1, 5), sat = ymd(2024, 1, 6), mon = ymd(2024, 1, 8);
    // The keyword's tag depends on its order: values from KwHours up are time parts, lower ones
    // date parts. The arguments are pushed in the order interval, count, date-time before the call
    // takes all three.
    auto add = [&](std::uint8_t kw, double n, std::int32_t day, double time) {
        std::uint8_t kind = kw >= KwHours ? TagTimePart : TagDatePart;
        return h.run(Code().keyword(kind, kw).num(n).dateTime(day, time).call(FnDteaddDateTime, 3).end());
    };
    // Working days skip the weekend. A start on Saturday counts as if from Monday, so one day more
    // is Tuesday; five from a Monday are seven calendar days; and a step of 0 leaves even a
    // Saturday alone.
    EXPECT_EQ(add(KwWeekday, 1, fri, 0).day(), mon);
    EXPECT_EQ(add(KwWeekday, 1, sat, 0).day(), mon + 1);
    EXPECT_EQ(add(KwWeekday, 5, mon, 0).day(), mon + 7);
    EXPECT_EQ(add(KwWeekday, -1, mon, 0).day(), fri);
    EXPECT_EQ(add(KwWeekday, 0, sat, 0).day(), sat);
    // 23:30 plus an hour is 24:30, which carries into the next day as 00:30. Going back across
    // midnight borrows a day in the same way.
    auto r = add(KwHours, 1, mon, 23.5 * 3600e6);
    EXPECT_EQ(r.day(), mon + 1);
    EXPECT_DOUBLE_EQ(r.time(), 0.5 * 3600e6);
    r = add(KwHours, -1, mon, 0.5 * 3600e6);
    EXPECT_EQ(r.day(), mon - 1);
    EXPECT_DOUBLE_EQ(r.time(), 23.5 * 3600e6);
    r = add(KwHours, 1, mon, 23 * 3600e6);  // exactly 24:00:00 stays on the day
    EXPECT_EQ(r.day(), mon);
    EXPECT_DOUBLE_EQ(r.time(), 24 * 3600e6);
    // A month step moves only the date, shortened to the end of February, and leaves the time of
    // day as it was.
    r = add(KwMonth, 1, ymd(2000, 1, 31), 5e6);
    EXPECT_EQ(r.day(), ymd(2000, 2, 29));
    EXPECT_DOUBLE_EQ(r.time(), 5e6);
    r = add(KwDay, 1, kz::kBlankDate, kz::kBlankNumber);
    EXPECT_TRUE(r.blank());

    // Chooses the tag as above, but pushes two date-times, the earlier operand first, and returns
    // the second minus the first.
    auto diff = [&](std::uint8_t kw, std::int32_t d1, double t1, std::int32_t d2, double t2) {
        std::uint8_t kind = kw >= KwHours ? TagTimePart : TagDatePart;
        return h.run(Code().keyword(kind, kw).dateTime(d1, t1).dateTime(d2, t2).call(120, 3).end()).number();
    };
    double t1059 = (10 * 60 + 59) * 60e6, t1100 = 11 * 3600e6;
    // Clock units count boundaries too: 10:59 to 11:00 is one minute long yet crosses one hour.
    // Swapping the operands changes the sign, and hours go on counting over midnight.
    EXPECT_EQ(diff(KwHours, mon, t1059, mon, t1100), 1);
    EXPECT_EQ(diff(KwSeconds, mon, t1059, mon, t1100), 60);
    EXPECT_EQ(diff(KwMinutes, mon, t1100, mon, t1059), -1);
    EXPECT_EQ(diff(KwHours, mon, 23 * 3600e6, mon + 1, 1 * 3600e6), 2);
}

TEST(DateBuiltins, TextsOfDatesAndTimes) {
    EvalModel m;
    // Empty dates and times keep their separators with spaces for digits, except in the compact
    // form, which is eight spaces.
    EXPECT_EQ(m.eval("DTOC(CTOD(\"\"))").text(), "  /  /  ");
    EXPECT_EQ(m.eval("DTOC({03/05/1998}, 1)").text(), "19980305");
    EXPECT_EQ(m.eval("DTOC(CTOD(\"\"), 1)").text(), "        ");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Without an hour field the hours go into
    // the minutes, giving 62, and without a seconds field the 5 is dropped.
    EXPECT_EQ(m.eval("STOC(-3725)").text(), "-1:02:05");
    EXPECT_EQ(m.eval("STOC(3725, MM:SS)").text(), "62:05");
    EXPECT_EQ(m.eval("STOC(3725, HH:MM)").text(), "1:02");
    EXPECT_EQ(m.eval("STOC(BLANKNUM())").text(), " :  :  ");
    EXPECT_EQ(m.eval("CDOW({01/07/2024})").text(), "Sunday");
    EXPECT_EQ(m.eval("CMONTH({01/07/2024})").text(), "January");
    EXPECT_EQ(m.eval("CDOW(CTOD(\"\"))").text(), "");
    // Times by the report's time settings (12-hour clock, seconds, leading zero).
    EXPECT_EQ(m.eval("TTOC(CTOT(\"13:05:09\"))").text(), "01:05:09 pm");
    EXPECT_EQ(m.eval("TTOC(CTOT(\"\"))").text(), "  :  :   am");
    EXPECT_EQ(m.eval("DTTOC(CTDT(\"\"))").text(), "  /  /     :  :  ");
    EXPECT_EQ(m.eval("DTTOC(CTDT(\"03/05/1998 00:30:00\"))").text(), "3/5/98 12:30:00 am");
    // Exactly a day stays on its day as 24:00:00: the midnight ending it.
    EXPECT_EQ(m.eval("TTOC(TOTIME(DTEADD(MINUTES, 30, CTDT(\"12/18/2026 23:30\"))))").text(), "12:00:00 am");
}

// PAST and FUTURE leave out today unless the second argument is 1. AGED includes its upper bound,
// as 10 days matches 5 to 10, but bounds given in reverse match nothing. OVER wants strictly more
// days: 1 June is 14 days back, which is over 13 but not over 14.
TEST(DateBuiltins, RelativeToToday) {
    EvalModel m;
    FixedClock clock;
    m.interp.setServices(&clock);
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"PAST({06/15/2024})", 0},        {"PAST({06/15/2024}, 1)", 1},   {"PAST({06/14/2024})", 1},
        {"FUTURE({06/16/2024})", 1},      {"FUTURE({06/15/2024}, 1)", 1}, {"AGED({06/05/2024}, 10, 5)", 0},
        {"AGED({06/05/2024}, 5, 10)", 1}, {"OVER({06/01/2024}, 13)", 1},  {"OVER({06/01/2024}, 14)", 0},
        {"PAST(CTOD(\"\"))", 0},
    };
    for (const auto& c : cases) {
        auto r = m.eval(c.text);
        ASSERT_EQ(r.compileError, 0) << c.text;
        EXPECT_EQ(r.verify, 0) << c.text;
        // The answers are logical values, read from the first byte of the result.
        EXPECT_EQ(r.dest[0], c.value) << c.text;
    }
    EXPECT_EQ(m.eval("DATE()").day(), clock.today);
}

}  // namespace
}  // namespace kz::expr
