// Items of a set run by batchstart /RUN through the real viewer: an item
// whose Errors box is ticked fails without a box waiting for nobody, its
// cause in the log; long filters reach the viewer whole; an item printed
// to the PDF printer keeps its output file; a consolidated output gets the
// mode any output gets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "launcher/set_file.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::readFile;

struct UnattendedItems : ::testing::Test {
    kz::test::TempDir dir;
    std::string setPath;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kz::test::copySampleOrdersReport(dir.path()));
        kz::test::useOwnUserFolders(dir.path());
        setPath = (dir / "Nightly.set").string();
    }
    launcher::ReportItem item(const std::string& description) const {
        launcher::ReportItem i;
        i.ReportType = launcher::kTypeXbase;
        i.RI_REPORT = (dir / "orders.kzd").string();
        i.Description = description;
        i.RI_QUERY = 'S';
        i.RI_SCOPE = 'S';
        return i;
    }
    void save(const std::vector<launcher::ReportItem>& items) {
        launcher::ReportSet set;
        set.Items = items;
        ASSERT_TRUE(launcher::saveSetFile(set, setPath));
    }
    // batchstart <set> /RUN under the offscreen platform, where a box
    // waits for ever: the exit status, or -1 when it was stopped after a
    // minute or did not end by itself.
    int runUnattended() {
        const std::string bin = (kz::test::buildFolder() / "bin" / "batchstart").string();
        const std::string command = "HOME='" + dir.path().string() +
                                    "' QT_QPA_PLATFORM=offscreen timeout -s KILL 60 '" + bin + "' '" + setPath +
                                    "' /RUN 2> '" + (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
    }
    std::string log() const { return readFile(dir / "Nightly.log"); }
};

TEST_F(UnattendedItems, AFailingItemWithItsErrorsBoxTickedEndsAndLogsTheCause) {
    launcher::ReportItem i = item("Orders of a field that is not there");
    i.RI_DISPERR = true;
    i.RI_QUERY = 'O';
    i.RI_FILTER = "NOSUCHFIELD = 1";
    i.RI_PRINTER = 'C';
    i.RI_OUTFILE = (dir / "orders.csv").string();
    save({i});
    ASSERT_EQ(runUnattended(), 1) << readFile(dir / "err.txt");
    EXPECT_NE(log().find("\r\n!! "), std::string::npos) << log();
    EXPECT_NE(log().find("NOSUCHFIELD"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.csv"));
}

// A filter of the length asked for, as long filters are: "QTY >= 10" or-ed
// with itself, blanks making up the rest. It selects the six orders of ten
// or more.
std::string filterOfLength(std::size_t length) {
    std::string f = "QTY >= 10";
    while (f.size() + 15 <= length) f += " .OR. QTY >= 10";
    f.insert(3, length - f.size(), ' ');
    return f;
}

TEST_F(UnattendedItems, FiltersAsLongAsTheQueryDialogTakesReachTheViewerWhole) {
    std::vector<launcher::ReportItem> items;
    for (const std::size_t length : {1000u, 1500u, 1999u}) {
        launcher::ReportItem i = item("Filter of " + std::to_string(length));
        i.RI_QUERY = 'O';
        i.RI_FILTER = filterOfLength(length);
        ASSERT_EQ(i.RI_FILTER.size(), length);
        i.RI_PRINTER = 'C';
        i.RI_OUTFILE = (dir / ("orders-" + std::to_string(length) + ".csv")).string();
        items.push_back(i);
    }
    save(items);
    ASSERT_EQ(runUnattended(), 0) << readFile(dir / "err.txt") << log();
    for (const std::size_t length : {1000u, 1500u, 1999u}) {
        const std::string csv = readFile(dir / ("orders-" + std::to_string(length) + ".csv"));
        std::size_t rows = 0;
        for (const char c : csv) rows += c == '\n';
        EXPECT_EQ(rows, 7u) << length << ":\n" << csv;  // the names, then the six orders
        EXPECT_EQ(csv.find("Greenfield Farms"), std::string::npos) << length;
    }
}

TEST_F(UnattendedItems, AnItemPrintedToThePdfPrinterWritesItsFile) {
    launcher::ReportItem i = item("Orders to the PDF printer");
    i.RI_PRINTER = 'P';
    i.Printer = "K&Z PDF Export";
    i.RI_OUTFILE = (dir / "orders.pdf").string();
    save({i});
    ASSERT_EQ(runUnattended(), 0) << readFile(dir / "err.txt") << log();
    EXPECT_EQ(readFile(dir / "orders.pdf").substr(0, 5), "%PDF-");
}

TEST_F(UnattendedItems, AConsolidatedOutputGetsTheModeOfAnyOutput) {
    launcher::ReportItem plain = item("Orders to a table");
    plain.RI_PRINTER = 'X';
    plain.RI_OUTFILE = (dir / "plain.dbf").string();
    launcher::ReportItem consolidated = item("Orders consolidated");
    consolidated.RI_PRINTER = '+';
    consolidated.RI_OUTFILE = (dir / "all.dbf").string();
    save({plain, consolidated});
    ASSERT_EQ(runUnattended(), 0) << readFile(dir / "err.txt") << log();
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((dir / "plain.dbf").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir / "all.dbf").c_str(), &b), 0);
    EXPECT_EQ(b.st_mode & 07777, a.st_mode & 07777);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(b.st_mode & 07777, 0666 & ~mask);
}

}  // namespace
}  // namespace kz::batchstart
