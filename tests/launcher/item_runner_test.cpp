// Running one item: the item's overrides turned into the run-time API
// calls, in order, its log line, its failures and the consolidation of its
// output.
#include <gtest/gtest.h>

#include "launcher/item_runner.h"
#include "tests/launcher/recording_api.h"
#include "tests/support/test_support.h"

namespace kz::launcher {
namespace {

using test::RecordingApi;

// Each library gets its own recorder, so a test can tell which one an item went to as well as what
// was called. The runner is built from the two recorders and the clock, so it must stay declared
// after them.
struct ItemRun : ::testing::Test {
    RecordingApi xbase, sql;
    test::ScriptedClock clock;
    ItemRunner runner{xbase, sql, clock};
    // One pair of times serves one run, its start and its end. A test that loops over runs sets
    // clock.next back to 0 to use the pair again.
    void SetUp() override {
        // Start 14 March 2003 6:30:05 pm, end 6:42:10 pm.
        clock.times = {{2003, 3, 14, 18, 30, 5}, {2003, 3, 14, 18, 42, 10}};
    }
};

// An item with nearly every override set, returned by value so that a test can alter its own copy.
// The blanks around the description, the low scope and the filter are deliberate: the expected
// calls and log line show them trimmed.
ReportItem xbaseItem() {
    ReportItem it;
    it.ReportType = kTypeXbase;
    it.RI_REPORT = "Monthly Sales";
    it.RI_LIBRARY = "/reports/sales.qv5";
    it.Description = " Monthly sales ";
    it.RI_PRINTER = 'C';
    it.RI_OUTFILE = "/out/sales.csv";
    it.Printer = "Office";
    it.RI_BEGPAGE = 2;
    it.RI_ENDPAGE = -1;
    it.RI_COPIES = 3;
    it.RI_SCOPE = 'O';
    it.RI_LOSCOPE = " A ";
    it.RI_HISCOPE = "M";
    it.RI_FILTER = " AMOUNT > 5 ";
    it.RI_QUERY = 'O';
    it.RI_DISPERR = true;
    it.RI_MASTER = "/data/orders2.dbf";
    it.MasterIndex = "/data/city.ndx";
    it.MasterIndexType = 'C';
    it.MasterIndexTag = "CITY";
    it.Relations[0] = {"CUST", "/data/cust.dbf", "/data/cust.ndx", "ID"};
    it.Relations[1] = {"NOTES", "/data/notes.dbf", "", ""};
    it.Relations[3] = {"SKIPPED", "x.dbf", "", ""};
    it.Parameters[0] = {"Region", "West"};
    it.Parameters[1] = {"Year", "2003"};
    return it;
}

// The whole call list is compared, so an extra, missing or reordered call fails the test. The 7 in
// the last two calls is the chosen report's handle: the report that is run is also the one that is
// ended.
TEST_F(ItemRun, AnXbaseItemsOverridesBecomeTheCallsInOrder) {
    ReportItem it = xbaseItem();
    const ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_FALSE(r.failed) << r.errorText;
    const std::vector<std::string> want = {
        "chooseReport(/reports/sales.qv5|Monthly Sales||||255)",
        "setDisplayStatus(1)",
        "getFilter()",
        "setFilterUsage(O)",
        "setFilter(AMOUNT > 5)",  // put into its buffer trimmed
        "setMasterTableName(/data/orders2.dbf)",
        "setMasterIndexInfo(/data/city.ndx|C|CITY)",
        "setRelationInfo(/data/cust.dbf|/data/cust.ndx|ID|CUST|1)",
        "setRelationInfo(/data/notes.dbf|||NOTES|2)",  // the third is empty: the fourth is not handed over
        "setScopeUsage(O)",
        "setLowScope(A)",
        "setHighScope(M)",
        "setUserParam(Region=West)",
        "setUserParam(Year=2003)",
        "setBeginPage(2)",
        "setEndPage(-1)",
        "setOutputDest(C)",
        "setPrinter(Office)",
        "setCopies(3)",
        "setOutputFile(/out/sales.csv)",
        "setDisplayErrors(1)",
        "execRuntime(7)",
        "endReport(7)",
    };
    EXPECT_EQ(xbase.calls, want);
    EXPECT_TRUE(sql.calls.empty());
    // The duration comes from the full times, 18:42:10 less 18:30:05 giving 0:12:05, while the
    // clock times are shown without their seconds.
    EXPECT_EQ(r.LogLine,
              "3/14/03 06:30 pm-06:42 pm (0:12:05) Monthly sales // Lo=A // Hi=M // Q=AMOUNT > 5 // Parameters: "
              "Region=West, Year=2003 //Output: C /out/sales.csv");
    // The handle is back to 0 once the report has been ended.
    EXPECT_EQ(runner.ChosenReport, 0);
}

// With usage C the item's filter is joined to the saved query and sent as one text, after which
// the usage becomes O. The parentheses matter because .AND. binds tighter than .OR.: without them
// a row with CITY = "Bly" would pass whatever its AMOUNT. An empty saved query adds neither
// parentheses nor .AND. With S, E and ? the item's own filter is not sent, though it is set.
TEST_F(ItemRun, FilterUsagesAreHandedOverAndLogged) {
    const struct {
        char usage;
        const char* saved;
        std::vector<std::string> filterCalls;
        const char* logged;
    } cases[] = {
        {'C',
         "CITY = \"Ashby\" .OR. CITY = \"Bly\"",
         {"setFilterUsage(C)", "setFilter((AMOUNT > 5) .AND. (CITY = \"Ashby\" .OR. CITY = \"Bly\"))",
          "setFilterUsage(O)"},
         "(AMOUNT > 5) .AND. (CITY = \"Ashby\" .OR. CITY = \"Bly\")"},
        {'C', "", {"setFilterUsage(C)", "setFilter(AMOUNT > 5)", "setFilterUsage(O)"}, "AMOUNT > 5"},
        {'S', "CITY = \"Ashby\"", {"setFilterUsage(S)"}, "CITY = \"Ashby\""},
        {'E', "CITY = \"Ashby\"", {"setFilterUsage(E)"}, ""},
        {'?', "", {"setFilterUsage(?)"}, "Built at runtime"},
    };
    for (const auto& c : cases) {
        sql.calls.clear();
        sql.savedFilter = c.saved;
        ReportItem it;
        it.ReportType = kTypeSql;
        it.RI_REPORT = "r.kqd";
        it.RI_FILTER = " AMOUNT > 5 ";
        it.RI_QUERY = c.usage;
        it.RI_PRINTER = 'P';
        clock.next = 0;
        const ItemRunResult r = runner.RunReportItem(it, false);
        std::vector<std::string> got;
        // A match at position 0 takes in both setFilter and setFilterUsage but leaves out
        // getFilter.
        for (const auto& call : sql.calls)
            if (call.rfind("setFilter", 0) == 0) got.push_back(call);
        EXPECT_EQ(got, c.filterCalls) << c.usage;
        // The text that follows the query is part of the search, so the empty query expected for E
        // really has to be empty and not merely the start of a longer one.
        EXPECT_NE(r.LogLine.find(std::string(" // Q=") + c.logged + " // Parameters: "), std::string::npos)
            << r.LogLine;
    }
}

// Running with the item's filter alone would report more rows than the combined query allows, so
// the run is given up instead. The report was already chosen by then and still has to be ended.
TEST_F(ItemRun, ACombinedQueryWithoutTheSavedQueryAsFilterFailsAndDoesNotRun) {
    xbase.savedFilterError =
        "The report's query cannot be written as a filter: condition 1 compares with a partial date";
    ReportItem it = xbaseItem();
    it.RI_QUERY = 'C';
    const ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorText, "Report could not complete: " + xbase.savedFilterError);
    EXPECT_TRUE(xbase.callsNamed("execRuntime").empty());
    EXPECT_TRUE(xbase.callsNamed("setFilter").empty());
    EXPECT_EQ(xbase.callsNamed("endReport"), std::vector<std::string>{"endReport(7)"});
    EXPECT_NE(r.LogLine.find(" // Q=AMOUNT > 5 // "), std::string::npos) << r.LogLine;

