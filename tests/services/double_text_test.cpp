// Fixed-decimal printing against the general conversion (what printf
// writes in the C locale) over values whose rounding is easy, hard (ties
// and near-ties) and out of the quick path's reach.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "services/double_text.h"

namespace kz {
namespace {

std::string general(double v, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string fixed(double v, int decimals) {
    char buf[400];
    const std::size_t n = printFixed(v, decimals, buf, sizeof buf);
    return std::string(buf, n);
}

TEST(DoubleText, FixedMatchesTheGeneralConversion) {
    const double cases[] = {0.0,           -0.0,   0.125,  2.675, 1.005,     -1.005,        0.5,   1.5,
                            2.5,           -0.001, 99.995, 1e11,  1e12,      1e15,          -7.25, 0.045,
                            123456789.125, 1e-9,   5e-10,  0.1,   1234.5678, 999999999999.5};
    for (double v : cases)
        for (int d = 0; d <= 11; ++d) EXPECT_EQ(fixed(v, d), general(v, d)) << v << " " << d;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> money(-1e7, 1e7);
    std::uniform_int_distribution<int> cents(-100000000, 100000000);
    for (int i = 0; i < 200000; ++i) {
        const double v = i % 2 ? money(rng) : cents(rng) / 1000.0;  // many exact ties at 2 decimals
        const int d = i % 6;
        ASSERT_EQ(fixed(v, d), general(v, d)) << v << " " << d;
    }
    char small[4];
    EXPECT_EQ(printFixed(1234.5, 1, small, sizeof small), 0u);  // does not fit
}

}  // namespace
}  // namespace kz
