// kzdrun prints a report whose groups come in the order of totals counted
// before printing, to a PDF: poppler reads back each category's total in
// its header, largest first, and each product's share of it, as SQLite's
// GROUP BY over the same table gives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string(); }

std::string command(const std::string& cmd) { return test::commandOutput(cmd); }

// The same totals are obtained twice, once from the printed PDF and once from SQL on the source
// table. Both are brought to the same plain lines of text and compared as whole strings, so a
// wrong order fails as surely as a wrong figure.
TEST(PreprocessedTotalsPdf, GroupsByTheirTotalWithSharesEqualSqlite) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    TempDir dir;
    const std::filesystem::path fixture = sharedFixture("xbase/infused-dbf/dbase_31.dbf");
    // The definition names its table without a folder, so the copy sits beside it; the oracle
    // further down reads the fixture itself.
    std::filesystem::copy_file(fixture, dir / "dbase_31.dbf");
    // CatSum is the sort key, stands in the header above its records and divides each price in
    // Share, so its final value must be known before the first record prints.
    writeFile(dir / "report.spt",
              "[Report]\nMasterTable=dbase_31.dbf\n"
              "[GroupHeader1]\n"
              "TextField=\"Category\",F,0.3\n"
              "NumField=CATEGORYID,F,1.2\n"
              "CalcNum=CatSum,F,3.0,0,,,,0,1,UNITPRICE,1,E,F\n"
              "[Record]\n"
              "NumField=PRODUCTID,F,0.5\n"
              "NumField=UNITPRICE,F,3.0\n"
              "CalcNum=Share,F,5.0,0,,8,2,0,\"UNITPRICE / CatSum * 100\"\n"
              "[Sort]\nSortField1=CatSum\nSortOrder1=F\nGroupField1=CATEGORYID\n");
    ASSERT_EQ(std::system(("'" + program("kzsample") + "' '" + (dir / "report.spt").string() + "' '" +
                           (dir / "report.kzd").string() + "' > /dev/null")
                              .c_str()),
              0);
    const std::string pdf = (dir / "report.pdf").string();
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "report.kzd").string() +
                                    "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n");
    // XDG_RUNTIME_DIR points here in the command below, which keeps the run's files inside the
    // temporary folder.
    std::filesystem::create_directories(dir / "run");
    const int status = std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                    (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' " +
                                    program("kzdrun") + " keys.txt > log.txt 2>&1")
                                       .c_str());
    // A run that did not exit normally counts as -1, so it fails here too.
    ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << readFile(dir / "log.txt");

    // "Category c total" per header and "id price share" per record, as
    // the oracle prints them.
    const std::string oracle = sourceFile("tests/document/group_oracle.py").string();
    // Categories with equal totals fall back on their id, and records within one on their table
    // order, which makes the expected order unique.
    const std::string want =
        command("/usr/bin/python3 '" + oracle + "' '" + fixture.string() +
                "' \"WITH s AS (SELECT CATEGORYID c, sum(UNITPRICE) total FROM t GROUP BY c) "
                "SELECT printf('%d|%.2f|%d|%.2f|%.2f', c, total, PRODUCTID, UNITPRICE, UNITPRICE / total * 100) "
                "FROM t JOIN s ON c = CATEGORYID ORDER BY total DESC, c, recno\"");
    // Checked only after the run, so kzdrun's exit status is tested even where the oracle cannot
    // work.
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::string expected, last;
    std::istringstream rows(want);
    for (std::string row; std::getline(rows, row);) {
        std::istringstream r(row);
        std::string c, total, id, price, share;
        std::getline(r, c, '|');
        std::getline(r, total, '|');
        std::getline(r, id, '|');
        std::getline(r, price, '|');
        std::getline(r, share, '|');
        // Rows of a category are adjacent, so a changed id starts a new header. For example,
        // 2|50.00|7|20.00|40.00 after another category adds "Category 2 50.00", then "7 20.00
        // 40.00".
        if (c != last) expected += "Category " + c + " " + total + "\n";
        last = c;
        expected += id + " " + price + " " + share + "\n";
    }
    // The PDF's lines with their blanks closed up, thousands marks dropped.
    std::string got;
    // With -layout, pdftotext keeps texts at the same height on one line, so a record's columns
    // stay together.
    std::istringstream text(command("pdftotext -layout '" + pdf + "' -"));
    for (std::string line; std::getline(text, line);) {
        std::string words, word;
        std::istringstream w(line);
        while (w >> word) {
            // The oracle's %.2f writes no thousands marks: 1,234.50 must become 1234.50 to match.
            std::erase(word, ',');
            words += (words.empty() ? "" : " ") + word;
        }
        if (!words.empty()) got += words + "\n";
    }
    EXPECT_EQ(got, expected);
    // Keeps two short texts that happen to agree from passing.
    EXPECT_GT(got.size(), 1000u);
}

}  // namespace
}  // namespace kz::test
