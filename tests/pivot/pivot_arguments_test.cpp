// The pivot program's command line: the lines the export library writes,
// the tokens that are codes and those that are not, the counts and edges as
// numbers, and the lines that stop the program.
#include <gtest/gtest.h>

#include "pivot/pivot_arguments.h"

namespace kz::pivot {
namespace {

PivotArguments parse(const std::string& line) {
    LineTokens tokens(line);
    ArgumentError error;
    auto a = ParseArguments(tokens, &error);
    EXPECT_TRUE(a) << line << ": " << error.text;
    return a.value_or(PivotArguments{});
}

TEST(PivotArguments, TheLinesTheLibraryWrites) {
    PivotArguments a = parse("C:\\T\\A.TMP 1 1 1 10 20 300 200 Detail Su P ");
    EXPECT_EQ(a.dataFileName, "C:\\T\\A.TMP");
    EXPECT_EQ(a.rowFieldCount, 1);
    EXPECT_EQ(a.columnFieldCount, 1);
    EXPECT_EQ(a.valueFieldCount, 1);
    EXPECT_EQ(a.dialogRect.left, 10);
    EXPECT_EQ(a.dialogRect.top, 20);
    EXPECT_EQ(a.dialogRect.right, 300);
    EXPECT_EQ(a.dialogRect.bottom, 200);
    EXPECT_EQ(a.exportMode, "Detail");
    EXPECT_EQ(a.valueFunctions[0], ValueFunction::Sum);
    EXPECT_EQ(a.actionCode, "P");
    EXPECT_EQ(a.saveAsName, "");

    a = parse("kzexp.tmp 2 1 2 120 96 676 568 Summary Su Co I ");
    EXPECT_EQ(a.valueFunctions[0], ValueFunction::Sum);
    EXPECT_EQ(a.valueFunctions[1], ValueFunction::Count);
    EXPECT_EQ(a.actionCode, "I");

    // No value fields: the token after the mode is the action.
    a = parse("D.TMP 1 1 0 0 0 0 0 Summary I ");
    EXPECT_EQ(a.actionCode, "I");

    a = parse("D.TMP 1 1 1 0 0 0 0 Detail Co N C:\\OUT.XLS ");
    EXPECT_EQ(a.actionCode, "N");
    EXPECT_EQ(a.saveAsName, "C:\\OUT.XLS");
    // A save name with a blank keeps the part before it.
    EXPECT_EQ(parse("D.TMP 1 1 1 0 0 0 0 Detail Co N C:\\MY BOOK.XLS ").saveAsName, "C:\\MY");
}

TEST(PivotArguments, FunctionCodesAndNumbers) {
    struct Case {
        const char* token;
        ValueFunction f;
    } cases[] = {{"su", ValueFunction::Sum},   {"SU", ValueFunction::Sum},     {"Su", ValueFunction::Sum},
                 {"Sum", ValueFunction::None}, {"Av", ValueFunction::Average}, {"mi", ValueFunction::Min},
                 {"Ma", ValueFunction::Max},   {"St", ValueFunction::StdDev},  {"va", ValueFunction::Var},
                 {"co", ValueFunction::Count}, {"", ValueFunction::None},      {"X", ValueFunction::None}};
    for (const Case& c : cases) EXPECT_EQ(valueFunctionOf(c.token), c.f) << c.token;

    // An empty function token keeps the later tokens in step.
    PivotArguments a = parse("D.TMP 1 1 2 0 0 0 0 Detail  Co I ");
    EXPECT_EQ(a.valueFunctions[0], ValueFunction::None);
    EXPECT_EQ(a.valueFunctions[1], ValueFunction::Count);
    EXPECT_EQ(a.actionCode, "I");

    // Counts: no leading number reads 0, halves go to the even neighbour.
    a = parse("D.TMP x 2.5 3.5 -7 +8 9.5 10.5 Detail Su Su Su Su I ");
    EXPECT_EQ(a.rowFieldCount, 0);
    EXPECT_EQ(a.columnFieldCount, 2);
    EXPECT_EQ(a.valueFieldCount, 4);
    EXPECT_EQ(a.dialogRect.left, -7);
    EXPECT_EQ(a.dialogRect.top, 8);
    EXPECT_EQ(a.dialogRect.right, 10);
    EXPECT_EQ(a.dialogRect.bottom, 10);

    // A line that runs out of blanks early: every later token is the rest.
    a = parse("D.TMP 12");
    EXPECT_EQ(a.rowFieldCount, 12);
    EXPECT_EQ(a.valueFieldCount, 12);
    EXPECT_EQ(a.exportMode, "12");
    EXPECT_EQ(a.actionCode, "12");
    EXPECT_EQ(a.saveAsName, "12");
}

TEST(PivotArguments, LinesThatStopTheProgram) {
    struct Case {
        const char* line;
        int number;
    } cases[] = {
        {"NOBLANKATALL", 5},
        {"D.TMP 32768 1 1 0 0 0 0 Detail Su I ", 6},
        {"D.TMP 1 -32769 1 0 0 0 0 Detail Su I ", 6},
        {"D.TMP 1 1 1 0 0 0 2147483648 Detail Su I ", 6},
        {"D.TMP 1 1 102 0 0 0 0 Detail I ", 9},
    };
    for (const Case& c : cases) {
        LineTokens tokens(c.line);
        ArgumentError error;
        EXPECT_FALSE(ParseArguments(tokens, &error)) << c.line;
        EXPECT_EQ(error.number, c.number) << c.line;
    }
    // The limits themselves are taken.
    parse("D.TMP 32767 -32768 101 -2147483648 2147483647 0 0 Detail I ");
}

TEST(PivotArguments, AnArgumentVectorKeepsNamesWithBlanksWhole) {
    ArgumentTokens tokens(
        {"/tmp/my data.TMP", "1", "1", "2", "0", "0", "0", "0", "Summary", "", "Su", "N", "/home/u/my pivot.xlsx"});
    ArgumentError error;
    auto a = ParseArguments(tokens, &error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dataFileName, "/tmp/my data.TMP");
    EXPECT_EQ(a->valueFunctions[0], ValueFunction::None);
    EXPECT_EQ(a->valueFunctions[1], ValueFunction::Sum);
    EXPECT_EQ(a->saveAsName, "/home/u/my pivot.xlsx");
    ArgumentTokens none({});
    EXPECT_FALSE(ParseArguments(none, &error));
}

}  // namespace
}  // namespace kz::pivot
