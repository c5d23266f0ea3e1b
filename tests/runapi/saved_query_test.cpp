// A report's own query through the run-time library and the real viewer:
// getFilter writes it as a filter, and the records that filter prints are
// the records the query prints; the combined usage prints the records both
// select, never those of the run's filter alone.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/query_code.h"
#include "services/calendar.h"
#include "tests/runapi/api_library.h"
#include "tests/runapi/query_report.h"
#include "tests/support/csv_rows.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

using Customers = std::vector<std::string>;

// The sample's customers, in the report's order (by city).
const std::set<std::string>& sampleCustomers() {
    // Built once and used only for lookups, to tell a customer's row from the other rows of the
    // csv. The order a test sees comes from the file.
    static const std::set<std::string> names = {"Greenfield Farms",  "Lakeside Books",     "Ashby Garden Centre",
                                                "Northwind Tools",   "Kettering Motors",   "Riverside Print",
                                                "Blue Ridge Bakery", "Copper Kettle Cafe", "Old Mill Crafts",
                                                "Harbor Supply Co.", "Summit Outfitters",  "Portside Marine"};
    return names;
}

// Runs the open report h to csv with the usage and filter given and ends
// it: the sample's customers it printed, in order. ran says whether
// execRuntime succeeded, error gets its message.
Customers runToCsv(const Api& api, std::int32_t h, const std::filesystem::path& csv, char usage,
                   const std::string& filter, bool* ran, std::string* error) {
    using SetText = void (*)(std::int32_t, const char*);
    using SetLetter = void (*)(std::int32_t, std::int16_t);
    // The previous run's file goes first, because the check after the run takes whatever csv it
    // finds as this run's output.
    std::filesystem::remove(csv);
    api.fn<SetText>("setOutputDest")(h, "C");
    api.fn<SetText>("setOutputFile")(h, csv.c_str());
    api.fn<SetLetter>("setDisplayErrors")(h, 0);
    api.fn<SetLetter>("setFilterUsage")(h, usage);
    // With an empty filter the call is left out, so a run by the report's own query alone sets no
    // filter text.
    if (!filter.empty()) api.fn<SetText>("setFilter")(h, filter.c_str());
    using Exec = std::int32_t (*)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*, std::int32_t);
    // Zeroed, so that error receives an empty text when the run writes no message.
    char outcome = 0, message[KZRPT_ERROR_SIZE] = {};
    std::int32_t pages = 0;
    const bool ok = api.fn<Exec>("execRuntime")(h, 1, 0, &outcome, &pages, message, sizeof message) != 0;
    if (ran) *ran = ok;
    if (error) *error = message;
    // Ended after failed runs as well, and before the csv is read, so no path leaves the handle
    // open.
    api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
    Customers printed;
    // A run that wrote no file gives an empty list, not a read error; the refused run below relies
    // on it.
    if (!std::filesystem::exists(csv)) return printed;
    for (const std::string& row : csvRows(readFile(csv))) {
        // The customer is the first column. A row without a comma is taken whole, as find gives
        // npos, and then drops out unless it is exactly a customer's name.
        const std::string first = row.substr(0, row.find(','));
        if (sampleCustomers().contains(first)) printed.push_back(first);
    }
    return printed;
}

