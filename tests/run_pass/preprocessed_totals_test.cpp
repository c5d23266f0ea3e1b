// Totals counted before printing: each category's total shows in its
// header, above its records, and each record shows its share of it; the
// groups come in the order of their totals, of their field, or of the
// table. What the run prints equals SQLite's GROUP BY over the same rows
// read by python3-dbfread.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "document/report_script.h"
#include "tests/document/doc_test_support.h"
#include "tests/run_pass/oracle_run_support.h"

namespace kz::run::test {
namespace {

// The report: the category and its total (counted before printing) in the
// group header, each product with its price and percent of that total, a
// running count in the footer, the grand sum in the summary.
std::string definition(const std::string& table, const std::string& sort) {
    return "[Report]\nMasterTable=" + table +
           "\n[GroupHeader1]\n"
           "NumField=CATEGORYID,F,0.5\n"
           "CalcNum=CatSum,F,3.0,0,,,,0,1,UNITPRICE,1,E,F\n"
           "[Record]\n"
           "NumField=PRODUCTID,F,0.5\n"
           "NumField=UNITPRICE,F,3.0\n"
           "CalcNum=Share,F,5.0,0,,8,2,0,\"UNITPRICE / CatSum * 100\"\n"
           "[GroupFooter1]\n"
           "CalcNum=CatCount,F,3.0,0,,,,0,0,PRODUCTID,1,E,T\n"
           "[Summary]\n"
           "CalcNum=GrandSum,F,3.0,0,,,,0,1,UNITPRICE,G,E,T\n"
           "[Sort]\n" +
           sort;
}

// Lines equal, numbers within a cent (the report rounds, the oracle too,
// from binary values either side of a half): the first difference.
std::string firstDifference(const std::string& got, const std::string& want) {
    std::istringstream g(got), w(want);
    std::string a, b;
    int line = 0;
    while (std::getline(w, b)) {
        ++line;
        const std::string where = "line " + std::to_string(line) + ": got ";
        if (!std::getline(g, a)) return where + "nothing, want " + b;
        std::istringstream x(a), y(b);
        std::string ba, bb;
        x >> ba;
        y >> bb;
        std::string na, nb;
        bool same = ba == bb;
        while (same && std::getline(y, nb, '|'))
            same = std::getline(x, na, '|') && std::fabs(std::stod(na) - std::stod(nb)) <= 0.0101;
        if (!same || std::getline(x, na, '|')) return where + a + ", want " + b;
    }
    if (std::getline(g, a)) return "more lines than expected from: " + a;
    return {};
}

struct PreprocessedTotals : ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(PreprocessedTotals, HeadersAndSharesEqualSqlite) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const auto [mode, sort] = GetParam();
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    RuntimeFolder runtime(dir / "runtime");
    const std::filesystem::path table = dir / "dbase_31.dbf";
    std::filesystem::copy_file(kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf"), table);
    kz::test::writeFile(dir / "report.spt", definition("dbase_31.dbf", sort));
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        std::string path = table.string();
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, path);
        doc.paths.set(kz::kPathWizardScript, (dir / "report.spt").string());
        kz::doc::ModelScriptHost host(doc, model);
        ASSERT_EQ(doc.ReadReportScript(host, nullptr), kz::Outcome::Done)
            << (messages.texts.empty() ? "" : messages.texts.back());
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
        ASSERT_EQ(doc.SaveReportFile(dir / "report.kzd"), kz::Outcome::Done);
    }
    const std::string want = oracleOutput("pretotals_oracle.py", std::string(mode) + " " + table.string());
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";

    // Two runs of one opened report: the second uses the totals file again.
    OpenedReport opened;
    opened.open(dir / "report.kzd");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (int pass = 0; pass < 2; ++pass) {
        RecordingOutput out{7920};
        opened.run(out);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(opened.recordsPrinted, 77);
        SCOPED_TRACE(std::string(mode) + " run " + std::to_string(pass + 1));
        const std::string got = bandNumbers(out);
        EXPECT_EQ(firstDifference(got, want), "") << got;
    }
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

INSTANTIATE_TEST_SUITE_P(GroupOrders, PreprocessedTotals,
                         ::testing::Values(std::pair{"bytotal",
                                                     "SortField1=CatSum\nSortOrder1=F\nGroupField1=CATEGORYID\n"},
                                           std::pair{"bycategory", "SortField1=CATEGORYID\nGroupField1=CATEGORYID\n"},
                                           std::pair{"table", "GroupField1=CATEGORYID\n"}),
                         [](const auto& info) { return std::string(info.param.first); });

// A viewer's filter on a total counted before printing picks whole groups,
// whatever order the groups come in.
TEST(PreprocessedTotalsFilter, TheViewersFilterPicksWholeGroups) {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    RuntimeFolder runtime(dir / "runtime");
    // A: 10 + 25, B: 5 + 6, C: 40; the groups above 20 hold three records.
    std::string table = kz::doctest::dbfTable({{"CITY", 'C', 4, 0}, {"QTY", 'N', 4, 0}});
    table.pop_back();
    table[4] = 5;
    for (const char* r : {"A     10", "A     25", "B      5", "B      6", "C     40"}) table += std::string(" ") + r;
    kz::test::writeFile(dir / "T.DBF", table + "\x1A");
    const char* sorts[] = {"SortField1=CITY\nGroupField1=CITY\n", "GroupField1=CITY\n",
                           "SortField1=SumQ\nGroupField1=CITY\n"};
    for (const char* sort : sorts) {
        SCOPED_TRACE(sort);
        kz::test::writeFile(dir / "report.spt", std::string("[Report]\nMasterTable=T.DBF\n[Record]\n"
                                                            "NumField=QTY,F,0.5\n[GroupFooter1]\n"
                                                            "CalcNum=SumQ,F,0.5,0,,,,0,1,QTY,1,E,F\n[Sort]\n") +
                                                    sort);
        {
            kz::CKzComposite model;
            kz::XbaseTables::attach(model);
            CKzDoc doc;
            doc.SetRecordModel(&model, nullptr);
            doc.NewEmptyReport();
            int slot = -1;
            std::string path = (dir / "T.DBF").string();
            ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
            doc.paths.set(kz::kPathMasterTable, path);
            doc.paths.set(kz::kPathWizardScript, (dir / "report.spt").string());
            kz::doc::ModelScriptHost host(doc, model);
            ASSERT_EQ(doc.ReadReportScript(host, nullptr), kz::Outcome::Done)
                << (messages.texts.empty() ? "" : messages.texts.back());
            doc.UpdateLastBandLine();
            doc.reportOpen = true;
            ASSERT_EQ(doc.SaveReportFile(dir / "report.kzd"), kz::Outcome::Done);
        }
        OpenedReport opened;
        opened.open(dir / "report.kzd");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(opened.model->CompileControlFileFilter("SumQ>20"), kz::EngineError::Ok);
        RecordingOutput out{7920};
        opened.run(out);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(opened.recordsPrinted, 3);
    }
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

}  // namespace
}  // namespace kz::run::test
