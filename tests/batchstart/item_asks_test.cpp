// Runs print what their items ask, through the real libraries and viewers:
// an Xbase item combining its filter with the report's own query (made in
// the designer's Query dialog), and SQL items whose Data Source override
// decides which rows print, one naming a data source that does not exist.
// The set is saved, opened again in the launcher's window and run there,
// then run unattended with /RUN; the printed records and the log agree.
#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/set_file.h"
#include "model/query_code.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "services/calendar.h"
#include "tests/batchstart/launcher_program.h"
#include "tests/runapi/query_report.h"
#include "tests/support/csv_rows.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::readFile;
using Names = std::vector<std::string>;

// The first cells of the CSV rows that name one of the sample's customers
// or cities, in order.
Names printed(const std::filesystem::path& csv, const Names& known) {
    // A file that was not written gives an empty list, so comparing it with expected names fails
    // as an ordinary mismatch.
    Names out;
    if (!std::filesystem::exists(csv)) return out;
    for (const std::string& row : kz::test::csvRows(readFile(csv))) {
        // A row without a comma is compared whole, since find then returns npos and substr takes
        // everything. Column names and other rows whose first cell is not a known name drop out
        // below, while repeated names stay in.
        const std::string first = row.substr(0, row.find(','));
        if (std::find(known.begin(), known.end(), first) != known.end()) out.push_back(first);
    }
    return out;
}

// A customer left out of this list would be dropped by printed without a word, so it has to cover
// all the names the reports can print.
const Names kCustomers = {"Greenfield Farms", "Lakeside Books",    "Ashby Garden Centre", "Northwind Tools",
                          "Kettering Motors", "Riverside Print",   "Blue Ridge Bakery",   "Copper Kettle Cafe",
                          "Old Mill Crafts",  "Harbor Supply Co.", "Summit Outfitters",   "Portside Marine"};

