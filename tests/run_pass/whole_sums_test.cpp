// Sums of integers are exact while they fit in 64 bits: a total over
// values read whole (beyond 2^53) keeps its exact integer; a sum past 64
// bits, or one that meets a fraction, goes on as a double.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "model/field_entry.h"
#include "run/pass/run_fields.h"

namespace kz::run {
namespace {

struct Step {
    double value;
    std::optional<std::int64_t> exact;
};

// The total's exact integer and double after summing the steps.
std::pair<std::optional<std::int64_t>, double> sumOf(const std::vector<Step>& steps) {
    RunFields fields;
    RunField source;
    source.format.typeFlags = kFfNumeric;
    const int s = fields.add(source);
    RunField total;
    total.format.typeFlags = kFfNumeric;
    total.isTotal = true;
    total.total.source = s;
    total.total.kind = TotalKind::Sum;
    const int t = fields.add(total);
    for (const Step& step : steps) {
        fields.setNumber(s, step.value, step.exact);
        fields.accumulate(t);
    }
    return {fields.exactNumber(t), fields.number(t)};
}

TEST(WholeSums, ExactWhileTheyFitThenDouble) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const std::int64_t p53 = 9007199254740993;  // 2^53 + 1
    // The extremes cancel; two values past 2^53 add up exactly.
    auto [exact, d] = sumOf({{static_cast<double>(least), least},
                             {static_cast<double>(most), most},
                             {static_cast<double>(p53), p53},
                             {static_cast<double>(p53), p53}});
    EXPECT_EQ(exact, std::optional<std::int64_t>(18014398509481985));
    EXPECT_EQ(d, 18014398509481984.0);
    // Whole doubles of a table (no exact form) count as integers too.
    std::tie(exact, d) = sumOf({{3, std::nullopt}, {static_cast<double>(p53 - 1), std::nullopt}});
    EXPECT_EQ(exact, std::optional<std::int64_t>(9007199254740995));
    // Past 64 bits: the double sum.
    std::tie(exact, d) = sumOf({{static_cast<double>(most), most}, {1, 1}});
    EXPECT_EQ(exact, std::nullopt);
    EXPECT_EQ(d, 9223372036854775808.0);
    // A fraction: the double from there on.
    std::tie(exact, d) = sumOf({{0.5, std::nullopt}, {static_cast<double>(p53), p53}});
    EXPECT_EQ(exact, std::nullopt);
    EXPECT_EQ(d, 9007199254740992.0);
}

}  // namespace
}  // namespace kz::run
