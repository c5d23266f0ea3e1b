// A report whose saved query nests its brackets deeper than the viewer's
// query compiler follows: the run-time library, a C program on its header
// and the launcher unattended refuse it in the viewer's words, where they
// once followed every bracket down until the stack ran out. A query at the
// deepest the viewer compiles still gives its filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/report_item.h"
#include "launcher/set_file.h"
#include "model/query_code.h"
#include "tests/runapi/api_library.h"
#include "tests/runapi/query_report.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

const std::string kTooComplex = "Query is too complex.  Simplify and try again";

struct DeepQuery : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copySampleOrdersReport(dir.path()));
        useOwnUserFolders(dir.path());
        ASSERT_NE(xbase().fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << xbase().error(0);
    }
    // QTY < 5 inside `open` brackets, of which `close` are closed again.
    void saveNested(int open, int close) {
        ASSERT_NO_FATAL_FAILURE(saveWithQuery(dir / "orders.kzd", [&](QueryCodeWriter& w, const FieldNumber& n) {
            w.openBrackets(open);
            w.field(n("QTY"));
            w.op(5);  // less
            w.number(5);
            w.end();
            w.closeBrackets(close);
        }));
    }
    // getFilter's answer, and the pending error after it.
    std::string savedFilter(bool* ok, std::string* error) {
        const Api& api = xbase();
        const std::int32_t h = api.openXbase("", (dir / "orders.kzd").string());
        EXPECT_NE(h, 0) << api.error(0);
        const std::string text = api.get("getFilter", h, ok);
        *error = api.error(h);
        api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
        return text;
    }
};

TEST_F(DeepQuery, BracketsBeyondTheViewersDepthAreRefusedInItsWords) {
    struct Case {
        const char* what;
        int open, close;
    };
    const Case cases[] = {
        {"50,000 brackets never closed", 50000, 0},
        {"32,000 brackets in pairs", 32000, 32000},
        {"one bracket past the viewer's depth", 28, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(saveNested(c.open, c.close));
        bool ok = true;
        std::string error;
        EXPECT_EQ(savedFilter(&ok, &error), "");
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "R: " + kTooComplex);

        // The C program on the header: the report opens, and the viewer
        // refuses its query.
        const std::string out =
            commandOutput("'" + (buildFolder() / "tests" / "tools" / "runapi_c").string() + "' '" +
                          (dir / "orders.kzd").string() + "' '" + (dir / "c.pdf").string() + "' 2>&1; echo status=$?");
        EXPECT_NE(out.find("orders.dbf\nreport="), std::string::npos) << out;
        EXPECT_NE(out.find("ran=0 letter=R"), std::string::npos) << out;
        EXPECT_NE(out.find(kTooComplex, out.find("message=")), std::string::npos) << out;
        EXPECT_NE(out.find("status=1"), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "c.pdf"));
    }
}

TEST_F(DeepQuery, TheDeepestQueryTheViewerCompilesGivesItsFilter) {
    ASSERT_NO_FATAL_FAILURE(saveNested(27, 27));
    bool ok = false;
    std::string error;
    EXPECT_EQ(savedFilter(&ok, &error), "(QTY < 5)");
    EXPECT_TRUE(ok) << error;
    const std::string out =
        commandOutput("'" + (buildFolder() / "tests" / "tools" / "runapi_c").string() + "' '" +
                      (dir / "orders.kzd").string() + "' '" + (dir / "c.pdf").string() + "' 2>&1; echo status=$?");
    EXPECT_NE(out.find("ran=1"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}

// The launcher unattended: the item that combines the saved query with its
// own filter fails with the viewer's words in the log, the next item runs.
TEST_F(DeepQuery, TheLauncherUnattendedLogsTheRefusalAndRunsTheNextItem) {
    ASSERT_NO_FATAL_FAILURE(saveNested(50000, 0));
    std::filesystem::copy_file(dir / "orders.kzd", dir / "deep.kzd");
    std::filesystem::create_directories(dir / "plain");
    ASSERT_NO_FATAL_FAILURE(copySampleOrdersReport(dir / "plain"));
    launcher::ReportSet set;
    launcher::ReportItem deep;
    deep.ReportType = launcher::kTypeXbase;
    deep.RI_REPORT = (dir / "deep.kzd").string();
    deep.Description = "Deep query";
    deep.RI_PRINTER = 'C';
    deep.RI_OUTFILE = (dir / "deep.csv").string();
    deep.RI_QUERY = 'C';
    deep.RI_FILTER = "QTY >= 1";
    deep.RI_SCOPE = 'S';
    launcher::ReportItem plain = deep;
    plain.RI_REPORT = (dir / "plain" / "orders.kzd").string();
    plain.Description = "Plain";
    plain.RI_OUTFILE = (dir / "plain.csv").string();
    plain.RI_QUERY = 'S';
    plain.RI_FILTER.clear();
    set.Items = {deep, plain};
    const std::string path = (dir / "Deep.set").string();
    ASSERT_TRUE(launcher::saveSetFile(set, path));
    const std::string out =
        commandOutput("HOME='" + dir.path().string() + "' '" + (buildFolder() / "bin" / "batchstart").string() + "' '" +
                      path + "' /RUN 2>&1; echo status=$?");
    EXPECT_NE(out.find("status=1"), std::string::npos) << out;
    const std::string log = readFile(dir / "Deep.log");
    EXPECT_NE(log.find(kTooComplex), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir / "deep.csv"));
    EXPECT_NE(readFile(dir / "plain.csv").find("Ashby"), std::string::npos);
}

}  // namespace
}  // namespace kz::test
