// The query rows and the filter text: the worked example, the forms of each
// operator, and every text built reading back to the rows it came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/launcher/filter_text.h"

namespace kz::launcher {
namespace {

TEST(FilterText, WorkedExampleOfAnSqlItem) {
    const std::vector<FilterRow> rows = {
        {"CITY", false, "=", "'Paris'"},
        {"AMOUNT", true, "InRange", "100,500"},
        {"NAME", false, "Like", "'SM%'"},
        {"REGION", false, "IsNull", "ignored"},
    };
    EXPECT_EQ(BuildFilterText(rows),
              "CITY = 'Paris' .AND.  Not InRange(AMOUNT,100,500) .AND. Like('SM%',NAME) .AND. IsNull(REGION)");
}

TEST(FilterText, BuiltTexts) {
    struct Case {
        std::vector<FilterRow> rows;
        const char* text;
    };
    const Case cases[] = {
        {{{"", false, "=", "1"}, {"", false, ">", "2"}, {"CITY", false, "=", "'X'"}}, "CITY = 'X'"},
        {{{"CITY", false, "", "'X'"}}, "CITY  'X'"},
        {{{"QTY", true, ">=", "5"}}, " Not QTY >= 5"},
        {{{"CODE", false, "InList", "\"A\",\"B\""}}, "InList(CODE,\"A\",\"B\")>0"},
        {{{"", true, "=", "1"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildFilterText(c.rows), c.text);
}

// Every row the dialog can hold (a field chosen, the value as the reader
// trims it, none with IsNull) comes back from the text built of it.
TEST(FilterText, EveryTextBuiltReadsBackToItsRows) {
    const char* ops[] = {"=", ">", ">=", "<", "<=", "<>", "InRange", "InList", "Like", "IsNull", ""};
    const char* values[] = {"'Paris'", "100,500", "{01/02/2026}", "'a .AND. b'", "'SM,%'", "(1 .AND. 2)", "3 4"};
    const char* fields[] = {"CITY", "Notes", "AMOUNT"};
    std::vector<FilterRow> all;
    for (const char* field : fields)
        for (const char* op : ops)
            for (const char* value : values)
                for (bool negated : {false, true}) {
                    FilterRow row{field, negated, op, std::string(op) == "IsNull" ? "" : value};
                    // A comparison without operator and a value of two words read the
                    // second word as the operator: such a row cannot be told apart.
                    if (row.op.empty() && row.value.find(' ') != std::string::npos) continue;
                    const std::vector<FilterRow> one = {row};
                    const ParsedFilter back = ParseFilterText(BuildFilterText(one));
                    EXPECT_TRUE(back.error.empty()) << BuildFilterText(one);
                    EXPECT_EQ(back.rows, one) << BuildFilterText(one);
                    all.push_back(row);
                }
    const ParsedFilter back = ParseFilterText(BuildFilterText(all));
    EXPECT_EQ(back.rows, all);
}

TEST(FilterText, TextsRead) {
    const ParsedFilter read = ParseFilterText("  CITY = 'Paris' .AND.  Not InRange(AMOUNT, 100,500 ) .AND. X  ");
    ASSERT_TRUE(read.error.empty());
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0], (FilterRow{"CITY", false, "=", "'Paris'"}));
    EXPECT_EQ(read.rows[1], (FilterRow{"AMOUNT", true, "InRange", "100,500"}));
    // A term without a blank leaves its row empty.
    EXPECT_EQ(read.rows[2], FilterRow{});
    EXPECT_TRUE(ParseFilterText("   ").rows.empty());
}

TEST(FilterText, FunctionTermWithoutCommaStopsTheReading) {
    const ParsedFilter read = ParseFilterText("A = 1 .AND. InRange(B) .AND. C = 2");
    EXPECT_FALSE(read.error.empty());
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].field, "A");
}

}  // namespace
}  // namespace kz::launcher
