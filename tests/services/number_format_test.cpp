// Numbers in the seven styles, their negative forms, overflow, blank when
// zero and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/calendar.h"
#include "services/number_format.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

constexpr std::uint32_t kLZ = kNumLeadingZeros;
constexpr std::uint32_t kBWZ = kNumBlankWhenZero;

struct Formatted {
    std::string text, trailing;
    std::string whole() const { return text + trailing; }
};

Formatted format(double v, std::uint32_t picture, std::uint32_t width, std::uint8_t decimals,
                 const IntlSettings& intl = IntlSettings(), bool null = false) {
    NumberText out;
    FormatNumberText(v, null, NumberFormat{picture, width, decimals}, intl, out);
    return {std::string(out.text.view()), std::string(out.trailing.view())};
}

struct Case {
    double value;
    std::uint32_t picture, width;
    std::uint8_t decimals;
    const char* expected;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberFormat, StylesOverflowAndEdges) {
    const Case cases[] = {
        // Fixed: the decimal character is not a digit position.
        {1234.5, kNumFixed, 6, 2, "1234.50"},
        {12345.5, kNumFixed, 6, 2, "****.**"},
        {-1234.5, kNumFixed, 6, 2, "-1234.50"},
        {-0.004, kNumFixed, 6, 2, "0.00"},  // no sign on a value that rounds to zero
        {0.5, kNumFixed, 2, 2, ".50"},      // decimals fill the width
        {12.5, kNumFixed | kLZ, 6, 2, "0012.50"},
        {-12.5, kNumFixed | kLZ, 6, 2, "-0012.50"},
        {12345678.0, kNumFixed | kLZ, 6, 2, "****.**"},
        {1e41, kNumFixed, 10, 0, "**********"},
        {0.0, kNumFixed, 4, 1, "0.0"},
        // General: fifteen digits, then what fits; scientific when it does not.
        {123.456, kNumGeneral, 5, 0, "123.5"},
        {0.1, kNumGeneral, 10, 0, "0.1"},
        {100.0, kNumGeneral, 10, 0, "100"},
        {-1e-17, kNumGeneral, 10, 0, "0"},
        {12300000000.0, kNumGeneral, 8, 0, "1.23E+10"},
        {-12300000000.0, kNumGeneral, 9, 0, "-1.23E+10"},
        {12300000000.0, kNumGeneral, 4, 0, "****"},
        {-12345.6, kNumGeneral, 5, 0, "*****"},
        {1e100, kNumGeneral, 8, 0, "********"},
        {1e-101, kNumGeneral, 8, 0, "********"},
        // Scientific: never held to the width.
        {1500.0, kNumScientific, 1, 2, "1.50E+03"},
        {0.0, kNumScientific, 4, 2, "0.00E+00"},
        {-0.00015, kNumScientific, 4, 1, "-1.5E-04"},
        {1e100, kNumScientific, 4, 2, "********"},
        {1e100, kNumScientific, 4, 0, "*****"},
        {1.5e-100, kNumScientific, 4, 2, "1.50E-100"},  // the one exponent two digits cannot hold
        // Percent.
        {0.125, kNumPercent, 4, 1, "12.5%"},
        {-0.125, kNumPercent, 4, 1, "-12.5%"},
        // Comma and currency group the digits, and the asterisks too.
        {1234567.891, kNumComma, 9, 2, "1,234,567.89"},
        {-1234.0, kNumComma, 6, 0, "(1,234)"},
        {1234567.0, kNumComma, 7, 2, "**,***.**"},
        {1234.5, kNumCurrency, 6, 2, "$1,234.50"},
        // Style words without a form of their own show as fixed.
        {12.5, 3, 6, 2, "12.50"},
        {12.5, 0x000F, 6, 2, "12.50"},
        // Decimals beyond the width: the width's asterisks when it overflows.
        {0.5, kNumFixed, 1, 3, ".5"},
        {5.5, kNumFixed, 1, 3, "*"},
        // Widths from a damaged file are held to 254.
        {1.0, kNumFixed, 100000, 0, "1"},
        // Alignment bits do not change the text.
        {1234.5, kNumFixed | kNumAlignLeft, 6, 2, "1234.50"},
        {1234.5, kNumFixed | 0xC000, 6, 2, "1234.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.value, c.picture, c.width, c.decimals).whole(), c.expected)
            << c.value << " picture " << std::hex << c.picture << std::dec << " width " << c.width;
    }
}

TEST(NumberFormat, NullBlankAndBlankWhenZero) {
    EXPECT_EQ(format(blankNumber(), kNumFixed, 6, 2).whole(), "");
    EXPECT_EQ(format(blankNumber(), kNumGeneral, 6, 0).whole(), "");
    EXPECT_EQ(format(blankNumber(), kNumCurrency, 6, 2).whole(), "");
    EXPECT_EQ(format(1.0, kNumFixed, 6, 2, IntlSettings(), true).whole(), "****.**");
    EXPECT_EQ(format(1.0, kNumGeneral, 8, 0, IntlSettings(), true).whole(), "********");
    EXPECT_EQ(format(infiniteNumber(), kNumFixed, 6, 2).whole(), "****.**");
    EXPECT_EQ(format(-std::numeric_limits<double>::infinity(), kNumFixed, 3, 0).whole(), "***");
    EXPECT_EQ(format(kNaN, kNumScientific, 6, 1).whole(), "*******");
    EXPECT_EQ(format(kNaN, kNumPercent, 4, 1).whole(), "***.*%");
    // Blank when zero: a value that prints as zero shows nothing; asterisks stay.
    EXPECT_EQ(format(0.004, kNumFixed | kBWZ, 6, 2).whole(), "");
    EXPECT_EQ(format(0.0, kNumGeneral | kBWZ, 6, 0).whole(), "");
    EXPECT_EQ(format(0.0, kNumScientific | kBWZ, 6, 2).whole(), "");
    EXPECT_EQ(format(0.0, kNumPercent | kBWZ, 6, 2).whole(), "");
    EXPECT_EQ(format(0.0, kNumCurrency | kBWZ, 6, 2).whole(), "");
    EXPECT_EQ(format(0.006, kNumFixed | kBWZ, 6, 2).whole(), "0.01");
    EXPECT_EQ(format(1.0, kNumFixed | kBWZ, 6, 2, IntlSettings(), true).whole(), "****.**");
}

// Each negative form of the regional settings, for the comma style and for
// the currency style with the currency in front and behind.
TEST(NumberFormat, NegativeForms) {
    struct Row {
        int n;
        const char *comma, *prefixed, *suffixed;
    };
    const Row rows[] = {
        {0, "(1,234.50)", "($1,234.50)", "(1,234.50 $)"}, {1, "-1,234.50", "-$1,234.50", "-1,234.50 $"},
        {2, "-1,234.50", "$-1,234.50", "-1,234.50 $"},    {3, "1,234.50-", "$1,234.50-", "1,234.50 $-"},
        {4, "(1,234.50)", "($1,234.50)", "(1,234.50 $)"}, {5, "-1,234.50", "-$1,234.50", "-1,234.50 $"},
        {6, "1,234.50-", "$1,234.50-", "1,234.50- $"},    {7, "1,234.50-", "$1,234.50-", "1,234.50 $-"},
        {8, "-1,234.50", "-$1,234.50", "-1,234.50 $"},    {9, "-1,234.50", "-$1,234.50", "-1,234.50 $"},
        {10, "-1,234.50", "-$1,234.50", "-1,234.50 $"},
    };
    for (const Row& r : rows) {
        IntlSettings prefixed;
        prefixed.negCurrency = static_cast<std::uint8_t>(r.n);
        IntlSettings suffixed = prefixed;
        suffixed.currencyPrefix = false;
        suffixed.currency = " $";
        EXPECT_EQ(format(-1234.5, kNumComma, 6, 2, prefixed).whole(), r.comma) << r.n;
        EXPECT_EQ(format(-1234.5, kNumCurrency, 6, 2, prefixed).whole(), r.prefixed) << r.n;
        EXPECT_EQ(format(-1234.5, kNumCurrency, 6, 2, suffixed).whole(), r.suffixed) << r.n;
        // Positive values carry no negative form, and the sign of the other
        // styles is always a leading '-'.
        EXPECT_EQ(format(1234.5, kNumCurrency, 6, 2, suffixed).whole(), "1,234.50 $") << r.n;
        EXPECT_EQ(format(-1234.5, kNumFixed, 6, 2, prefixed).whole(), "-1234.50") << r.n;
    }
}

// What goes after the text is kept apart, for a cell's suffix.
TEST(NumberFormat, TrailingDecorationsKeptApart) {
    Formatted f = format(-1234.0, kNumComma, 6, 0);
    EXPECT_EQ(f.text, "(1,234");
    EXPECT_EQ(f.trailing, ")");
    f = format(0.125, kNumPercent, 4, 1);
    EXPECT_EQ(f.text, "12.5");
    EXPECT_EQ(f.trailing, "%");
    IntlSettings german;
    german.decimal = ',';
    german.thousands = '.';
    german.currencyPrefix = false;
    german.currency = " DM";
    german.negCurrency = 8;
    f = format(-1234.5, kNumCurrency, 6, 2, german);
    EXPECT_EQ(f.text, "-1.234,50");
    EXPECT_EQ(f.trailing, " DM");
    EXPECT_EQ(format(12300000000.0, kNumGeneral, 8, 0, german).whole(), "1,23E+10");
    EXPECT_EQ(format(1500.0, kNumScientific, 8, 2, german).whole(), "1,50E+03");
}

TEST(NumberFormat, Pictures) {
    auto picture = [](std::uint32_t pic, std::uint32_t width, std::uint8_t decimals,
                      const IntlSettings& intl = IntlSettings()) {
        NumberText out;
        NumberPicture(NumberFormat{pic, width, decimals}, intl, out);
        return std::string(out.text.view()) + "|" + std::string(out.trailing.view());
    };
    EXPECT_EQ(picture(kNumCurrency, 6, 2), "($9,999.99|)");
    EXPECT_EQ(picture(kNumFixed, 6, 2), "9999.99|");
    EXPECT_EQ(picture(kNumFixed | kLZ, 6, 2), "0000.00|");
    EXPECT_EQ(picture(kNumScientific, 8, 2), "x.xxE+xx|");
    EXPECT_EQ(picture(kNumScientific, 8, 0), "xE+xx|");
    EXPECT_EQ(picture(kNumGeneral, 5, 2), "99999|");
    EXPECT_EQ(picture(kNumPercent, 4, 1), "999.9%|");
    EXPECT_EQ(picture(kNumFixed, 2, 2), ".99|");
    EXPECT_EQ(picture(0, 4, 1), "999.9|");
    IntlSettings minus;
    minus.negCurrency = 1;
    EXPECT_EQ(picture(kNumComma, 7, 0, minus), "-9,999,999|");
    minus.negCurrency = 3;
    minus.currencyPrefix = false;
    minus.currency = " kr";
    EXPECT_EQ(picture(kNumCurrency, 4, 0, minus), "9,999| kr-");
}

// Numbers never go through the process locale.
TEST(NumberFormat, CommaDecimalLocaleChangesNothing) {
    test::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active()) << locale.why();
    EXPECT_EQ(format(1234.5, kNumFixed, 6, 2).whole(), "1234.50");
    EXPECT_EQ(format(1234567.891, kNumComma, 9, 2).whole(), "1,234,567.89");
    EXPECT_EQ(format(1500.0, kNumScientific, 8, 2).whole(), "1.50E+03");
    EXPECT_EQ(format(123.456, kNumGeneral, 5, 0).whole(), "123.5");
}

