// A query line's value text written from the editor's controls and read
// back into them: dates in either order with "any" and "this", times on
// both clocks, quoting, ranges and lists, and every refusal.
#include "dialogs/data/query_values.h"

#include <gtest/gtest.h>

namespace kz::data::test {
namespace {

// The members are the date separator, whether the month comes before the day, and whether hours
// run to 23 instead of using am and pm. A fourth, set only where two-digit years are tested, is
// the year it is now.
constexpr QueryClock kMonthsFirst{'/', true, false};
constexpr QueryClock kDaysFirst{'.', false, true};

// The month comes first and the day second whatever the clock's order; only the written text
// follows the clock.
DateRow date(int month, int day, std::string year) { return DateRow{month, day, std::move(year)}; }
// Three entries stand ahead of the numbers in the month and day lists, so January is position 3
// and December 14. The day list is laid out alike, and the tests use this for days too: day 31 is
// position 33.
int monthPosition(int month) { return month + 2; }
// Lets a table row fill in just the controls it needs. The rest stay as default-constructed, which
// is not the state clearQueryValues sets.
template <class Set>
QueryValues with(Set set) {
    QueryValues v;
    set(v);
    return v;
}

// In the text "any" is written as * and "this" as @. A blank entry, no choice (-1) and a year
// outside 1600 to 2999 are refused, while the year's words are taken in either case.
TEST(QueryValues, DatesInEitherOrderWithAnyAndThis) {
    const struct Case {
        DateRow row;
        QueryClock clock;
        const char* text;  // nullptr: refused
    } cases[] = {
        {date(monthPosition(1), kDateAny, "This"), kMonthsFirst, "1/*/@"},
        {date(monthPosition(1), kDateAny, "This"), QueryClock{'/', false, false}, "*/1/@"},
        {date(monthPosition(12), kDateAny, "2001"), kMonthsFirst, "12/*/2001"},
        {date(kDateThis, monthPosition(31), "any"), kDaysFirst, "31.@.*"},
        {date(kDateBlank, kDateAny, "2001"), kMonthsFirst, nullptr},
        {date(-1, kDateAny, "2001"), kMonthsFirst, nullptr},
        {date(monthPosition(3), monthPosition(4), " "), kMonthsFirst, nullptr},
        {date(monthPosition(3), monthPosition(4), "1599"), kMonthsFirst, nullptr},
        {date(monthPosition(3), monthPosition(4), "3000"), kMonthsFirst, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = formatQueryDate(c.row, c.clock);
        if (!c.text) {
            EXPECT_FALSE(text) << *text;
            continue;
        }
        ASSERT_TRUE(text) << c.text;
        EXPECT_EQ(*text, c.text);
        // Read back, the same lists are chosen ("any" reads back as "Any").
        DateRow back = readQueryDate("{" + *text + "}", c.clock);
        DateRow expected = c.row;
        if (expected.year == "any") expected.year = "Any";
        EXPECT_EQ(back, expected) << c.text;
    }
    // The value list's Add takes only upper-case "A" and "T".
    EXPECT_FALSE(formatQueryDate(date(3, 3, "this"), kMonthsFirst, true));
    // Position 3 is the number 1 in both lists, hence 1/1.
    EXPECT_EQ(*formatQueryDate(date(3, 3, "This"), kMonthsFirst, true), "1/1/@");
}

// The year lists hold four-digit years; one or two digits typed take their
// century as typed dates do, by the year it is now.
TEST(QueryValues, AYearTypedWithTwoDigitsTakesTheCenturyOfTypedDates) {
    // One or two digits are added to the century of the present year: in 2026, 95 becomes 2095,
    // not 1995, and a 7 after a space becomes 2007. Four digits stand as typed. Three digits or a
    // sign are refused.
    const struct Case {
        int now;
        const char* year;
        const char* text;  // nullptr: refused
    } cases[] = {
        {2026, "95", "1/2/2095"},   {2026, " 7", "1/2/2007"}, {1999, "95", "1/2/1995"},
        {2026, "1995", "1/2/1995"}, {2026, "195", nullptr},   {2026, "-5", nullptr},
    };
    for (const Case& c : cases) {
        // The year is passed in so that the results do not depend on when the test runs.
        const QueryClock clock{'/', true, false, c.now};
        const std::optional<std::string> text =
            formatQueryDate(date(monthPosition(1), monthPosition(2), c.year), clock);
        EXPECT_EQ(text.value_or("refused"), c.text ? c.text : "refused") << c.year;
    }
    // The value list's Add widens it the same way.
    QueryValues v;
    clearQueryValues(v);
    v.fromDate = date(monthPosition(6), monthPosition(15), "50");
    // Add reads the entry row, which is the range's from controls, and not the single value's row.
    addQueryListItem(QueryValueType::Date, v, QueryClock{'/', true, false, 2026});
    EXPECT_EQ(v.list, std::vector<std::string>{"6/15/2050"});
}

TEST(QueryValues, TimesOnBothClocksReadBackToTheirHour) {
    // 12 pm, 5 minutes: the line's form and the value list's form.
    const TimeRow noon{12, 5, 0};
    // The leading space parts a time from the date written before it, as in {6/2/2020 1:30:00pm}.
    // The value list's form also has a space before am or pm, and both forms are read.
    EXPECT_EQ(*formatQueryTime(noon, kMonthsFirst), " 12:05:00pm");
    EXPECT_EQ(*formatQueryTime(noon, kMonthsFirst, true), " 12:05:00 pm");
    EXPECT_EQ(readQueryTime(" 12:05:00pm"), noon);
    EXPECT_EQ(readQueryTime(" 12:05:00 pm"), noon);
    // Hour 0 is 12 am, and reads back as hour 0.
    EXPECT_EQ(*formatQueryTime(TimeRow{0, 0, 9}, kMonthsFirst), " 12:00:09am");
    // A row's hour always counts from 0 to 23, whatever the clock: 12 am is 0 and 12 pm is 12.
    EXPECT_EQ(readQueryTime(" 12:00:09am")->hour, 0);
    EXPECT_EQ(*formatQueryTime(TimeRow{23, 59, 59}, kDaysFirst), " 23:59:59");
    // The closing brace may end the time, and seconds left out are read as 0.
    EXPECT_EQ(readQueryTime("23:59}"), (TimeRow{23, 59, 0}));
    // A minute of -1 means that nothing is chosen, so the time is incomplete and is not written.
    EXPECT_FALSE(formatQueryTime(TimeRow{3, -1, 0}, kMonthsFirst));
    // Minutes are required, nothing else may follow them, and hours and minutes must be in range.
    for (const char* bad : {"", "7", "7:", "7:30x", "25:00", "7:61"}) EXPECT_FALSE(readQueryTime(bad)) << bad;

    // The position in the hour list is the hour itself on both clocks, so 13 is 01 pm and no
    // conversion is needed between list and row.
    const std::vector<std::string> hours12 = hourListItems(false), hours24 = hourListItems(true);
    EXPECT_EQ(hours12.front(), "12 am");
    EXPECT_EQ(hours12[12], "12 pm");
    EXPECT_EQ(hours12[13], "01 pm");
    EXPECT_EQ(hours24.front(), " 0");
    EXPECT_EQ(yearListItems()[kYearBlankPosition], " ");
    EXPECT_EQ(yearListItems()[kYearBlankPosition + 1], "Any");
    // The years 1600 to 2999 are 1400 entries, and with the three that are not numbers the list
    // has 1403.
    EXPECT_EQ(yearListItems().size(), 2999u - 1600u + 1u + 3u);
}

TEST(QueryValues, TextsBuiltFromTheControlsAndLoadedBack) {
    // The operator decides which controls are read: in these cases 1, 2 and 3 take the single
    // value, 7 the two ends of a range, 9 and 10 the list.
    const struct Case {
        QueryValueType type;
        int op;
        QueryValues values;
        const char* text;
    } cases[] = {
        {QueryValueType::Character, 1, with([&](QueryValues& v) { v.value = "Smith"; }), "\"Smith\""},
        {QueryValueType::Character, 1, with([&](QueryValues& v) { v.value = "say \"hi\""; }), "'say \"hi\"'"},
        {QueryValueType::Memo, 7, with([&](QueryValues& v) {
             // Quotes are chosen for each text alone: double ones unless the text holds a double
             // quote, then single ones. The apostrophe in the second value therefore needs no
             // change.
             v.from = "a";
             v.to = "it's";
         }),
         "\"a\",\"it's\""},
        {QueryValueType::Character, 9, with([&](QueryValues& v) {
             v.list = {"A*", "B'"};
         }),
         "\"A*\",\"B'\""},
        {QueryValueType::Numeric, 7, with([&](QueryValues& v) {
             v.from = "1";
             v.to = "10";
         }),
         "1,10"},
        {QueryValueType::Numeric, 10, with([&](QueryValues& v) {
             v.list = {"1", "2.5", "-3"};
         }),
         "1,2.5,-3"},
        {QueryValueType::Logical, 2, with([&](QueryValues& v) { v.falseChecked = true; }), "false"},
        {QueryValueType::Time, 3, with([&](QueryValues& v) { v.value = "{2:25pm}"; }), "{2:25pm}"},
        {QueryValueType::Date, 7, with([&](QueryValues& v) {
             v.fromDate = date(monthPosition(1), monthPosition(1), "2000");
             v.toDate = date(monthPosition(12), monthPosition(31), "2000");
         }),
         "{1/1/2000},{12/31/2000}"},
        {QueryValueType::Date, 9, with([&](QueryValues& v) {
             // List items are kept without braces, which are added around each one as the text is
             // built.
             v.list = {"1/*/@", "2/3/2004", "*/*/1999"};
         }),
         "{1/*/@},{2/3/2004},{*/*/1999}"},
        {QueryValueType::DateTime, 1, with([&](QueryValues& v) {
             v.valueDate = date(monthPosition(6), monthPosition(2), "2020");
             // Hour 13 is written as 1 with pm on this clock.
             v.valueTime = {13, 30, 0};
         }),
         "{6/2/2020 1:30:00pm}"},
    };
    for (const Case& c : cases) {
        QueryValues values = c.values;
        // Rows the case did not set have an empty year, but loading gives the list's blank entry,
        // a single space. Without this step the comparison at the end would fail on rows that play
        // no part.
        for (DateRow* row : {&values.valueDate, &values.fromDate, &values.toDate})
            if (row->year.empty()) row->year = " ";
        const QueryValueText built = buildQueryValueText(c.type, c.op, values, kMonthsFirst);
        ASSERT_FALSE(built.refused) << c.text;
        EXPECT_EQ(built.text, c.text);
        // Loading the text gives the same controls back; a date list leaves
        // its last item in the entry row, as Add found it there.
        QueryValues loaded = loadQueryValues(c.type, c.op, built.text, kMonthsFirst);
        if (c.type == QueryValueType::Date && c.op == 9) {
            EXPECT_EQ(loaded.fromDate, date(kDateAny, kDateAny, "1999"));
            // Checked just above, the entry row is set back so that the remaining controls can be
            // compared as a whole.
            loaded.fromDate = values.fromDate;
        }
        EXPECT_EQ(loaded, values) << c.text;
    }
}

TEST(QueryValues, RefusalsAndTheirMessages) {
    const DateRow good = date(monthPosition(1), monthPosition(2), "2000");
    // The message is the number the refusal carries; 0 marks a refusal without one, as for a list
    // item that neither kind of quote can enclose. The same text as a single value or as the end
    // of a range gives 788.
    const struct Case {
        QueryValueType type;
        int op;
        QueryValues values;
        unsigned message;
    } cases[] = {
        {QueryValueType::Character, 1, with([&](QueryValues& v) { v.value = "it's \"x\""; }), 788},
        {QueryValueType::Character, 8, with([&](QueryValues& v) {
             v.from = "a";
             v.to = "'\"";
         }),
         788},
        {QueryValueType::Character, 9, with([&](QueryValues& v) {
             v.list = {"a", "'\""};
         }),
         0},
        {QueryValueType::Numeric, 9, with([&](QueryValues& v) { v.list = {"1"}; }), 919},
        {QueryValueType::Logical, 1, QueryValues{}, 789},
        {QueryValueType::Date, 1, with([&](QueryValues& v) { v.valueDate = date(kDateBlank, 3, "2000"); }), 786},
        {QueryValueType::Date, 7, with([&](QueryValues& v) {
             v.fromDate = good;
             v.toDate = date(3, 3, " ");
         }),
         786},
        {QueryValueType::DateTime, 1, with([&](QueryValues& v) {
             v.valueDate = good;
             // The date is complete, so the missing second alone causes the refusal, with another
             // number than a bad date has.
             v.valueTime = {1, 2, -1};
         }),
         787},
        {QueryValueType::Character, 1, with([&](QueryValues& v) { v.value = std::string(1400, 'x'); }), 927},
    };
    for (const Case& c : cases) {
        const QueryValueText built = buildQueryValueText(c.type, c.op, c.values, kMonthsFirst);
        ASSERT_TRUE(built.refused) << built.text;
        EXPECT_EQ(built.refused->message, c.message);
    }
}

TEST(QueryValues, TheValueListsButtons) {
    // Texts: Add takes the entry box and empties it; Edit moves an item back.
    QueryValues v;
    clearQueryValues(v);
    // With the entry box empty Add does nothing, so no empty item gets into the list.
    addQueryListItem(QueryValueType::Character, v, kMonthsFirst);
    EXPECT_TRUE(v.list.empty());
    for (const char* t : {"a", "b", "c"}) {
        v.from = t;
        addQueryListItem(QueryValueType::Character, v, kMonthsFirst);
    }
    EXPECT_EQ(v.list, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(v.from.empty());
    // For texts the item leaves the list as it goes back to the entry box, so Add puts it at the
    // end again.
    editQueryListItem(QueryValueType::Character, v, 1, kMonthsFirst);
    EXPECT_EQ(v.from, "b");
    EXPECT_EQ(v.list, (std::vector<std::string>{"a", "c"}));
    // A position past the end is ignored, and the list keeps both items until the next line.
    deleteQueryListItem(v, 5);
    deleteQueryListItem(v, 0);
    EXPECT_EQ(v.list, std::vector<std::string>{"c"});

    // Date-times on the 24-hour clock: an incomplete entry row adds
    // nothing; Edit puts the date and the time back and keeps the item.
    QueryValues d;
    clearQueryValues(d);
    d.fromDate = date(monthPosition(2), monthPosition(29), "2004");
    // The cleared row has a date now but no time chosen yet, so there is no complete value to add.
    addQueryListItem(QueryValueType::DateTime, d, kDaysFirst);
    EXPECT_TRUE(d.list.empty());
    d.fromTime = {17, 45, 30};
    addQueryListItem(QueryValueType::DateTime, d, kDaysFirst);
    ASSERT_EQ(d.list, std::vector<std::string>{"29.2.2004 17:45:30"});
    const QueryValues added = d;
    // Only the list is put back after clearing, so the date and time found below can only come
    // from reading the item's text.
    clearQueryValues(d);
    d.list = added.list;
    editQueryListItem(QueryValueType::DateTime, d, 0, kDaysFirst);
    EXPECT_EQ(d.fromDate, added.fromDate);
    EXPECT_EQ(d.fromTime, added.fromTime);
    EXPECT_EQ(d.list.size(), 1u);
}

}  // namespace
}  // namespace kz::data::test
