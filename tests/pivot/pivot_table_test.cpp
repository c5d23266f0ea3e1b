// The exported worksheet read back as the worksheet export writes it, and
// the pivot table built from it: groups, sorting, functions and totals.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/writers/biff8_writer.h"
#include "pivot/pivot_table.h"
#include "pivot/worksheet_reader.h"
#include "platform/files/file_ops.h"
#include "tests/pivot/sheet_cells.h"
#include "tests/support/test_support.h"

namespace kz::pivot {
namespace {

// CITY, MONTH, AMOUNT: the kind of data a pivot export writes.
std::vector<SheetRow> orders() {
    return {
        {text("CITY"), text("MONTH"), text("AMOUNT")}, {text("Rome"), number(2), number(10)},
        {text("oslo"), number(1), number(4)},          {text("Rome"), number(1), number(6)},
        {text("Rome"), number(2), number(5)},          {SheetCell{}, number(1), number(1)},
        {text("Oslo"), number(2), text("n/a")},
    };
}

PivotArguments layout(ValueFunction f) {
    PivotArguments a;
    a.rowFieldCount = 1;
    a.columnFieldCount = 1;
    a.valueFieldCount = 1;
    a.valueFunctions[0] = f;
    return a;
}

TEST(PivotTable, GroupsSortAndTotals) {
    const PivotTable t = BuildPivot(orders(), layout(ValueFunction::Sum));
    EXPECT_EQ(t.valueCaptions, std::vector<std::string>{"Sum of AMOUNT"});
    EXPECT_EQ(t.rowFieldNames, std::vector<std::string>{"CITY"});
    // Texts without regard to case ("oslo" and "Oslo" are one item), the
    // empty item last; months in number order.
    ASSERT_EQ(t.rowKeys.size(), 3u);
    EXPECT_TRUE(t.rowKeys[0][0].text == "oslo" || t.rowKeys[0][0].text == "Oslo");
    EXPECT_EQ(t.rowKeys[1][0].text, "Rome");
    EXPECT_EQ(t.rowKeys[2][0].kind, SheetCell::Kind::Empty);
    ASSERT_EQ(t.columnKeys.size(), 2u);
    EXPECT_EQ(t.columnKeys[0][0].number, 1);
    EXPECT_EQ(t.columnKeys[1][0].number, 2);
    // values[row][value][column]; the last column is the row's total, the
    // last row the columns' totals.
    EXPECT_EQ(t.values[0][0][0], 4);
    EXPECT_EQ(t.values[0][0][1], 0);  // Oslo in month 2: a record, but no number
    EXPECT_EQ(t.values[1][0][0], 6);
    EXPECT_EQ(t.values[1][0][1], 15);
    EXPECT_EQ(t.values[1][0][2], 21);
    EXPECT_EQ(t.values[2][0][1], std::nullopt);  // no record at all
    EXPECT_EQ(t.values[3][0][2], 26);            // the grand total
}

// A summary's value columns are the host's group totals: the caption names
// the field they total; a detail's headings are the fields themselves.
TEST(PivotTable, SummaryCaptionsNameTheTotalledField) {
    const struct {
        ValueFunction f;
        const char* mode;
        const char* heading;
        const char* caption;
    } cases[] = {
        {ValueFunction::Max, "Summary", "AMOUNTxMX", "Max of AMOUNT"},
        {ValueFunction::Var, "summary", "QTYxvr", "Var of QTY"},
        {ValueFunction::Max, "Summary", "AMOUNTxM0", "Max of AMOUNT"},     // the name was taken
        {ValueFunction::Max, "Summary", "AMOUNTxSM", "Max of AMOUNTxSM"},  // another kind's suffix
        {ValueFunction::Count, "Summary", "xCT", "Count of xCT"},
        {ValueFunction::Max, "Detail", "TAXxMX", "Max of TAXxMX"},  // a field of that name
    };
    for (const auto& k : cases) {
        PivotArguments a = layout(k.f);
        a.exportMode = k.mode;
        std::vector<SheetRow> rows = {{text("CITY"), text("MONTH"), text(k.heading)},
                                      {text("Rome"), number(1), number(2)}};
        EXPECT_EQ(BuildPivot(rows, a).valueCaptions, std::vector<std::string>{k.caption}) << k.heading;
    }
}

TEST(PivotTable, EveryFunction) {
    struct Case {
        ValueFunction f;
        std::optional<double> rome2, oslo2, grand;
    } cases[] = {
        {ValueFunction::Count, 2, 1, 6},
        {ValueFunction::Sum, 15, 0, 26},
        {ValueFunction::Average, 7.5, std::nullopt, 26.0 / 5},
        {ValueFunction::Min, 5, std::nullopt, 1},
        {ValueFunction::Max, 10, std::nullopt, 10},
        {ValueFunction::Var, 12.5, std::nullopt, 10.7},
        {ValueFunction::StdDev, std::sqrt(12.5), std::nullopt, std::sqrt(10.7)},
    };
    for (const Case& c : cases) {
        const PivotTable t = BuildPivot(orders(), layout(c.f));
        auto near = [&](std::optional<double> got, std::optional<double> want) {
            ASSERT_EQ(got.has_value(), want.has_value()) << static_cast<int>(c.f);
            if (want) {
                EXPECT_NEAR(*got, *want, 1e-9) << static_cast<int>(c.f);
            }
        };
        near(t.values[1][0][1], c.rome2);
        near(t.values[0][0][1], c.oslo2);
        near(t.values[3][0][2], c.grand);
    }
}

TEST(PivotTable, WithoutValueFieldsTheRecordsAreCounted) {
    std::vector<SheetRow> rows = orders();
    for (auto& r : rows) r.pop_back();  // CITY and MONTH only
    PivotArguments a = layout(ValueFunction::None);
    a.valueFieldCount = 0;
    AddRecordsColumn(rows, a);
    EXPECT_EQ(a.valueFieldCount, 1);
    EXPECT_EQ(rows[0][2].text, "Records");
    EXPECT_EQ(rows[3][2].number, 1);
    const PivotTable t = BuildPivot(rows, a);
    EXPECT_EQ(t.valueCaptions, std::vector<std::string>{"Count of Records"});
    EXPECT_EQ(t.values[1][0][2], 3);  // Rome's records
    EXPECT_EQ(t.values[3][0][2], 6);
}

TEST(WorksheetReader, ReadsWhatTheWorksheetExportWrites) {
    test::TempDir dir;
    exportw::Biff8Writer w;
    w.rowsPerSheet = 3;  // a heading and two rows a sheet: the data spans sheets
    ASSERT_TRUE(
        w.open(dir / "data.TMP",
               {{"CITY", 'C', 10, 0, 0}, {"ORDERED", 'D', 8, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}, {"PAID", 'L', 1, 0, 0}},
               dir.path()));
    const char* cities[] = {"Zürich", "Oslo", "Rome", "Lima", "Oslo"};
    for (int i = 0; i < 5; ++i) {
        w.text(cities[i][0] == 'Z' ? "Z\xFCrich" : cities[i]);
        w.serial(45000 + i);
        w.number(1.25 * i);
        w.logical(i % 2 == 0);
        w.endRow();
    }
    ASSERT_TRUE(w.close());
    std::string error;
    auto rows = readWorksheetRows(dir / "data.TMP", &error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 6u);  // one heading and five rows, over three sheets
    EXPECT_EQ((*rows)[0][1].text, "ORDERED");
    EXPECT_EQ((*rows)[1][0].text, "Zürich");
    EXPECT_EQ((*rows)[5][0].text, "Oslo");
    EXPECT_EQ((*rows)[3][1].number, 45002);
    EXPECT_FALSE((*rows)[3][1].format.empty());  // a date keeps its date format
    EXPECT_EQ((*rows)[5][2].number, 5);
    EXPECT_EQ((*rows)[2][3].kind, SheetCell::Kind::Logical);
    EXPECT_EQ((*rows)[2][3].number, 0);
}

TEST(WorksheetReader, DamagedWorkbooksAreRefused) {
    test::TempDir dir;
    std::string error;
    test::writeFile(dir / "text.TMP", "CITY,AMOUNT\nRome,5\n");
    EXPECT_FALSE(readWorksheetRows(dir / "text.TMP", &error));
    EXPECT_FALSE(error.empty());
    // Records whose lengths run past the stream, and a text cell that
    // claims more characters than it holds.
    const std::uint8_t runsPast[] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x10, 0x00, 0x04, 0x02, 0xFF, 0x00};
    EXPECT_FALSE(parseWorksheetRows(runsPast, sizeof runsPast, &error));
    const std::uint8_t longText[] = {0x09, 0x08, 0x04, 0x00, 0x00, 0x06, 0x10, 0x00, 0x04, 0x02, 0x0A, 0x00,
                                     0,    0,    0,    0,    0,    0,    0xFF, 0x00, 0x00, 'A',  'B'};
    EXPECT_FALSE(parseWorksheetRows(longText, sizeof longText, &error));
}

}  // namespace
}  // namespace kz::pivot