// An exact integer beyond 2^53 shows its own digits in every style that
// prints digits; the percent and scientific styles work with the double.
TEST(NumberFormat, ExactIntegersBeyondADouble) {
    struct Exact {
        std::int64_t value;
        std::uint32_t picture, width;
        std::uint8_t decimals;
        const char* expected;
    };
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const Exact cases[] = {
        {most, kNumFixed, 20, 0, "9223372036854775807"},
        {least, kNumFixed, 20, 0, "-9223372036854775808"},
        {9007199254740993, kNumFixed, 20, 2, "9007199254740993.00"},
        {9007199254740993, kNumFixed, 15, 0, "***************"},
        {9007199254740993, kNumFixed | kLZ, 18, 0, "009007199254740993"},
        {most, kNumComma, 20, 0, "9,223,372,036,854,775,807"},
        {least, kNumCurrency, 20, 0, "($9,223,372,036,854,775,808)"},
        {-9007199254740993, kNumGeneral, 20, 0, "-9007199254740993"},
        {9007199254740993, kNumGeneral, 12, 0, "9.007199E+15"},
        {9007199254740993, kNumPercent, 20, 0, "900719925474099200%"},
        // 2^53 itself is a double's own: the same text either way.
        {9007199254740992, kNumFixed, 20, 0, "9007199254740992"},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.expected);
        NumberText out;
        FormatNumberText(static_cast<double>(c.value), false, NumberFormat{c.picture, c.width, c.decimals},
                         IntlSettings(), out, c.value);
        EXPECT_EQ(std::string(out.text.view()) + std::string(out.trailing.view()), c.expected);
    }
}

}  // namespace
}  // namespace kz