// Builds one set of five items that differ in how they select rows. The same expectations are
// checked after the run in the window and again after the unattended run.
struct ItemAsks : ::testing::Test {
    kz::test::TempDir dir;
    std::string setPath;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kz::test::copySampleOrdersReport(dir.path()));
        kz::test::useOwnUserFolders(dir.path());
        // The report's own query: orders of 1 February to 10 March 2026.
        ASSERT_NO_FATAL_FAILURE(
            kz::test::saveWithQuery(dir / "orders.kzd", [](QueryCodeWriter& w, const kz::test::FieldNumber& n) {
                // Both ends of the range count: the log later shows it as ORDERED >= {02/01/2026}
                // .AND. ORDERED <= {03/10/2026}.
                w.field(n("ORDERED"));
                w.op(7);
                w.date(dayFromYmd(2026, 2, 1));
                w.date(dayFromYmd(2026, 3, 10));
                w.end();
            }));
        // Two SQLite data sources: the sample's rows, and only Marlow's.
        const std::filesystem::path sql = dir / "sample-sql";
        // The script has to leave orders.sqlite and odbc.ini in the folder, as the next steps copy
        // the one and extend the other.
        ASSERT_EQ(std::system(("'" + (kz::test::sourceFolder() / "scripts" / "sample-sql").string() + "' '" +
                               sql.string() + "' > /dev/null")
                                  .c_str()),
                  0);
        std::filesystem::copy_file(sql / "orders.sqlite", sql / "marlow.sqlite");
        // The SQL passes through C++, the shell and Python, hence the layers of escapes. Python's
        // sqlite3 opens a transaction for the DELETE, so without the commit the rows would still
        // be there.
        ASSERT_EQ(std::system(("python3 -c \"import sqlite3; d = sqlite3.connect('" + (sql / "marlow.sqlite").string() +
                               "'); d.execute(\\\"DELETE FROM orders WHERE CITY <> 'Marlow'\\\"); d.commit()\"")
                                  .c_str()),
                  0);
        // Only KzMarlow gets a section here. The last item depends on KzNowhere having none.
        kz::test::writeFile(sql / "odbc.ini", readFile(sql / "odbc.ini") + "[KzMarlow]\nDriver=SQLite3\nDatabase=" +
                                                  (sql / "marlow.sqlite").string() + "\n");
        // ODBCSYSINI names a folder and ODBCINI a file. Set in this process, they serve the run in
        // the window and are inherited by the batchstart started later.
        setenv("ODBCSYSINI", sql.c_str(), 1);
        setenv("ODBCINI", (sql / "odbc.ini").c_str(), 1);
        std::filesystem::copy_file(kz::test::sourceFolder() / "samples" / "orders-sql.spt", dir / "orders-sql.spt");
        ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleReport(dir / "orders-sql.spt", dir / "orders.kqd"));

        launcher::ReportSet set;
        launcher::ReportItem query;
        query.ReportType = launcher::kTypeXbase;
        query.RI_REPORT = (dir / "orders.kzd").string();
        query.Description = "Query and filter";
        query.RI_PRINTER = 'C';
        query.RI_OUTFILE = (dir / "combined.csv").string();
        // As the log shows, 'C' joins the item's filter and the report's query with .AND., 'S'
        // uses the report's query alone and 'O' the item's filter alone.
        query.RI_QUERY = 'C';
        query.RI_FILTER = "QTY >= 10";
        query.RI_SCOPE = 'S';
        launcher::ReportItem saved = query;
        saved.Description = "Saved query alone";
        saved.RI_QUERY = 'S';
        saved.RI_FILTER.clear();
        saved.RI_OUTFILE = (dir / "saved.csv").string();
        launcher::ReportItem own = query;
        own.Description = "Item's filter";
        own.RI_QUERY = 'O';
        own.RI_OUTFILE = (dir / "own.csv").string();
        launcher::ReportItem marlow;
        marlow.ReportType = launcher::kTypeSql;
        marlow.RI_REPORT = (dir / "orders.kqd").string();
        marlow.Description = "Marlow's data source";
        marlow.DataSource = "KzMarlow";
        marlow.RI_PRINTER = 'C';
        marlow.RI_OUTFILE = (dir / "marlow.csv").string();
        marlow.RI_QUERY = 'S';
        // A copy of the working SQL item with another data source, so the name is the only cause
        // it has to fail.
        launcher::ReportItem missing = marlow;
        missing.Description = "No such data source";
        missing.DataSource = "KzNowhere";
        missing.RI_OUTFILE = (dir / "nowhere.csv").string();
        // The failing item goes last, because the log check wants the first failure mark to come
        // after this item's line.
        set.Items = {query, saved, own, marlow, missing};
        // The log is read back as Asks.log in the same folder, so the two names must change
        // together.
        setPath = (dir / "Asks.set").string();
        ASSERT_TRUE(launcher::saveSetFile(set, setPath));
    }
    // GoogleTest calls this even when SetUp stops at a failed assertion, so the variables do not
    // reach later tests in the process.
    void TearDown() override {
        unsetenv("ODBCSYSINI");
        unsetenv("ODBCINI");
    }

    void expectWhatTheItemsAsk() {
        EXPECT_EQ(printed(dir / "saved.csv", kCustomers),
                  (Names{"Lakeside Books", "Ashby Garden Centre", "Blue Ridge Bakery", "Copper Kettle Cafe",
                         "Summit Outfitters"}));
        EXPECT_EQ(printed(dir / "own.csv", kCustomers),
                  (Names{"Lakeside Books", "Northwind Tools", "Riverside Print", "Copper Kettle Cafe",
                         "Old Mill Crafts", "Harbor Supply Co."}));
        // The combined item prints what the two lists above share: of the five orders in the date
        // range and the six of ten or more, only these two are in both.
        EXPECT_EQ(printed(dir / "combined.csv", kCustomers), (Names{"Lakeside Books", "Copper Kettle Cafe"}));
        EXPECT_EQ(printed(dir / "marlow.csv", kCustomers),
                  (Names{"Blue Ridge Bakery", "Copper Kettle Cafe", "Old Mill Crafts"}));
        EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.csv"));
        const std::string log = readFile(dir / "Asks.log");
        // Each side of the .AND. has parentheses of its own, so an .OR. within one could not take
        // in the other. The report's query brings its own pair, which makes two around it.
        EXPECT_NE(log.find("Query and filter // Lo= // Hi= // Q=(QTY >= 10) .AND. ((ORDERED >= {02/01/2026} .AND. "
                           "ORDERED <= {03/10/2026})) // Parameters: "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Saved query alone // Lo= // Hi= // Q=(ORDERED >= {02/01/2026} .AND. ORDERED <= "
                           "{03/10/2026}) // Parameters: "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Item's filter // Lo= // Hi= // Q=QTY >= 10 // Parameters: "), std::string::npos) << log;
        const std::size_t marlowLine = log.find("Marlow's data source // Data Source=KzMarlow // Q=");
        EXPECT_NE(marlowLine, std::string::npos) << log;
        const std::size_t missingLine = log.find("No such data source // Data Source=KzNowhere // Q=");
        ASSERT_NE(missingLine, std::string::npos) << log;
        // Only the missing data source failed, and its failure names it.
        const std::size_t failure = log.find("\r\n!! ");
        ASSERT_NE(failure, std::string::npos) << log;
        // Had an earlier item failed, its mark would be found first and stand before this line.
        EXPECT_GT(failure, missingLine) << log;
        EXPECT_NE(log.find("KzNowhere", failure), std::string::npos) << log;
        // The search starts one past the first mark so as not to find it again; finding nothing
        // proves there was a single failure.
        EXPECT_EQ(log.find("\r\n!! ", failure + 1), std::string::npos) << log;
    }
};

TEST_F(ItemAsks, FromTheWindowAndUnattended) {
    // The handlers hold this by reference, so they can be installed before the window exists and
    // still find it once it is set.
    QWidget* owner = nullptr;
    ui::installMessageHandler([&owner] { return owner; }, [] { return std::string(launcher::kLauncherTitle); });
    ui::QtFileDialogs files([&owner] { return owner; });
    setFileDialogs(&files);
    ui::TestHook hook;
    {
        test::LauncherProgram l(dir.path(), false);
        owner = &l.window;
        // The answer is given first, because trigger works through the file dialog before it
        // returns.
        hook.answerFile(setPath);
        l.trigger("mnuFileOpen");
        ASSERT_EQ(l.session.set.ItemCount(), 5);
        // The report's query reads as a filter: showing its items raises
        // no box of errors.
        for (int i = 0; i < 3; ++i) l.session.selectItem(i);
        // The loop ended on the item that uses only its own filter, yet the report's query is
        // still read for it.
        EXPECT_EQ(l.session.savedSettings.Filter, "(ORDERED >= {02/01/2026} .AND. ORDERED <= {03/10/2026})");
        // This has to come before the run, whose question about the log is a message too.
        for (const auto& w : hook.shown()) EXPECT_NE(w.kind, ui::ShownWindow::Message) << "a message: " << w.text;
        hook.answerMessage(kz::kIdNo);  // "View log file?"
        l.trigger("mnuReportsRunSet");
        expectWhatTheItemsAsk();
        l.session.end();
    }
    setFileDialogs(nullptr);

    // With the first run's files gone, the second cannot pass on what the first left behind.
    for (const char* out : {"combined.csv", "saved.csv", "own.csv", "marlow.csv", "Asks.log"})
        std::filesystem::remove(dir / out);
    const std::string bin = (kz::test::buildFolder() / "bin" / "batchstart").string();
    const int status = std::system(("HOME='" + dir.path().string() + "' '" + bin + "' '" + setPath + "' /RUN 2> '" +
                                    (dir / "err.txt").string() + "'")
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // One failed item makes the whole run end with 1, though the other four still print, as the
    // next check confirms.
    EXPECT_EQ(WEXITSTATUS(status), 1) << readFile(dir / "err.txt");
    expectWhatTheItemsAsk();
}

}  // namespace
}  // namespace kz::batchstart
