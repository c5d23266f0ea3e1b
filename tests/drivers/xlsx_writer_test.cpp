// The .xlsx writer's workbooks as openpyxl reads them: cell types, number
// formats, dates as serial numbers, and the rows that go on in a new sheet.
#include <gtest/gtest.h>

#include "drivers/writers/biff8_writer.h"
#include "drivers/writers/sheet_formats.h"
#include "drivers/writers/xlsx_writer.h"
#include "tests/drivers/consumer.h"
#include "tests/support/test_support.h"

namespace kz::exportw {
namespace {

// Checks date serials and number formats on their own, then writes small workbooks and compares
// them with what an outside reader script prints. The writers are driven cell by cell in column
// order, with endRow closing a row and close finishing the file before it is read. Dates reach
// both writers through sheetSerial, so its day numbers are pinned first and the later tests build
// on them.
TEST(SheetFormats, SerialNumbersAndFormats) {
    // Serial 60 belongs to 29 February 1900, a day the spreadsheet calendar counts though it never
    // existed: 28 February is 59 and 1 March is 61.
    EXPECT_EQ(sheetSerial(1900, 3, 1), 61.0);
    EXPECT_EQ(sheetSerial(1900, 2, 28), 59.0);
    EXPECT_EQ(sheetSerial(1900, 1, 1), 1.0);
    // The fourth argument is seconds into the day: 43200 of 86400 gives the .5.
    EXPECT_EQ(sheetSerial(2024, 2, 29, 43200), 45351.5);
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 2, 4}), "0.00");
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 0, 6}), "#,##0");
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 1, 2}), "");
    // The same format 11 gives a date alone for the 'D' column in the next test; type 1 adds the
    // time.
    EXPECT_EQ(sheetNumberFormat({"A", 1, 20, 0, 11}), "mm/dd/yyyy hh:mm:ss");
}

TEST(XlsxWriter, CellsReadBackWithTheirTypesAndSheetsGoOn) {
    test::TempDir dir;
    const auto path = dir / "out.xlsx";
    XlsxWriter w;
    w.rowsPerSheet = 3;  // the names and two rows a sheet
    ASSERT_TRUE(
        w.open(path, {{"Name", 'C', 10, 0, 0}, {"Amount", 'N', 8, 2, 4}, {"When", 'D', 8, 0, 11}, {"Ok", 'L', 1, 0, 0}},
               dir.path()));
    for (int i = 0; i < 3; ++i) {
        // The name goes in as the single byte E9 and must read back as é.
        w.text(i == 0 ? "Caf\xE9" : "x");
        w.number(1.5 + i);
        if (i == 1) {
            // The null still takes the column's turn, so the logical lands under Ok; the reader
            // prints three cells for that row.
            w.blank();  // a null date
        } else {
            w.serial(sheetSerial(2024, 2, 29));
        }
        w.logical(i == 0);
        w.endRow();
    }
    ASSERT_TRUE(w.close());
    // The third record finds Sheet1 full, so Sheet2 opens with the names again.
    EXPECT_EQ(
        test::runConsumer("read_xlsx.py", "'" + path.string() + "'"),
        "Sheet1\n"
        "[('s', 'Name', 'General'), ('s', 'Amount', 'General'), ('s', 'When', 'General'), ('s', 'Ok', 'General')]\n"
        "[('s', 'Café', 'General'), ('n', 1.5, '0.00'), ('d', datetime.datetime(2024, 2, 29, 0, 0), "
        "'mm/dd/yyyy'), ('b', True, 'General')]\n"
        "[('s', 'x', 'General'), ('n', 2.5, '0.00'), ('b', False, 'General')]\n"
        "Sheet2\n"
        "[('s', 'Name', 'General'), ('s', 'Amount', 'General'), ('s', 'When', 'General'), ('s', 'Ok', 'General')]\n"
        "[('s', 'x', 'General'), ('n', 3.5, '0.00'), ('d', datetime.datetime(2024, 2, 29, 0, 0), "
        "'mm/dd/yyyy'), ('b', False, 'General')]\n");
}

// The days before 1 March 1900 as the readers of both workbook forms show
// them: one day late without the reader's 29 February 1900.
TEST(SheetFormats, EarlyDatesReadAsWrittenInBothForms) {
    test::TempDir dir;
    const std::vector<SheetColumn> columns{{"When", 'D', 8, 0, 11}};
    const std::pair<int, int> days[] = {{1, 1}, {2, 28}, {3, 1}};
    XlsxWriter x;
    Biff8Writer b;
    ASSERT_TRUE(x.open(dir / "out.xlsx", columns, dir.path()));
    ASSERT_TRUE(b.open(dir / "out.xls", columns, dir.path()));
    for (const auto& [month, day] : days) {
        x.serial(sheetSerial(1900, month, day));
        x.endRow();
        b.serial(sheetSerial(1900, month, day));
        b.endRow();
    }
    ASSERT_TRUE(x.close());
    ASSERT_TRUE(b.close());
    const std::string xlsx = test::runConsumer("read_xlsx.py", "'" + (dir / "out.xlsx").string() + "'");
    const std::string xls = test::runConsumer("read_xls.py", "'" + (dir / "out.xls").string() + "'");
    for (const auto& [month, day] : days) {
        // The closing comma ends the day number, so day 1 cannot match 10 to 19.
        const std::string read = "datetime.datetime(1900, " + std::to_string(month) + ", " + std::to_string(day) + ",";
        EXPECT_NE(xlsx.find(read), std::string::npos) << read << " in\n" << xlsx;
        char iso[32];
        std::snprintf(iso, sizeof iso, "'1900-%02d-%02dT00:00:00'", month, day);
        EXPECT_NE(xls.find(iso), std::string::npos) << iso << " in\n" << xls;
    }
}

}  // namespace
}  // namespace kz::exportw
