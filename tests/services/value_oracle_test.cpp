// Python as the oracle: 100,000 random doubles formatted fixed, with
// thousands and in scientific notation, and 100,000 day numbers as dates,
// equal what Python's format() and datetime give - under a locale that
// writes a decimal comma, which must change nothing.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/date_format.h"
#include "services/number_format.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Runs the Python script and returns its output file as rows of tab-separated fields. LC_ALL=C
// applies to the child process only, so the caller's comma locale stays in force here.
std::vector<std::vector<std::string>> runOracle(const char* mode, int count) {
    test::TempDir dir;
    const std::string out = (dir / "oracle.txt").string();
    const std::string cmd = "LC_ALL=C /usr/bin/python3 '" +
                            test::sourceFile("tests/services/value_oracle.py").string() + "' " + mode + " " +
                            std::to_string(count) + " 15 '" + out + "'";
    // A failed run gives no rows, which the callers' check of the row count turns into a test
    // failure before any field is read.
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(test::readFile(out));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Empty fields are kept so that later columns do not shift: two tabs in a row give an
        // empty string between them. The text after the last tab is added once the loop ends.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Python's float.hex(), read without the process locale.
double fromHex(const std::string& text) {
    std::string_view s = text;
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    // from_chars takes no "0x" in hex format, and a sign stands before that prefix, so the sign
    // has to come off first. "-0x1.8p+1" is read as "1.8p+1", 3, and negated to -3; negating at
    // the end also keeps the sign of a zero.
    if (s.substr(0, 2) == "0x") s.remove_prefix(2);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::hex);
    return negative ? -v : v;
}

std::string number(double v, std::uint32_t picture, std::uint32_t width, std::uint8_t decimals,
                   const IntlSettings& intl) {
    NumberText out;
    FormatNumberText(v, false, NumberFormat{picture, width, decimals}, intl, out);
    // The formatter returns its result in two parts; joined, they are compared with Python's
    // single string.
    return std::string(out.text.view()) + std::string(out.trailing.view());
}

// A value that rounds to zero shows no sign; Python keeps it.
std::string withoutNegativeZero(std::string s) {
    // Any digit from 1 to 9 means the value did not round to zero: "-0.00" becomes "0.00", while
    // "-0.01" keeps its sign.
    if (s.find_first_of("123456789") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

TEST(ValueOracle, NumbersEqualPythonFormat) {
    // Set before any formatting, and required to be active: without a comma locale the comparison
    // would pass without showing that the locale is ignored.
    test::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active()) << locale.why();
    const auto rows = runOracle("numbers", 100000);
    ASSERT_EQ(rows.size(), 100000u) << "python3 did not write the oracle's values";
    IntlSettings intl;
    intl.negCurrency = 1;  // a leading minus, as Python writes it
    int failures = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 4u);
        const double v = fromHex(r[0]);
        const std::string fixed = number(v, kNumFixed, 60, 2, intl);
        const std::string comma = number(v, kNumComma, 60, 2, intl);
        const std::string sci = number(v, kNumScientific, 60, 3, intl);
        // Only the two fixed forms lose a zero's sign. In scientific notation a nonzero value
        // keeps a nonzero leading digit, so the text is compared as Python wrote it.
        if (fixed != withoutNegativeZero(r[1]) || comma != withoutNegativeZero(r[2]) || sci != r[3]) {
            ADD_FAILURE() << r[0] << ": " << fixed << " " << comma << " " << sci << " / python " << r[1] << " " << r[2]
                          << " " << r[3];
            // The eleventh mismatch ends the test, so that one general error does not print
            // 100,000 messages.
            if (++failures > 10) return;
        }
    }
}

TEST(ValueOracle, DatesEqualPythonDatetime) {
    test::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active()) << locale.why();
    const auto rows = runOracle("dates", 100000);
    ASSERT_EQ(rows.size(), 100000u) << "python3 did not write the oracle's dates";
    // The order must match the script's columns: field 0 of a row is the day number and layout i
    // is compared with field i + 1, hence seven fields for six layouts.
    const std::uint32_t layouts[] = {0x1000 | 0x40, 0x2000, 1 | 0x40, 6 | 0x40, 0x4000 | 0x40, 7};
    int failures = 0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 7u);
        const DayNumber day = std::stoi(r[0]);
        for (std::size_t i = 0; i < std::size(layouts); ++i) {
            DateText t;
            FormatDatePart(day, false, layouts[i], IntlSettings(), t);
            if (t.view() != r[i + 1]) {
                ADD_FAILURE() << "day " << day << " layout " << std::hex << layouts[i] << std::dec << ": " << t.view()
                              << " / python " << r[i + 1];
                // Counted over days and layouts together, so the return leaves both loops.
                if (++failures > 10) return;
            }
        }
    }
}

}  // namespace
}  // namespace kz
