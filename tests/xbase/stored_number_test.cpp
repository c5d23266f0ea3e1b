// Numbers stored as text, read in one pass: the same value, blank and
// unreadable cases as the rule (isInvalidNumberText) with from_chars over
// a window of 30 characters give.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "model/number_text.h"
#include "xbase/stored_number.h"

namespace kz {
namespace {

// The reading of a stored number spelt out step by step: the text ends at
// a NUL, trailing blanks go, the rule decides, from_chars reads.
StoredNumber reference(const std::string& field, double& value) {
    std::size_t n = field.size();
    // The cut at the NUL comes before the trim, so blanks standing in front of a NUL go too: "  \0
    // 9" shrinks to two blanks, then to nothing, and is Blank.
    if (const auto nul = field.find('\0'); nul != std::string::npos) n = nul;
    while (n > 0 && field[n - 1] == ' ') --n;
    const char* text = field.data();
    const char* end = text + n;
    value = 0;
    if (n == 0) return StoredNumber::Blank;
    if (isInvalidNumberText(text, end)) return StoredNumber::Invalid;
    // from_chars takes neither leading white space nor a plus sign, so both are stepped over here;
    // a minus sign stays for it to read.
    const char* p = text;
    while (p < end && isNumberTextSpace(*p)) ++p;
    if (p < end && *p == '+') ++p;
    // The window starts after the spaces and the plus, and a minus uses up one of its places. Of
    // 33 digits in a row the first 30 are converted and the last three are dropped.
    const char* last = std::min<const char*>(p + 30, end);
    double d = 0;
    // A failed conversion leaves value at 0 and the answer is still Value; the rule alone decides
    // what is Invalid.
    if (std::from_chars(p, last, d, std::chars_format::general).ec == std::errc()) value = d;
    return StoredNumber::Value;
}

void expectSame(const std::string& field) {
    double want = 0, got = 0;
    const StoredNumber a = reference(field, want);
    const StoredNumber b = readStoredNumber(field.data(), static_cast<std::uint32_t>(field.size()), got);
    ASSERT_EQ(static_cast<int>(b), static_cast<int>(a)) << '"' << field << '"';
    if (a == StoredNumber::Value) {
        // Bit for bit, the sign of zero included.
        std::uint64_t x, y;
        // Compared as doubles, -0.0 and 0.0 would be equal; as integers they differ, which the
        // "-0" case needs.
        std::memcpy(&x, &want, 8);
        std::memcpy(&y, &got, 8);
        EXPECT_EQ(y, x) << '"' << field << "\" " << want << " " << got;
    }
}

TEST(StoredNumbers, AgreeWithTheRuleAndFromChars) {
    const char* cases[] = {
        "",
        "     ",
        "  12",
        "12  ",
        "-12.50",
        "+7",
        " +7 ",
        "-0",
        "-.5",
        ".5",
        "5.",
        ".",
        "-",
        "+",
        " - ",
        "1.2.3",
        "1-",
        "--1",
        "+-1",
        "- 1",
        "1 2",
        "1e5",
        "12\0xy",
        "  \0 9",
        "\t7",
        " \t ",
        "7\t",
        "\t",
        "0000000000123.4500",
        "9007199254740993",
        "9007199254740992",
        "12345678901234567890",
        "0.1",
        "0.3",
        "123456789.123456789",
        "1.00000000000000000000001",
        "3.1415926535897932384626",
        "-99999999999999999999999999999999",
        "123456789012345678901234567890123",
        "000000000000000000000000000001.5",
        "      123456789012345678901234567890.5",
        "1234567890.1234567890123",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "2.2250738585072014",
        "4503599627370497.5",
        "                ",
        "        \t",
        "        \t 7",
        "                -12.5",
        "         1",
        "        -1",
        "       \t1",
        "               1",
        "                7",
        "       1.5       ",
        "               \t",
        "          .",
    };
    // The conversion to std::string ends at the first NUL, so "12\0xy" arrives here as "12". The
    // calls below pass lengths to bring in the bytes behind the NUL.
    for (const char* c : cases) expectSame(c);
    expectSame(std::string("12\0xy", 5));
    expectSame(std::string("  \0 9", 5));
    expectSame(std::string("7 \0\0", 4));
    expectSame(std::string("        \0       9", 17));
    expectSame(std::string("           \0", 12));
    expectSame(std::string("       \0 12", 11));
}

TEST(StoredNumbers, RandomTextsOfNumberCharacters) {
    std::mt19937 rng(20261213);
    const char alphabet[] = "0123456789012345678901234567890123456789.. -+";
    // 40 of the 45 characters are digits. The upper bound 44 is inclusive and leaves out the
    // literal's closing NUL.
    std::uniform_int_distribution<int> length(0, 40), pick(0, sizeof alphabet - 2);
    for (int i = 0; i < 200000; ++i) {
        std::string field(static_cast<std::size_t>(length(rng)), ' ');
        for (char& c : field) c = alphabet[pick(rng)];
        expectSame(field);
        if (HasFatalFailure()) return;
    }
    // Well-formed numbers of every length, right-aligned as tables store them.
    std::uniform_int_distribution<int> digits(1, 24), point(0, 24);
    for (int i = 0; i < 200000; ++i) {
        std::string number;
        if (rng() & 1) number += '-';
        // A point position at or past the digit count gives a number without a point; position 0
        // puts the point first, as in ".5".
        const int n = digits(rng), at = point(rng);
        for (int d = 0; d < n; ++d) {
            if (d == at) number += '.';
            number += static_cast<char>('0' + rng() % 10);
        }
        // max keeps the subtraction from wrapping below zero: "-12.5" gets 15 blanks, a number of
        // 26 characters gets none.
        std::string field(std::max<std::size_t>(number.size(), 20) - number.size(), ' ');
        expectSame(field + number);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace kz