    // A combined text too long for the library's buffer is not cut.
    xbase.calls.clear();
    xbase.savedFilterError.clear();
    // The saved query alone is 2009 characters (8 + 2000 + 1), and joined to the item's filter it
    // comes to 2030, over the limit of 1999. The saved error is cleared first so that only the
    // length can cause the failure.
    xbase.savedFilter = "CITY = \"" + std::string(2000, 'x') + "\"";
    const ItemRunResult longer = runner.RunReportItem(it, false);
    EXPECT_TRUE(longer.failed);
    EXPECT_TRUE(xbase.callsNamed("execRuntime").empty());
}

// A join keeps its alias first and its table second, but the call takes the table first, then the
// alias, then the slot counted from 1. The scope usage is set here to show that it is dropped for
// an SQL item.
TEST_F(ItemRun, AnSqlItemHandsOverJoinsAndNoScope) {
    ReportItem it;
    it.ReportType = kTypeSql;
    it.RI_REPORT = "orders.kqd";
    it.DataSource = "Orders";
    it.UserName = "clerk";
    it.Password = "pw";
    it.RI_QUERY = 'S';
    it.RI_SCOPE = 'O';
    it.RI_PRINTER = 'P';
    it.Joins[0] = {"CUST", "CUSTOMERS_2003"};
    it.Joins[1] = {"ORD", "ORDERS_OLD"};
    const ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(sql.callsNamed("chooseReport"),
              std::vector<std::string>{"chooseReport(|orders.kqd|clerk|pw|Orders|255)"});
    EXPECT_EQ(sql.callsNamed("setJoinInfo"),
              (std::vector<std::string>{"setJoinInfo(CUSTOMERS_2003|CUST|1)", "setJoinInfo(ORDERS_OLD|ORD|2)"}));
    EXPECT_TRUE(sql.callsNamed("setScopeUsage").empty());
    EXPECT_TRUE(sql.callsNamed("setOutputFile").empty()) << "the printer takes no output file";
    EXPECT_NE(r.LogLine.find(" // Data Source=Orders // Q="), std::string::npos) << r.LogLine;
    EXPECT_EQ(r.LogLine.find("//Output:"), std::string::npos) << r.LogLine;
}

// Destination P is a printer, yet the output file must still reach the library when the printer
// named is one that writes to a file.
TEST_F(ItemRun, APrinterThatWritesToAFileKeepsTheOutputFile) {
    ReportItem it = xbaseItem();
    it.RI_PRINTER = 'P';
    it.Printer = "K&Z PDF Export";
    it.RI_OUTFILE = "/out/sales.pdf";
    runner.RunReportItem(it, false);
    EXPECT_EQ(xbase.callsNamed("setOutputFile"), std::vector<std::string>{"setOutputFile(/out/sales.pdf)"});
}

TEST_F(ItemRun, UnattendedTheViewerShowsNoErrorBoxWhateverTheItemSays) {
    ReportItem it = xbaseItem();
    // The item has to ask for error boxes, or the 0 expected below would prove nothing.
    ASSERT_TRUE(it.RI_DISPERR);
    runner.setUnattended(true);
    runner.RunReportItem(it, false);
    EXPECT_EQ(xbase.callsNamed("setDisplayErrors"), std::vector<std::string>{"setDisplayErrors(0)"});
}

TEST_F(ItemRun, AFilterLongerThanTheBufferFailsUncut) {
    ReportItem it = xbaseItem();
    // The blanks stand in the middle, where trimming cannot remove them. Cut at the buffer's size,
    // the text would still read as the valid filter AMOUNT > 5 and the report would run without
    // the QTY condition.
    it.RI_FILTER = "AMOUNT > 5" + std::string(kFilterSize, ' ') + ".AND. QTY > 1";
    const ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorText, "Report could not complete: The query is longer than 1999 characters.");
    EXPECT_TRUE(xbase.callsNamed("execRuntime").empty());
    EXPECT_TRUE(xbase.callsNamed("setFilter").empty());
}

