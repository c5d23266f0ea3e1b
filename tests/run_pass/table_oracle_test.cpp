// A report over a table written by another program, read through the data
// engine: the totals the run prints equal SQLite's and Python's over the
// same table read by python3-dbfread.
#include <cstdio>
#include <regex>

#include "run/pass/table_scan_source.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz::run::test {
namespace {

// Takes the text between the first "[" and the last "]", turns each "{8 n}" record into "|" and
// drops the other braced records: "[5{8 2}7{3}]" becomes "5|7". The "{8 n}" step runs first
// because the second pattern would match those records too.
std::string cellText(const std::string& logLine) {
    std::string data = logLine.substr(logLine.find('[') + 1);
    data = data.substr(0, data.rfind(']'));
    return std::regex_replace(std::regex_replace(data, std::regex(R"(\{8 \d+\})"), "|"), std::regex(R"(\{[^}]*\})"),
                              "");
}

// Returns what the command writes to standard output. The result is empty if it cannot be started
// or prints nothing, and its exit status is not reported.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(TableRun, TotalsByGroupEqualSqliteAndStatistics) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string path = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    std::string error;
    auto source = TableScanSource::open(path, &error);
    ASSERT_TRUE(source) << error;
    RunFixture f;
    auto columns = source->addTableFields(f.fields);
    // Stays -1 if the table lacks the column, which the assertions below catch before either value
    // is used as a field index.
    int category = -1, price = -1;
    for (int c : columns) {
        if (f.fields.at(c).name == "CATEGORYID") category = c;
        if (f.fields.at(c).name == "UNITPRICE") price = c;
    }
    ASSERT_GE(category, 0);
    ASSERT_GE(price, 0);
    f.group(0, category);
    f.place(f.line(kGroupHeader1), category, 0, 79);
    f.place(f.line(kRecord), price, 0, 99);
    int foot = f.line(kGroupFooter1), summary = f.line(kSummary);
    int x = 0;
    // The order of the kinds sets the order of the values in each printed row, so it has to agree
    // with the oracle's columns.
    for (TotalKind k : {TotalKind::Count, TotalKind::Sum, TotalKind::Average, TotalKind::Minimum, TotalKind::Maximum,
                        TotalKind::StdDev, TotalKind::Variance}) {
        f.place(foot, f.total("G", price, k, 0, 4, 20), x, x + 150);
        f.place(summary, f.total("R", price, k, kReportLevel, 4, 20), x, x + 150);
        x += 160;
    }
    // RunFixture::run() would do this, but it builds its own row source, so this test finishes the
    // layout and starts the run itself.
    f.layout.finish();
    struct Host : RunHost {
    } host;
    ReportRun report(f.layout, f.fields, *source, f.out, f.settings, host);
    ASSERT_EQ(report.RunReport(), kRunning);
    EXPECT_TRUE(f.out.breaches().empty());

    std::string got;
    const auto& log = f.out.log();
    // Pairs each line opening band 70 or 110 with the first "14 " line after it, giving one row of
    // text per footer or summary in print order. Writing i + 1 < size() avoids the wraparound of
    // size() - 1 on an empty log.
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].rfind("-- band 70", 0) != 0 && log[i].rfind("-- band 110", 0) != 0) continue;
        for (std::size_t j = i + 1; j < log.size(); ++j)
            if (log[j].rfind("14 ", 0) == 0) {
                got += cellText(log[j]) + "\n";
                break;
            }
    }
    const std::string want =
        run("/usr/bin/python3 " + kz::test::sourceFile("tests/run_pass/totals_oracle.py").string() + " " + path +
            " CATEGORYID UNITPRICE");
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kz::run::test
