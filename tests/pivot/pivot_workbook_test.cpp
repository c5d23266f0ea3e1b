// The finished workbook as a spreadsheet reader opens it: at the pivot
// table, with dates in their long format, headings such as "Sum of AMOUNT"
// and long items in columns wide enough to show them whole.
#include <gtest/gtest.h>

#include "pivot/pivot_table.h"
#include "pivot/pivot_workbook.h"
#include "tests/pivot/sheet_cells.h"
#include "tests/support/test_support.h"

namespace kz::pivot {
namespace {

TEST(PivotWorkbook, OpensAtThePivotWithEveryCellWhole) {
    const char* longDate = "mmmm d, yyyy";
    const std::vector<SheetRow> rows = {
        {text("ORDERED"), text("CITY"), text("AMOUNT")},
        {number(45557, longDate), text("Santa Cruz de la Sierra"), number(1234567.25)},
        {number(45558, longDate), text("Oslo"), number(0.1)},
    };
    PivotArguments a;
    a.rowFieldCount = 1;
    a.columnFieldCount = 1;
    a.valueFieldCount = 1;
    a.valueFunctions[0] = ValueFunction::Sum;
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(writePivotWorkbook(dir / "pivot.xlsx", rows, BuildPivot(rows, a), pivotFirstColumn(a), &error))
        << error;
    EXPECT_EQ(
        test::commandOutput("/usr/bin/python3 '" + test::sourceFile("tests/exportlib/data/pivot_view.py").string() +
                            "' '" + (dir / "pivot.xlsx").string() + "'"),
        "H1\n");
}

}  // namespace
}  // namespace kz::pivot
