// The .xlsx writer's workbooks as openpyxl reads them: cell types, number
// formats, dates as serial numbers, and the rows that go on in a new sheet.
#include <gtest/gtest.h>

#include "drivers/writers/sheet_formats.h"
#include "drivers/writers/xlsx_writer.h"
#include "tests/drivers/consumer.h"
#include "tests/support/test_support.h"

namespace kz::exportw {
namespace {

TEST(SheetFormats, SerialNumbersAndFormats) {
    EXPECT_EQ(sheetSerial(1900, 3, 1), 61.0);
    EXPECT_EQ(sheetSerial(2024, 2, 29, 43200), 45351.5);
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 2, 4}), "0.00");
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 0, 6}), "#,##0");
    EXPECT_EQ(sheetNumberFormat({"A", 'N', 8, 1, 2}), "");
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
        w.text(i == 0 ? "Caf\xE9" : "x");
        w.number(1.5 + i);
        if (i == 1) {
            w.blank();  // a null date
        } else {
            w.serial(sheetSerial(2024, 2, 29));
        }
        w.logical(i == 0);
        w.endRow();
    }
    ASSERT_TRUE(w.close());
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

}  // namespace
}  // namespace kz::exportw
