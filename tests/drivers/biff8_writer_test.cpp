// The BIFF8 workbook as olefile and xlrd read it: cell types, number and
// date formats, a workbook stream large enough to need more than the
// header's allocation table entries, and sheets that go on past their rows.
#include <gtest/gtest.h>

#include "drivers/writers/biff8_writer.h"
#include "drivers/writers/sheet_formats.h"
#include "tests/drivers/consumer.h"
#include "tests/support/test_support.h"

namespace kz::exportw {
namespace {

std::vector<SheetColumn> columns() {
    return {{"Name", 'C', 10, 0, 0}, {"Amount", 'N', 8, 2, 4}, {"When", 'D', 8, 0, 11}, {"Ok", 'L', 1, 0, 0}};
}

TEST(Biff8Writer, CellsReadBackWithTheirTypesAndFormats) {
    test::TempDir dir;
    const auto path = dir / "out.xls";
    Biff8Writer w;
    w.rowsPerSheet = 3;
    ASSERT_TRUE(w.open(path, columns(), dir.path()));
    for (int i = 0; i < 3; ++i) {
        w.text(i == 0 ? "Caf\xE9 \x80" : "x");  // a euro sign needs the wide form
        w.number(1.5 + i);
        if (i == 1)
            w.blank();
        else
            w.serial(sheetSerial(2024, 2, 29, 3600));
        w.logical(i == 0);
        w.endRow();
    }
    ASSERT_TRUE(w.close());
    EXPECT_EQ(test::runConsumer("read_xls.py", "'" + path.string() + "'"),
              "streams [['Workbook']]\n"
              "Sheet1 3 4\n"
              "[(1, 'Name', 'General'), (1, 'Amount', 'General'), (1, 'When', 'General'), (1, 'Ok', 'General')]\n"
              "[(1, 'Café €', 'General'), (2, 1.5, '0.00'), (3, '2024-02-29T01:00:00', 'mm/dd/yyyy'), "
              "(4, 1, 'General')]\n"
              "[(1, 'x', 'General'), (2, 2.5, '0.00'), (4, 0, 'General')]\n"
              "Sheet2 2 4\n"
              "[(1, 'Name', 'General'), (1, 'Amount', 'General'), (1, 'When', 'General'), (1, 'Ok', 'General')]\n"
              "[(1, 'x', 'General'), (2, 3.5, '0.00'), (3, '2024-02-29T01:00:00', 'mm/dd/yyyy'), (4, 0, 'General')]\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "out.xls") << "a work file was left";
}

TEST(Biff8Writer, LargeWorkbookNeedsTheExtendedAllocationTable) {
    // About 16 MB of cells: more than 109 allocation table sectors.
    test::TempDir dir;
    const auto path = dir / "big.xls";
    Biff8Writer w;
    ASSERT_TRUE(w.open(path, columns(), dir.path()));
    for (int i = 0; i < 120000; ++i) {
        w.text("row text of some length");
        w.number(i);
        w.serial(45000 + i % 1000);
        w.logical(i % 2 == 0);
        w.endRow();
    }
    ASSERT_TRUE(w.close());
    const std::string out = test::runConsumer("read_xls.py", "'" + path.string() + "'");
    EXPECT_NE(out.find("Sheet1 65536 4\n"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("Sheet2 54466 4\n"), std::string::npos) << out.substr(0, 400);
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128 * 512);
}

}  // namespace
}  // namespace kz::exportw