// The item's own destination is C, with a printer, three copies and an output file; the preview
// flag overrides the first and holds back the rest.
TEST_F(ItemRun, APreviewGoesToTheScreenAndNothingElse) {
    ReportItem it = xbaseItem();
    runner.RunReportItem(it, true);
    EXPECT_EQ(xbase.callsNamed("setOutputDest"), std::vector<std::string>{"setOutputDest(D)"});
    EXPECT_TRUE(xbase.callsNamed("setPrinter").empty());
    EXPECT_TRUE(xbase.callsNamed("setCopies").empty());
    EXPECT_TRUE(xbase.callsNamed("setOutputFile").empty());
}

// A handle of 0 means that no report was chosen, so there is nothing to set, run or end. The log
// line is still written, with an empty query because the filter was never reached.
TEST_F(ItemRun, AReportThatCannotBeChosenFailsAtOnceWithTheLibrarysText) {
    xbase.handle = 0;
    xbase.errorAfter["chooseReport"] = {'L', "The report cannot be read."};
    ReportItem it = xbaseItem();
    const ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorText, "The report cannot be read.");
    EXPECT_EQ(xbase.calls.size(), 1u) << "nothing after the choice";
    EXPECT_NE(r.LogLine.find("// Q= // Parameters:  //Output: C /out/sales.csv"), std::string::npos) << r.LogLine;
}

