// The control-key lines a run through the run-time API sends the viewer:
// only what the caller set, the combined filter usage, the logon quoted
// as a connect string, and the values the viewer would misread refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runapi/run_request.h"

namespace kz::runapi {
namespace {

// Checks how controlKeyLines turns a RunRequest and the report's SavedSettings into an ordered
// list of KEY=value lines. Each case carries a function that changes a fresh request and fresh
// settings, so no case sees what another one set. The first test compares the whole list in order,
// so an extra or misplaced line fails just as a missing one does. The second test expects no list
// at all and an error text instead.
struct KeyCase {
    const char* what;
    std::function<void(RunRequest&, SavedSettings&)> set;
    std::vector<std::string> lines;  // after RI_REPORT=r
};

TEST(RunRequest, ControlKeyLines) {
    const KeyCase cases[] = {
        {"nothing set", [](RunRequest&, SavedSettings&) {}, {}},
        {"blank usages keep the report's own",
         [](RunRequest& r, SavedSettings&) {
             // A blank usage is accepted and gives the same result as an untouched one: neither
             // RI_QUERY nor RI_SCOPE is written.
             r.filterUsage = ' ';
             r.scopeUsage = ' ';
         },
         {}},
        {"library entry",
         [](RunRequest& r, SavedSettings&) { r.library = "/x/reports.qv5"; },
         {"RI_LIBRARY=/x/reports.qv5"}},
        {"destination, file, pages",
         [](RunRequest& r, SavedSettings&) {
             // The lines follow a fixed order, not the order of assignment: displayErrors is set
             // last here, yet RI_DISPERR comes first.
             r.destination = "0";
             r.printer = "K&Z PDF Export";
             r.outputFile = "/o/a.pdf";
             r.beginPage = 2;
             r.endPage = 3;
             r.displayErrors = false;
         },
         {"RI_DISPERR=F", "RI_PRINTER=0", "RI_WPTR=K&Z PDF Export", "RI_OUTFILE=/o/a.pdf", "RI_BEGPAGE=2",
          "RI_ENDPAGE=3"}},
        {"filter only",
         [](RunRequest& r, SavedSettings&) {
             // A lower-case usage letter is taken too and goes out in upper case, as RI_QUERY=O.
             r.filterUsage = 'o';
             r.filter = "AMOUNT > 100";
         },
         {"RI_QUERY=O", "RI_FILTER=AMOUNT > 100"}},
        {"combined without a saved query",
         [](RunRequest& r, SavedSettings&) {
             // With no saved query there is nothing to combine, so 'C' goes out as O and the
             // filter stays as given, without parentheses.
             r.filterUsage = 'C';
             r.filter = "AMOUNT > 100";
         },
         {"RI_QUERY=O", "RI_FILTER=AMOUNT > 100"}},
        {"combined without a filter keeps the saved query",
         [](RunRequest& r, SavedSettings& s) {
             // The opposite half is missing here: a saved query but no filter turns 'C' into S,
             // and no RI_FILTER line is written.
             r.filterUsage = 'C';
             s.hasQuery = true;
         },
         {"RI_QUERY=S"}},
        {"scope and index",
         [](RunRequest& r, SavedSettings&) {
             r.scopeUsage = 'O';
             // The leading blank belongs to the key value and must survive, hence "RI_LOSCOPE= A".
             r.lowScope = " A";
             r.indexFile = "city.ndx";
             r.indexTag = "CITY";
         },
         {"RI_SCOPE=O", "RI_LOSCOPE= A", "RI_MINDEX=city.ndx,,CITY"}},
        {"relations",
         [](RunRequest& r, SavedSettings&) {
             // Relation 2 is entered before relation 1, but the lines come out by number. A
             // relation with neither index nor tag ends after its table, without trailing commas.
             r.relations[2] = {"cust2.dbf", "id.ndx", "ID", "CUST"};
             r.relations[1] = {"notes.dbf", "", "", "NOTES"};
         },
         {"RI_ALIAS1=NOTES=notes.dbf", "RI_ALIAS2=CUST=cust2.dbf,id.ndx,ID"}},
        {"parameters",
         [](RunRequest& r, SavedSettings&) {
             r.parameters = {{"REGION", "East;West"}};
         },
         {"REGION=East;West"}},
        {"SQL logon in braces",
         [](RunRequest& r, SavedSettings&) {
             r.sqlEdition = true;
             r.user = "sam";
             // A closing brace inside a braced connect string value is doubled, so p};DRIVER=x
             // becomes {p}};DRIVER=x}. Undoubled, the brace would end the password early and
             // DRIVER=x would be read as a keyword of its own.
             r.password = "p};DRIVER=x";
             // In the SQL edition the filter usage travels as RI_INCLUDE, not as RI_QUERY.
             r.filterUsage = 'E';
             r.relations[1] = {"customers", "", "", "cust"};
         },
         {"RI_INCLUDE=E", "RI_ALIAS1=cust=customers", "RI_DSOURCE=|||UID=sam;PWD={p}};DRIVER=x}"}},
        {"SQL data source of the item, with and without a logon",
         [](RunRequest& r, SavedSettings&) {
             r.sqlEdition = true;
             r.dataSource = "KzMarlow";
             r.user = "sam";
         },
         {"RI_DSOURCE=KzMarlow|||UID=sam"}},
        {"SQL data source alone",
         [](RunRequest& r, SavedSettings&) {
             r.sqlEdition = true;
             r.dataSource = "KzMarlow";
         },
         {"RI_DSOURCE=KzMarlow"}},
        {"the saved query combined with the filter, each whole",
         [](RunRequest& r, SavedSettings& s) {
             r.filterUsage = 'C';
             // Both halves contain .OR., which binds more loosely than .AND., so each is put in
             // parentheses. Without them, Y = 2 would be tied to the saved query and X > 1 would
             // pass on its own.
             r.filter = "X > 1 .OR. Y = 2";
             s.hasQuery = true;
             s.queryFilter = "((CITY = \"A\") .OR. (CITY = \"B\"))";
         },
         {"RI_QUERY=O", "RI_FILTER=(X > 1 .OR. Y = 2) .AND. (((CITY = \"A\") .OR. (CITY = \"B\")))"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunRequest r;
        r.report = "r";
        SavedSettings s;
        c.set(r, s);
        std::string error;
        auto lines = controlKeyLines(r, s, &error);
        ASSERT_TRUE(lines) << error;
        std::vector<std::string> expected = c.lines;
        // RI_LIBRARY stands before RI_REPORT, so a case with a library must list its RI_LIBRARY
        // line first. Inserting at begin() + 1 relies on that line being there.
        if (!r.library.empty())
            expected.insert(expected.begin() + 1, "RI_REPORT=r");
        else
            expected.insert(expected.begin(), "RI_REPORT=r");
        EXPECT_EQ(*lines, expected);
    }
}

TEST(RunRequest, ValuesTheViewerWouldMisreadAreRefused) {
    const std::pair<const char*, std::function<void(RunRequest&, SavedSettings&)>> cases[] = {
        {"a control key as parameter",
         [](RunRequest& r, SavedSettings&) {
             // Neither the leading blank nor the lower case hides the control key: the name is
             // still refused.
             r.parameters = {{" ri_outfile", "x"}};
         }},
        {"a parameter name with '='",
         [](RunRequest& r, SavedSettings&) {
             r.parameters = {{"A=B", "x"}};
         }},
        {"an empty parameter name",
         [](RunRequest& r, SavedSettings&) {
             // A name made only of blanks counts as empty.
             r.parameters = {{" ", "x"}};
         }},
        {"a line break in a value", [](RunRequest& r, SavedSettings&) { r.title = "a\nRI_OUTFILE=x"; }},
        {"an unknown filter usage", [](RunRequest& r, SavedSettings&) { r.filterUsage = 'Q'; }},
        {"an unknown scope usage", [](RunRequest& r, SavedSettings&) { r.scopeUsage = 'I'; }},
        {"a negative page", [](RunRequest& r, SavedSettings&) { r.beginPage = -1; }},
        {"a relation without alias",
         [](RunRequest& r, SavedSettings&) {
             r.relations[1] = {"a.dbf", "", "", ""};
         }},
        {"a relation number 0",
         [](RunRequest& r, SavedSettings&) {
             // Relation numbers start at 1, so this one is refused although its table and alias
             // are complete.
             r.relations[0] = {"a.dbf", "", "", "A"};
         }},
        {"a saved query that has no filter, combined",
         [](RunRequest& r, SavedSettings& s) {
             r.filterUsage = 'C';
             r.filter = "X > 1";
             // Combining needs the saved query as filter text. When that text cannot be had, the
             // run is refused rather than made with the caller's filter alone.
             s.hasQuery = true;
             s.queryFilterError = "The report's query cannot be written as a filter";
         }},
        {"a data source the viewer would cut or split",
         [](RunRequest& r, SavedSettings&) {
             r.sqlEdition = true;
             // Three bars part the data source from the logon, as in KzMarlow|||UID=sam, so a name
             // holding them would be read as two parts.
             r.dataSource = "A|||DRIVER=x";
         }},
    };
    for (const auto& [what, set] : cases) {
        SCOPED_TRACE(what);
        RunRequest r;
        r.report = "r";
        SavedSettings s;
        set(r, s);
        // The text starts empty for each case, so a non-empty one afterwards was written by this
        // very call.
        std::string error;
        EXPECT_FALSE(controlKeyLines(r, s, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace kz::runapi
