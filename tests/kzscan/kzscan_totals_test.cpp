// kzscan --totals: the totals a report computes before printing, one line
// per group in the order the report prints its groups, against SQLite's
// GROUP BY over the same table read by python3-dbfread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "document/kz_doc.h"
#include "document/report_script.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "programs/kzscan/scan_report.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

// Collects what the command prints on standard output, up to 4096 bytes at a time. The exit status
// is dropped and a pipe that can't be opened gives an empty string, so a caller can judge the
// outcome only by the text.
std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// The report file made from a text definition over the table in the folder.
void makeReport(const test::TempDir& dir, const std::string& definition) {
    // The script has to be on disk before the save below, whose callback reads it back through
    // kPathWizardScript.
    test::writeFile(dir / "report.spt", definition);
    doctest::saveNewReport(dir / "dbase_31.dbf", dir / "report.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "dbase_31.dbf").string());
        doc.paths.set(kPathWizardScript, (dir / "report.spt").string());
        doc::ModelScriptHost host(doc, model);
        // A fatal assertion here leaves only the lambda, so the test has to ask HasFatalFailure()
        // after makeReport returns.
        ASSERT_EQ(doc.ReadReportScript(host, nullptr), Outcome::Done);
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
    });
}

// "category|sum|count" lines, numbers compared as numbers.
void expectSameGroups(const std::string& got, const std::string& want) {
    // Walks both texts line by line, led by the wanted one, so group order counts as well as the
    // values. The two sides separate their cells differently: a bar in kzscan's output, a tab in
    // the oracle's.
    std::istringstream g(got), w(want);
    std::string a, b;
    int line = 0;
    while (std::getline(w, b)) {
        ++line;
        ASSERT_TRUE(std::getline(g, a)) << "line " << line << " missing, want " << b << "\n" << got;
        std::istringstream x(a), y(b);
        std::string na, nb;
        while (std::getline(y, nb, '\t')) {
            ASSERT_TRUE(std::getline(x, na, '|')) << a << " / " << b;
            // The tolerance lets 12.5 equal 12.50 and absorbs rounding in the sums, while 12.50
            // against 12.51 still fails. std::stod throws on a cell that doesn't start with a
            // number.
            EXPECT_NEAR(std::stod(na), std::stod(nb), 0.005) << "line " << line << ": " << a << " / " << b;
        }
        // The wanted cells are used up here, so another cell on kzscan's line is an error.
        EXPECT_FALSE(std::getline(x, na, '|')) << a << " / " << b;
    }
    EXPECT_FALSE(std::getline(g, a)) << "more groups than expected: " << a;
}

// One group order said twice: sort ends the report definition, order ends the SQL. Both must
// describe the same order, since lines are compared by position.
struct Case {
    const char* name;
    const char* sort;
    const char* order;  // the oracle's ORDER BY over c (category), s (sum)
};

class KzscanTotals : public ::testing::TestWithParam<Case> {};

TEST_P(KzscanTotals, GroupsEqualSqliteGroupBy) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const Case& c = GetParam();
    test::TempDir dir;
    const auto fixture = test::sharedFixture("xbase/infused-dbf/dbase_31.dbf");
    // The definition names its master table without a folder, and makeReport looks for it in the
    // temporary one.
    std::filesystem::copy_file(fixture, dir / "dbase_31.dbf");
    makeReport(dir, std::string("[Report]\nMasterTable=dbase_31.dbf\n"
                                "[GroupHeader1]\n"
                                "NumField=CATEGORYID,F,0.5\n"
                                "CalcNum=CatSum,F,3.0,0,,,,0,1,UNITPRICE,1,E,F\n"
                                "CalcNum=CatCount,F,5.0,0,,,,0,0,PRODUCTID,1,E,F\n"
                                "[Record]\n"
                                "NumField=PRODUCTID,F,0.5\n"
                                "[Sort]\n") +
                        c.sort);
    if (HasFatalFailure()) return;
    // The selected columns follow the order of the group header's fields: category, sum, count.
    // The SQL stands in single quotes for the shell, so an order text can't contain one.
    const std::string want = shell(
        "/usr/bin/python3 '" + test::sourceFile("tests/document/group_oracle.py").string() + "' '" + fixture.string() +
        "' 'SELECT CATEGORYID c, sum(UNITPRICE) s, count(*) FROM t GROUP BY c ORDER BY " + c.order + "'");
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    ScanOptions options;
    options.totals = true;
    std::ostringstream out, errors;
    ASSERT_EQ(scanReport(dir / "report.kzd", options, out, errors), 0) << errors.str();
    expectSameGroups(out.str(), want);
}

// Equal sums fall back to the category: totals 30, 50, 30 for categories 1, 2, 3 come out as 2, 1,
// 3. The names become part of the test names, where GoogleTest wants unique ones of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(GroupOrders, KzscanTotals,
                         ::testing::Values(Case{"LargestTotalFirst",
                                                "SortField1=CatSum\nSortOrder1=F\nGroupField1=CATEGORYID\n",
                                                "s DESC, c"},
                                           Case{"ByCategory", "SortField1=CATEGORYID\nGroupField1=CATEGORYID\n", "c"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A report without such totals is refused with a message.
TEST(KzscanTotalsRefusal, AReportWithoutThemIsRefused) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    ScanOptions options;
    options.totals = true;
    std::ostringstream out, errors;
    // The table itself is passed instead of a saved report; the refusal must leave standard output
    // empty.
    EXPECT_EQ(scanReport(test::sharedFixture("xbase/infused-dbf/dbase_31.dbf"), options, out, errors), 1);
    EXPECT_NE(errors.str().find("no totals computed before printing"), std::string::npos) << errors.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kz
