// Worksheets of other spreadsheet programs: their texts in the shared-string
// table, read across its CONTINUE records (a string split between records
// goes on after a new option byte, which may change its width), and the
// same table written by our exporter, by gnumeric's ssconvert and by
// LibreOffice giving kzauto the same pivot table.
#include <gtest/gtest.h>

#include "drivers/writers/biff8_writer.h"
#include "pivot/shared_strings.h"
#include "pivot/worksheet_reader.h"
#include "tests/export_consumers/outside_program.h"
#include "tests/support/test_support.h"

namespace kz::pivot {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case supplies record bodies without their record headers. The first body starts with two
// four-byte counts, low byte first; each string then has a two-byte character count, an option
// byte and its characters. Later bodies stand for CONTINUE records.
TEST(SharedStrings, StringsRunOnAcrossContinueRecords) {
    struct Case {
        const char* what;
        // In the second case the string claims four characters. 'A' and 'B' are narrow in the
        // first record; the next opens with option byte 1, so 'C', 0 and 0x41, 0x01 are read as
        // two-byte characters, giving "ABCŁ". In the fourth, option 0x0C announces one four-byte
        // formatting run and two phonetic bytes. The run is split after two bytes, and its rest
        // follows at once, with no option byte, before the string "y".
        std::vector<Bytes> records;
        // Because an empty list means refusal, a table that holds no strings can't be expressed as
        // a successful case.
        std::vector<std::string> strings;  // empty: refused
    } cases[] = {
        {"one record, narrow and wide", {{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 'h', 'i', 1, 0, 1, 0xFC, 0}}, {"hi", "ü"}},
        {"characters go on wide after the option byte",
         {{1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 'A', 'B'}, {1, 'C', 0, 0x41, 0x01}},
         {"ABCŁ"}},
        {"the header ends a record: the next starts with the option byte",
         {{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, {0, 'o', 'k'}},
         {"ok"}},
        {"formatting runs and phonetic block go on without one",
         {{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x0C, 1, 0, 2, 0, 0, 0, 'x', 0, 0}, {0, 0, 9, 9, 1, 0, 0, 'y'}},
         {"x", "y"}},
        {"a string past the last record", {{1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 'a'}}, {}},
        {"a count past the strings", {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 'a'}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordBytes> records;
        // Taking b by reference makes the pointers lead into cases, which outlives the call; a
        // copy would be gone after each turn.
        for (const Bytes& b : c.records) records.push_back({b.data(), b.size()});
        std::string error;
        auto strings = readSharedStrings(records, &error);
        if (c.strings.empty()) {
            EXPECT_FALSE(strings);
            EXPECT_FALSE(error.empty());
        } else {
            // The check must be fatal, because the next line dereferences the result.
            ASSERT_TRUE(strings) << error;
            EXPECT_EQ(*strings, c.strings);
        }
    }
}

// The script's whole output is returned as one string, so two workbooks can be compared with a
// single equality test. The path is put in single quotes for the shell and must not contain one.
std::string cellsOf(const std::filesystem::path& workbook) {
    return test::commandOutput("/usr/bin/python3 '" + test::sourceFile("tests/exportlib/data/pivot_cells.py").string() +
                               "' '" + workbook.string() + "' 8");
}

// Both converters start from our own file, so the three workbooks hold the same data and differ in
// how each writer lays it out.
TEST(SharedStrings, TheSameTableFromThreeWritersGivesTheSamePivot) {
    KZ_REQUIRE_PROGRAM("ssconvert", "gnumeric");
    KZ_REQUIRE_PROGRAM("soffice", "libreoffice-calc-nogui");
    test::TempDir dir;
    // CITY by MONTH summing AMOUNT; NOTE, a long text a row, makes the
    // shared-string table run over several CONTINUE records.
    exportw::Biff8Writer w;
    ASSERT_TRUE(
        w.open(dir / "ours.xls",
               {{"CITY", 'C', 10, 0, 0}, {"MONTH", 'N', 2, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}, {"NOTE", 'C', 60, 0, 0}},
               dir.path()));
    // The writer is given ü as the single byte 0xFC; the reader must return it as UTF-8, C3 BC.
    const char* cities[] = {"Oslo", "Rome", "Z\xFCrich", "Lima"};
    // The cycles of four cities and three months share no factor, so 600 rows give each of the
    // twelve pairs 50 times. Row i = 1 is Rome in month 2.
    for (int i = 0; i < 600; ++i) {
        w.text(cities[i % 4]);
        w.number(1 + i % 3);
        // Quarters are exact in binary, so the sums carry no rounding that could differ between
        // the files.
        w.number(0.25 * i);
        // The number makes every note distinct, so none can be shared. Together they take about
        // 37,000 bytes, against the BIFF8 limit of 8224 for one record's data.
        w.text("note number " + std::to_string(i) + " of the table read back by the pivot program");
        w.endRow();
    }
    ASSERT_TRUE(w.close());
    const auto gnumeric = test::runProgram("ssconvert -T Gnumeric_Excel:excel_biff8 '" + (dir / "ours.xls").string() +
                                               "' '" + (dir / "gnumeric.xls").string() + "'",
                                           240);
    ASSERT_EQ(gnumeric.status, 0) << gnumeric.output;
    // The converted file keeps the name ours.xls, so it needs a folder of its own to leave the
    // source intact.
    std::filesystem::create_directories(dir / "calc");
    // A private profile keeps the run apart from the user's settings and from an office program
    // already open.
    const auto calc = test::runProgram("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                           " --headless --norestore --nolockcheck --convert-to 'xls:MS Excel 97'"
                                           " --outdir '" +
                                           (dir / "calc").string() + "' '" + (dir / "ours.xls").string() + "'",
                                       480);
    ASSERT_EQ(calc.status, 0) << calc.output;

    std::string first;
    // Our own file comes first, so its pivot is the one the other two are measured against.
    for (const std::filesystem::path& data : {dir / "ours.xls", dir / "gnumeric.xls", dir / "calc" / "ours.xls"}) {
        SCOPED_TRACE(data.string());
        std::string error;
        auto rows = readWorksheetRows(data, &error);
        ASSERT_TRUE(rows) << error;
        ASSERT_EQ(rows->size(), 601u);
        EXPECT_EQ((*rows)[3][0].text, "Z\xC3\xBCrich");
        // The last note lies behind every record boundary in the notes, so a slip at an earlier
        // one would show here. The row count checked above makes the index valid.
        EXPECT_EQ((*rows)[600][3].text, "note number 599 of the table read back by the pivot program");
        // kzauto takes the whole line as one argument; it deletes the data
        // file, so a copy goes.
        const std::filesystem::path copy = dir / "data.xls", out = dir / "pivot.xlsx";
        std::filesystem::copy_file(data, copy, std::filesystem::copy_options::overwrite_existing);
        // Without this, a run that wrote nothing could pass on the workbook left by the previous
        // turn.
        std::filesystem::remove(out);
        // The line asks for one row, one column and one value field, summed, saved under the given
        // name. Blanks separate its parts, so neither path may contain one.
        const auto run =
            test::runProgram("QT_QPA_PLATFORM=offscreen '" + (test::buildFolder() / "bin" / "kzauto").string() + "' '" +
                                 copy.string() + " 1 1 1 0 0 0 0 Detail Su N " + out.string() + " '",
                             120);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string cells = cellsOf(out);
        // Equality alone would also hold for three equally empty results, so one known group must
        // be present.
        EXPECT_NE(cells.find("Rome|2|"), std::string::npos) << cells;
        if (first.empty())
            first = cells;
        else
            EXPECT_EQ(cells, first);
    }
}

}  // namespace
}  // namespace kz::pivot
