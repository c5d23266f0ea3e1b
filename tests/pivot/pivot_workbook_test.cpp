// The finished workbook as a spreadsheet reader opens it: scrolled to the pivot
// table, with dates in their long format, headings such as "Sum of AMOUNT"
// and long items in columns wide enough to show them whole.
#include <gtest/gtest.h>

#include "pivot/pivot_table.h"
#include "pivot/pivot_workbook.h"
#include "pivot/zip_member.h"
#include "platform/files/file_ops.h"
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
        "H1 H1\n");
}

// The member rewriting takes what it is given as hostile: a workbook cut
// short anywhere, or one whose directory points past its end, gives an
// error and no archive, never a crash; a member it lacks is said.
TEST(PivotWorkbook, ADamagedArchiveIsRefusedWhole) {
    const std::vector<SheetRow> rows = {{text("CITY"), text("AMOUNT")}, {text("Oslo"), number(1)}};
    PivotArguments a;
    a.rowFieldCount = 1;
    a.valueFieldCount = 1;
    a.valueFunctions[0] = ValueFunction::Sum;
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(writePivotWorkbook(dir / "p.xlsx", rows, BuildPivot(rows, a), pivotFirstColumn(a), &error)) << error;
    const std::string whole = *files::readWholeFile(dir / "p.xlsx");
    const auto keep = [](std::string&) { return true; };
    EXPECT_TRUE(rewriteZipMember(whole, "xl/worksheets/sheet1.xml", keep, &error)) << error;
    EXPECT_FALSE(rewriteZipMember(whole, "xl/nothing.xml", keep, &error));
    EXPECT_NE(error.find("xl/nothing.xml"), std::string::npos) << error;
    for (std::size_t cut = 0; cut < whole.size(); cut += 97) {
        error.clear();
        EXPECT_FALSE(rewriteZipMember(std::string_view(whole).substr(0, cut), "xl/worksheets/sheet1.xml", keep, &error))
            << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
    std::string far = whole;
    far[far.size() - 6] = '\x7f';  // the directory's offset, past the end
    EXPECT_FALSE(rewriteZipMember(far, "xl/worksheets/sheet1.xml", keep, &error));
}

}  // namespace
}  // namespace kz::pivot