// Each test works on its own copy of the sample report, because saveWithQuery writes into that
// file. The user folders are set before the library is initialised, and a fatal failure in SetUp
// keeps the test body from running.
struct SavedQuery : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copySampleOrdersReport(dir.path()));
        useOwnUserFolders(dir.path());
        ASSERT_NE(xbase().fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << xbase().error(0);
    }

    // The customers a run prints to CSV with the usage and filter given;
    // ran says whether execRuntime succeeded, error gets its message.
    Customers run(char usage, const std::string& filter, bool* ran = nullptr, std::string* error = nullptr) {
        const Api& api = xbase();
        // Each run opens the report afresh, so it picks up the query saved last and takes no usage
        // or filter from an earlier handle. runToCsv ends the handle.
        const std::int32_t h = api.openXbase("", (dir / "orders.kzd").string());
        EXPECT_NE(h, 0) << api.error(0);
        api.fn<void (*)(std::int32_t, std::int16_t)>("setDisplayStatus")(h, 0);
        return runToCsv(api, h, dir / "out.csv", usage, filter, ran, error);
    }

    // getFilter of the report as it is saved now.
    std::string savedFilter(bool* ok, std::string* error = nullptr) {
        const Api& api = xbase();
        const std::int32_t h = api.openXbase("", (dir / "orders.kzd").string());
        EXPECT_NE(h, 0) << api.error(0);
        const std::string text = api.get("getFilter", h, ok);
        // Read before endReport, while h still stands for the open report. A failed open has no
        // handle, so its message is asked for with 0.
        if (error) *error = api.error(h);
        api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
        return text;
    }
};

// A rule is written as field, operator, values, end. This operator takes two values and both ends
// count: the expected filter uses >= for 1 February and <= for 10 March.
void dateRange(QueryCodeWriter& w, const FieldNumber& n) {
    w.field(n("ORDERED"));
    w.op(7);  // in range
    w.date(dayFromYmd(2026, 2, 1));
    w.date(dayFromYmd(2026, 3, 10));
    w.end();
}

void cityOrAmount(QueryCodeWriter& w, const FieldNumber& n) {
    w.field(n("CITY"));
    w.op(1);
    w.text("Marlow", false);
    w.end();
    // True joins with or, false with and, as the expected filters show. The connective stands
    // between two finished rules.
    w.connective(true);
    w.field(n("AMOUNT"));
    w.op(3);  // greater
    w.number(3000);
    w.end();
}

// Or, then and: the query joins them left to right.
void orThenAnd(QueryCodeWriter& w, const FieldNumber& n) {
    w.field(n("CITY"));
    w.op(1);
    w.text("Marlow", false);
    w.end();
    w.connective(true);
    w.field(n("CITY"));
    w.op(1);
    w.text("Ashby", false);
    w.end();
    // Applies to everything before it: (Marlow or Ashby) and QTY >= 10. Were and to bind first,
    // Marlow's records would print whatever their quantity.
    w.connective(false);
    w.field(n("QTY"));
    w.op(4);  // greater or equal
    w.number(10);
    w.end();
}

// A list of wildcard patterns, and a bracketed pair.
void patternsAndBrackets(QueryCodeWriter& w, const FieldNumber& n) {
    w.field(n("CITY"));
    // The list runs until end(), and each pattern becomes a comparison of its own in the filter,
    // the two joined by .OR. inside one pair of brackets.
    w.op(9);  // in list
    w.text("Port*", false);
    w.text("Mar*", false);
    w.end();
    w.connective(false);
    // Without the brackets the rules would join left to right, and an amount of at most 159.95
    // would let in records of any city.
    w.openBrackets(1);
    w.field(n("QTY"));
    w.op(5);  // less
    w.number(5);
    w.end();
    w.connective(true);
    w.field(n("AMOUNT"));
    w.op(6);  // less or equal
    w.number(159.95);
    w.end();
    w.closeBrackets(1);
}

