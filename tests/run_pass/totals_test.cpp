// Totals of every kind with group, page and report resets.
#include <cmath>
#include <regex>

#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

// The text of a logged cell, its records left out, fields apart by "|".
std::string cellText(const std::string& logLine) {
    std::string data = logLine.substr(logLine.find('[') + 1);
    data = data.substr(0, data.rfind(']'));
    return std::regex_replace(std::regex_replace(data, std::regex(R"(\{8 \d+\})"), "|"), std::regex(R"(\{[^}]*\})"),
                              "");
}

TEST(Totals, EveryKindAgainstValuesNearOneBillion) {
    // Values near 1e9, where sum-of-squares variance cancels: population
    // variance of {4, 7, 13, 16} + 1e9 is 22.5 (Python's statistics.pvariance).
    RunFixture f;
    int g = f.textField("G", 1);
    int v = f.numberField("V", 12, 0);
    const TotalKind kinds[] = {TotalKind::Count,   TotalKind::Sum,    TotalKind::Average, TotalKind::Minimum,
                               TotalKind::Maximum, TotalKind::StdDev, TotalKind::Variance};
    std::vector<int> groupTotals, reportTotals;
    for (TotalKind k : kinds) {
        groupTotals.push_back(f.total("G" + std::to_string(static_cast<int>(k)), v, k, 0, 4, 20));
        reportTotals.push_back(f.total("R" + std::to_string(static_cast<int>(k)), v, k, kReportLevel, 4, 20));
    }
    f.group(0, g);
    f.place(f.line(kRecord), v, 0, 99);
    int foot = f.line(kGroupFooter1);
    int x = 0;
    for (int t : groupTotals) f.place(foot, t, x, x + 120), x += 130;
    int sum = f.line(kSummary);
    x = 0;
    for (int t : reportTotals) f.place(sum, t, x, x + 120), x += 130;
    f.out.logOnly({Ordinal::CopyCell});
    const double b = 1e9;
    EXPECT_EQ(
        f.run({g, v}, {Row{str("a"), num(b + 4)}, Row{str("a"), num(b + 7)}, Row{str("a"), num(b + 13)},
                       Row{str("a"), num(b + 16)}, Row{str("b"), num(5)}, Row{str("c"), RowsRecordSource::Value{}}}),
        kRunning);
    // The group footers of "a", "b" and "c", then the report's totals. A
    // missing value makes every total but the count missing.
    const auto& log = f.out.log();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(cellText(log[4]),
              "4.0000|4000000040.0000|1000000010.0000|1000000004.0000|1000000016.0000|4.7434|22.5000|");
    EXPECT_EQ(cellText(log[6]), "1.0000|5.0000|5.0000|5.0000|5.0000|0.0000|0.0000|");
    EXPECT_EQ(cellText(log[8]).substr(0, 7), "0.0000|");
    EXPECT_EQ(cellText(log[8]).find_first_of("123456789"), std::string::npos);
    EXPECT_EQ(cellText(log[9]).substr(0, 7), "5.0000|");
    const double values[] = {b + 4, b + 7, b + 13, b + 16, 5};
    double mean = 0;
    for (double d : values) mean += d / 5;
    double var = 0;
    for (double d : values) var += (d - mean) * (d - mean) / 5;
    EXPECT_NEAR(f.fields.number(reportTotals[6]), var, var * 1e-12);
    EXPECT_NEAR(f.fields.number(reportTotals[5]), std::sqrt(var), std::sqrt(var) * 1e-12);
    EXPECT_EQ(f.fields.number(reportTotals[3]), 5);
    EXPECT_EQ(f.fields.number(reportTotals[0]), 5);
}

}  // namespace
}  // namespace kz::run::test
