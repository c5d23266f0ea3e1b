// Numbers read as the driver's text: the same double as the driver's
// strtod in the "C" locale, for plain numbers and for the texts that are
// not; and which columns are read so.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "sql/driver_number.h"

namespace kz::sql {
namespace {

TEST(DriverNumber, TheDoubleStrtodReadsInTheCLocale) {
    // A comma decimal point in the program's locale changes nothing.
    const char* const before = setlocale(LC_NUMERIC, nullptr);
    // A copy, because the string setlocale returns may be overwritten by the next call, and the
    // name is needed at the end to restore the locale.
    const std::string kept = before ? before : "C";
    // Where the German locale is not installed this is false: the comparisons still run in the
    // locale in force, and there is nothing to restore.
    const bool german = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // A separate locale object for strtod_l, so the reference reads a decimal point whatever the
    // process locale is.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, nullptr);
    for (const char* text : {"0",
                             "-0",
                             "0.25",
                             "-298.75",
                             "1234567890123456789",
                             "9007199254740993",
                             "0.30000000000000004",
                             "2.675",
                             "1e300",
                             "1e400",
                             "-1e400",
                             "4.9e-324",
                             "1e-400",
                             "Infinity",
                             "-Infinity",
                             "NaN",
                             "+5",
                             " 12",
                             "0x1A",
                             "12abc",
                             "1,5",
                             "abc",
                             "",
                             ".5",
                             "5.",
                             "1.0e+70",
                             "-.5",
                             "-0.00",
                             "123456789012345",
                             "1234567890123456",
                             "0.123456789012345",
                             "000000000000000.1",
                             "99999999999999.9",
                             "-",
                             ".",
                             "1.2.3",
                             "1-2"}) {
        const double ours = numberFromDriverText(text);
        const double theirs = strtod_l(text, nullptr, c);
        // NaN is tested apart because its bits may differ between two valid NaNs.
        if (std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours)) << text;
        } else {
            // Bytes are compared because == would take -0 and 0 as equal; texts such as "-0.00"
            // must keep their sign.
            EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text << ": " << ours << " / " << theirs;
        }
    }
    // Only the text's own bytes are read.
    EXPECT_EQ(numberFromDriverText(std::string_view("12345", 2)), 12.0);
    freelocale(c);
    if (german) setlocale(LC_NUMERIC, kept.c_str());
}

TEST(DriverNumber, PlainDecimalsAsStrtodReadsThem) {
    // Every digit count and place of the point, and decimals whose
    // division rounds either way: bit for bit the C library's double.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(c, nullptr);
    // A fixed start makes every run produce the same 200,000 texts, so a failing one comes back.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // One to 15 digits. Without its point such a number stays below 2^53, so a double holds it
        // exactly and only the scaling by a power of ten can round.
        const int digits = 1 + static_cast<int>((state >> 60) % 15);
        // From 0 to digits, but both ends write no point: the loop skips it before the first digit
        // and stops before reaching digits. That gives whole numbers as well as decimals.
        const int point = static_cast<int>((state >> 52) % (digits + 1));
        std::string text = (state & 1) ? "-" : "";
        // The 56 bits left reach about 7.2 * 10^16, enough for 15 digits. They are taken from the
        // low end: source 4321 with three digits and point 1 gives "1.23". Leading zeros can
        // occur.
        std::uint64_t source = state >> 8;
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) text += '.';
            text += static_cast<char>('0' + source % 10);
            source /= 10;
        }
        const double ours = numberFromDriverText(text);
        const double theirs = strtod_l(text.c_str(), nullptr, c);
        ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << text;
    }
    freelocale(c);
}

// The SQL type alone does not decide. A money column is reported as a double or decimal, but its
// text carries a currency sign and commas, so the type name is checked too, in either case. The
// size counts as well: a numeric of 40 is read as text, one of 1000 is not.
TEST(DriverNumber, ColumnsReadAsText) {
    const struct {
        int sqlType;
        std::uint64_t size;
        const char* typeName;
        bool asText;
    } cases[] = {
        {SQL_INTEGER, 10, "int4", true},    {SQL_BIGINT, 19, "int8", true},
        {SQL_SMALLINT, 5, "int2", true},    {SQL_DOUBLE, 15, "float8", true},
        {SQL_REAL, 7, "float4", true},      {SQL_DECIMAL, 12, "numeric(12,2)", true},
        {SQL_NUMERIC, 40, "numeric", true}, {SQL_NUMERIC, 1000, "numeric", false},  // a text longer than the cell
        {SQL_DOUBLE, 15, "money", false},                                           // "$1,234.56"
        {SQL_DECIMAL, 19, "MONEY", false},  {SQL_VARCHAR, 20, "varchar", false},
        {SQL_TYPE_DATE, 10, "date", false},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so nothing set for one column carries over to the next.
        qe::ColumnInfo info;
        info.sqlType = c.sqlType;
        info.size = c.size;
        info.typeName = c.typeName;
        EXPECT_EQ(readsNumberAsText(info), c.asText) << c.typeName << " " << c.size;
    }
}

}  // namespace
}  // namespace kz::sql
