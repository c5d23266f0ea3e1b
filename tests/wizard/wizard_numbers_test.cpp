// The wizard's numbers: one-decimal inch texts from 32-bit positions,
// halves to even, and texts in the user's format under "." and ",".
#include <gtest/gtest.h>

#include "wizard/wizard_numbers.h"

namespace kz::wiz {
namespace {

// Halves go up here, unlike in roundHalfEven: 3.25 and 4.25 are exact in binary and give 3.3 and
// 4.3, where rounding to even would give 3.2 and 4.2.
TEST(WizardNumbers, InchesTextRoundsTheTenthOfTheThirtyTwoBitValue) {
    struct Case {
        float value;
        const char* text;
    } const cases[] = {
        {3.96f, "4.0"},
        {0.04f, "0.0"},
        {3.75f, "3.8"},
        {7.5f, "7.5"},
        {3.25f, "3.3"},
        {4.25f, "4.3"},
        {0.0f, "0.0"},
        {12.1f, "12.1"},
        // 2.35 + 1.0 + 0.1 held in 32 bits lies just below 3.45.
        {static_cast<float>(1.0 + static_cast<double>(static_cast<float>(2.35)) + 0.1), "3.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(inchesText(c.value), c.text) << c.value;
}

// 2.5 is the case that tells this rule from rounding up, which would give 3; for 3.5 and 77.5 both
// rules agree.
TEST(WizardNumbers, HalvesGoToTheEvenNumber) {
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(77.5), 78);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
}

TEST(WizardNumbers, UserNumbersUnderAPointAndACommaLocale) {
    for (const std::string sep : {".", ","}) {
        const std::string seven = "7" + sep + "5";
        // The result is an optional, so it is dereferenced here and tested for emptiness with
        // "abc". Blanks around the number are accepted.
        EXPECT_DOUBLE_EQ(*parseUserNumber(seven, sep), 7.5) << sep;
        EXPECT_DOUBLE_EQ(*parseUserNumber(" 12 ", sep), 12) << sep;
        EXPECT_FALSE(parseUserNumber("abc", sep)) << sep;
        EXPECT_EQ(userNumberText(7.5, sep), seven);
        EXPECT_EQ(userNumberText(0.125, sep), "0" + sep + "125");
        // fixedText pads to the decimals asked for, while userNumberText writes just the digits
        // needed, as in 7.5.
        EXPECT_EQ(fixedText(3.81, 3, sep), "3" + sep + "810");
    }
    // No separator is passed, so reading stops at the comma and gives 3; text without a leading
    // number gives 0.
    EXPECT_DOUBLE_EQ(leadingNumber("3,5"), 3);
    EXPECT_DOUBLE_EQ(leadingNumber("abc"), 0);
    EXPECT_EQ(replaceFirst("2,5,1", ',', "."), "2.5,1");
}

}  // namespace
}  // namespace kz::wiz