// Classes J and R put their own words before the library's message, while C passes it on bare. The
// class also stays readable in LastErrorClass after the run.
TEST_F(ItemRun, ARunsFailureClassGivesItsText) {
    const struct {
        char cls;
        const char* want;
    } cases[] = {{'J', "Invalid report parameter: bad"}, {'R', "Report could not complete: bad"}, {'C', "bad"}};
    for (const auto& c : cases) {
        xbase.runs = false;
        xbase.outcome = c.cls;
        xbase.errorAfter["execRuntime"] = {c.cls, "bad"};
        ReportItem it = xbaseItem();
        clock.next = 0;
        const ItemRunResult r = runner.RunReportItem(it, false);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.errorText, c.want);
        EXPECT_EQ(runner.LastErrorClass, c.cls);
    }
    // A library that leaves no error behind still gives the run's message.
    xbase.errorAfter.clear();
    // With no error recorded, the class comes from the run's outcome and the text from its
    // message, so R still brings its prefix.
    xbase.outcome = 'R';
    xbase.runMessage = "the viewer ended";
    ReportItem it = xbaseItem();
    EXPECT_EQ(runner.RunReportItem(it, false).errorText, "Report could not complete: the viewer ended");
}

// The same class J fails an item when it follows execRuntime, as in the test before; after an
// option call it does not stop the run.
TEST_F(ItemRun, OptionErrorsDoNotFailTheItem) {
    xbase.errorAfter["setRelationInfo"] = {'J', "no such alias"};
    ReportItem it = xbaseItem();
    EXPECT_FALSE(runner.RunReportItem(it, false).failed);
}

TEST_F(ItemRun, ConsolidationMovesTheFirstOutputAndMergesTheNext) {
    kz::test::TempDir dir;
    // The first folder is where the consolidation program is looked for, the second where the
    // run's temporary output is made.
    runner.setFolders(dir / "bin", dir.path());
    std::filesystem::create_directories(dir / "bin");
    xbase.writesOutput = true;
    ReportItem it = xbaseItem();
    // Destination + is the launcher's own: the library is told X and writes to a temporary file,
    // which is then moved or merged into the item's output file.
    it.RI_PRINTER = '+';
    it.RI_OUTFILE = (dir / "all.dbf").string();
    ItemRunResult r = runner.RunReportItem(it, false);
    EXPECT_FALSE(r.failed) << r.errorText;
    EXPECT_EQ(xbase.callsNamed("setOutputDest"), std::vector<std::string>{"setOutputDest(X)"});
    // Named by the run's time and made exclusively.
    const std::filesystem::path made = xbase.outputFile;
    EXPECT_EQ(made.parent_path(), dir.path());
    EXPECT_TRUE(made.filename().string().starts_with("kzconsol-20030314-183005-")) << made;
    EXPECT_EQ(made.extension(), ".dbf");
    // The bin folder is still empty here, so the first output gets into place without the
    // consolidation program.
    EXPECT_EQ(kz::test::readFile(dir / "all.dbf"), "run output");
    EXPECT_FALSE(std::filesystem::exists(xbase.outputFile));

    // The output exists: the consolidation program merges (here: appends).
    kz::test::writeFile(dir / "bin" / "kzconsol", "#!/bin/sh\ncat \"$1\" >> \"$2\"\n");
    // The script is started as a program, so it needs the execute permission. Its first argument
    // is the run's output, its second the file to merge into.
    std::filesystem::permissions(dir / "bin" / "kzconsol", std::filesystem::perms::owner_all);
    clock.next = 0;
    r = runner.RunReportItem(it, false);
    EXPECT_FALSE(r.failed) << r.errorText;
    EXPECT_EQ(kz::test::readFile(dir / "all.dbf"), "run outputrun output");
    EXPECT_FALSE(std::filesystem::exists(xbase.outputFile));

    // Without the program the item fails with the reason.
    std::filesystem::remove(dir / "bin" / "kzconsol");
    clock.next = 0;
    r = runner.RunReportItem(it, false);
    EXPECT_TRUE(r.failed);
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(r.errorText.empty());
}

}  // namespace
}  // namespace kz::launcher