TEST_F(SavedQuery, TheFilterOfAQueryPrintsItsRecordsAndCombinesWithTheRunsFilter) {
    // The filter is compared as exact text, brackets and spaces included. The records list serves
    // two runs, the saved query's and its filter's, which is how the two are shown to agree.
    struct Case {
        const char* what;
        void (*query)(QueryCodeWriter&, const FieldNumber&);
        std::string filter;
        Customers records;   // the query's
        Customers combined;  // and QTY >= 10
    };
    // Each combined list is the records list less the rows with QTY below 10. In the third case
    // they are equal, since that query asks for QTY >= 10 itself. In the last, Old Mill Crafts
    // passes QTY >= 10, so it can only have come in through the amount rule.
    const Case cases[] = {
        {"a date range",
         dateRange,
         "(ORDERED >= {02/01/2026} .AND. ORDERED <= {03/10/2026})",
         {"Lakeside Books", "Ashby Garden Centre", "Blue Ridge Bakery", "Copper Kettle Cafe", "Summit Outfitters"},
         {"Lakeside Books", "Copper Kettle Cafe"}},
        {"two rules joined by or",
         cityOrAmount,
         "((CITY = \"Marlow\") .OR. (AMOUNT > 3000))",
         {"Northwind Tools", "Kettering Motors", "Blue Ridge Bakery", "Copper Kettle Cafe", "Old Mill Crafts"},
         {"Northwind Tools", "Copper Kettle Cafe", "Old Mill Crafts"}},
        {"or then and, left to right",
         orThenAnd,
         "(((CITY = \"Marlow\") .OR. (CITY = \"Ashby\")) .AND. (QTY >= 10))",
         {"Lakeside Books", "Copper Kettle Cafe", "Old Mill Crafts"},
         {"Lakeside Books", "Copper Kettle Cafe", "Old Mill Crafts"}},
        {"wildcard list and brackets",
         patternsAndBrackets,
         "((CITY = \"Port*\" .OR. CITY = \"Mar*\") .AND. ((QTY < 5) .OR. (AMOUNT <= 159.95)))",
         {"Blue Ridge Bakery", "Old Mill Crafts", "Portside Marine"},
         {"Old Mill Crafts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the filter is read and the report run, as both open the file from disk.
        ASSERT_NO_FATAL_FAILURE(saveWithQuery(dir / "orders.kzd", c.query));
        bool ok = false;
        const std::string filter = savedFilter(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(run('S', ""), c.records) << "the query itself";
        // Runs the text the library returned, not the expected one, so the library has to read
        // back what it wrote.
        EXPECT_EQ(run('O', filter), c.records) << "its filter";
        EXPECT_EQ(run('C', "QTY >= 10"), c.combined) << "combined";
    }
}

TEST_F(SavedQuery, AQueryWithoutAFilterIsNeverDroppedFromACombinedRun) {
    // A partial date (any day of February 2026) has no filter expression.
    ASSERT_NO_FATAL_FAILURE(saveWithQuery(dir / "orders.kzd", [](QueryCodeWriter& w, const FieldNumber& n) {
        w.field(n("ORDERED"));
        w.op(1);
        // A packed date: the top bit set, the year less 1600 from bit 16, the month from bit 8 and
        // the day in the low byte. Here 2026 - 1600 = 426 = 0x1AA, which gives 0x81AA02FE. It is
        // put together unsigned, as the top bit is the sign of an int32.
        w.date(static_cast<std::int32_t>(0x80000000u | ((2026u - 1600u) << 16) | (2u << 8) | 254u));
        w.end();
    }));
    // Starts true, so the check below passes only if getFilter clears it.
    bool ok = true;
    std::string error;
    EXPECT_EQ(savedFilter(&ok, &error), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.substr(0, 1), "R");
    EXPECT_NE(error.find("partial date"), std::string::npos) << error;
    bool ran = true;
    // The run has to fail outright. Going on with QTY >= 10 alone would print records that the
    // report's query leaves out.
    const Customers printed = run('C', "QTY >= 10", &ran, &error);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(printed.empty());
    EXPECT_NE(error.find("cannot be written as a filter"), std::string::npos) << error;
    // The query alone still runs in the viewer.
    EXPECT_EQ(run('S', ""), (Customers{"Lakeside Books", "Blue Ridge Bakery"}));
}

// The SQL edition: its query joins and before or, its texts go in
// apostrophes and its pattern compare is LIKE.
TEST_F(SavedQuery, TheSqlEditionsQueryAsAFilter) {
    const std::filesystem::path sql = dir / "sample-sql";
    // The script fills the folder with the sample data source. The paths are quoted for the shell
    // in case they hold spaces.
    ASSERT_EQ(std::system(
                  ("'" + (sourceFolder() / "scripts" / "sample-sql").string() + "' '" + sql.string() + "' > /dev/null")
                      .c_str()),
              0);
    // unixODBC finds its driver and data source settings through these two variables, so they are
    // set before the SQL library is initialised or opens a report.
    setenv("ODBCSYSINI", sql.c_str(), 1);
    setenv("ODBCINI", (sql / "odbc.ini").c_str(), 1);
    std::filesystem::copy_file(sourceFolder() / "samples" / "orders-sql.spt", dir / "orders-sql.spt");
    ASSERT_NO_FATAL_FAILURE(makeSampleReport(dir / "orders-sql.spt", dir / "orders.kqd"));
    const Api& api = sqlApi();
    // SetUp initialised the Xbase library only; this one needs its own call.
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    // Hides the fixture's run, which would open the report through the Xbase library.
    auto run = [&](char usage, const std::string& filter) {
        std::string ds;
        const std::int32_t h = api.openSql((dir / "orders.kqd").string(), &ds);
        EXPECT_NE(h, 0) << api.error(0);
        bool ran = false;
        std::string message;
        Customers printed = runToCsv(api, h, dir / "sql.csv", usage, filter, &ran, &message);
        EXPECT_TRUE(ran) << message;
        return printed;
    };
    struct Case {
        const char* what;
        std::function<void(QueryCodeWriter&, const FieldNumber&)> query;
        std::string filter;
        Customers records;
    };
    const Case cases[] = {
        {"or, then and before it",
         [](QueryCodeWriter& w, const FieldNumber& n) {
             w.field(n("CITY"));
             w.op(1);
             w.text("Marlow", false);
             w.end();
             w.connective(true);
             w.field(n("QTY"));
             w.op(3);
             w.number(20);
             w.end();
             // Binds tighter than the or before it, so the filter brackets the last two rules.
             // Joined left to right, the query would keep only records from Kettering.
             w.connective(false);
             w.field(n("CITY"));
             w.op(1);
             w.text("Kettering", false);
             w.end();
         },
         "((CITY = 'Marlow') .OR. ((QTY > 20) .AND. (CITY = 'Kettering')))",
         {"Northwind Tools", "Riverside Print", "Blue Ridge Bakery", "Copper Kettle Cafe", "Old Mill Crafts"}},
        {"patterns",
         [](QueryCodeWriter& w, const FieldNumber& n) {
             w.field(n("CUSTOMER"));
             // The pattern goes into the filter unchanged as LIKE's first argument: %Mill% finds
             // the word anywhere, Port% only at the start.
             w.op(11);  // like
             w.text("%Mill%", false);
             w.end();
             w.connective(true);
             w.field(n("CUSTOMER"));
             w.op(11);
             w.text("Port%", false);
             w.end();
         },
         "(LIKE('%Mill%',CUSTOMER) .OR. LIKE('Port%',CUSTOMER))",
         {"Old Mill Crafts", "Portside Marine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(saveWithQuery(dir / "orders.kqd", c.query));
        std::string ds;
        const std::int32_t h = api.openSql((dir / "orders.kqd").string(), &ds);
        ASSERT_NE(h, 0) << api.error(0);
        bool ok = false;
        EXPECT_EQ(api.get("getFilter", h, &ok), c.filter) << api.error(h);
        EXPECT_TRUE(ok);
        // This handle served only getFilter; the runs below open the report again.
        api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
        EXPECT_EQ(run('S', ""), c.records) << "the query itself";
        EXPECT_EQ(run('O', c.filter), c.records) << "its filter";
    }
    // Later tests in the same process would otherwise inherit paths into this test's folder.
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
}

}  // namespace
}  // namespace kz::test
