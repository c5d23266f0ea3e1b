// Driver date and time texts, with fractions in one unit.
#include <gtest/gtest.h>

#include "sql/date_time_text.h"

namespace kz::sql {
namespace {

TEST(DateTimeText, PartsAndFractions) {
    // Fractions come out in microseconds: ".5" is 500000, and a seventh digit is cut, not rounded,
    // so ".1234567" gives 123456. A missing date or time leaves zeros. The offset "+02" is
    // accepted but does not move the hour, which stays 7. A year of two digits is refused.
    const struct {
        const char* text;
        bool ok;
        int y, mo, d, h, mi, s, micro;
    } cases[] = {
        {"1999-12-31 23:59:58.5", true, 1999, 12, 31, 23, 59, 58, 500000},
        {"1999-12-31 23:59:58.500", true, 1999, 12, 31, 23, 59, 58, 500000},
        {"1999-12-31 23:59:58.000001", true, 1999, 12, 31, 23, 59, 58, 1},
        {"1999-12-31 23:59:58.1234567", true, 1999, 12, 31, 23, 59, 58, 123456},
        {"2024-02-29", true, 2024, 2, 29, 0, 0, 0, 0},
        {"07:30:00", true, 0, 0, 0, 7, 30, 0, 0},
        {"2024-02-29T07:30:00+02", true, 2024, 2, 29, 7, 30, 0, 0},
        {"24-02-29", false, 0, 0, 0, 0, 0, 0, 0},
        {"2024-02-29 25:00:00", false, 2024, 2, 29, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SqlDateTime t;
        ASSERT_EQ(ParseDateTimeText(c.text, t), c.ok);
        // After a refused text the parts are not compared, so the numbers in those rows have no
        // effect.
        if (!c.ok) continue;
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
        EXPECT_EQ(t.minute, c.mi);
        EXPECT_EQ(t.second, c.s);
        EXPECT_EQ(t.fraction, c.micro);
    }
}

}  // namespace
}  // namespace kz::sql
