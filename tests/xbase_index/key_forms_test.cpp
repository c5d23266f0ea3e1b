// Value form <-> stored form of index keys, and the MDX decimal keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "xbase/index/index_types.h"
#include "xbase/index/key_forms.h"

namespace kz {
namespace {

IndexHandle handleOf(IndexKind kind, int keyLength, int keyType) {
    IndexHandle h;
    h.kind = kind;
    h.keyLength = keyLength;
    h.keyType = keyType;
    return h;
}

std::string hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(KeyForms, BinaryKeysOfTheFoxProAndNsxKinds) {
    struct {
        IndexKind kind;
        int length;
        double value;
        const char* stored;
        bool inexact;
        double back;
    } cases[] = {
        {CdxIndex, 8, 0.0, "8000000000000000", false, 0.0},    {CdxIndex, 8, -1.0, "400FFFFFFFFFFFFF", false, -1.0},
        {NsxIndex, 8, 1.0, "BFF0000000000000", false, 1.0},    {IdxIndex, 4, 5.5, "80000005", true, 5.0},
        {CompactIdxIndex, 4, -5.5, "7FFFFFFB", true, -5.0},    {CdxIndex, 4, 3e9, "FFFFFFFF", true, 2147483647.0},
        {CdxIndex, 4, -3e9, "00000000", false, -2147483648.0}, {NsxIndex, 4, 7.0, "80000007", false, 7.0},
    };
    for (const auto& c : cases) {
        const IndexHandle h = handleOf(c.kind, c.length, 'N');
        std::string key = numberKey(c.value);
        bool inexact = false;
        keyFromValue(key, h, inexact);
        EXPECT_EQ(hex(key), c.stored) << c.value;
        EXPECT_EQ(inexact, c.inexact) << c.value;
        ASSERT_TRUE(valueFromKey(key, h));
        EXPECT_EQ(keyNumber(key), c.back) << c.value;
    }
    // Stored forms compare as bytes in the order of the values.
    const IndexHandle h = handleOf(CdxIndex, 8, 'N');
    std::string prev;
    for (double v : {-1e10, -2.5, -1.0, -1e-300, 0.0, 1e-300, 1.0, 2.5, 1e10}) {
        std::string key = numberKey(v);
        bool inexact = false;
        keyFromValue(key, h, inexact);
        if (!prev.empty()) {
            EXPECT_LT(prev, key) << v;
        }
        prev = key;
    }
    // Character keys are left alone.
    std::string text = "ABC  ";
    bool inexact = false;
    keyFromValue(text, handleOf(CdxIndex, 5, 'C'), inexact);
    EXPECT_EQ(text, "ABC  ");
}

TEST(KeyForms, NtxNumberTexts) {
    const IndexHandle h = handleOf(NtxIndex, 5, 'N');
    std::string key = "-12.5";
    bool inexact = false;
    keyFromValue(key, h, inexact);
    EXPECT_EQ(key, ",+*.'");
    ASSERT_TRUE(valueFromKey(key, h));
    EXPECT_EQ(key, "-12.5");
    key = "012.5";
    keyFromValue(key, h, inexact);
    EXPECT_EQ(key, "012.5");
    // A text that starts below "-" and is not a converted minus cannot come back.
    key = " 12.5";
    EXPECT_FALSE(valueFromKey(key, h));
    // Converted negative keys sort below positive ones, larger magnitudes first.
    std::string a = "-20.0", b = "-10.0", c = "000.0";
    keyFromValue(a, h, inexact);
    keyFromValue(b, h, inexact);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST(KeyForms, Sig8410DatesAndIntegers) {
    const IndexHandle dates = handleOf(Sig8410Index, 4, 'D' | (2 << 8));
    std::string key = numberKey(2415386.0);  // 1 January 1901
    bool inexact = false;
    keyFromValue(key, dates, inexact);
    std::int32_t stored = 0;
    std::memcpy(&stored, key.data(), 4);
    EXPECT_EQ(stored, 1);
    ASSERT_TRUE(valueFromKey(key, dates));
    EXPECT_EQ(keyNumber(key), 2415386.0);
    key = numberKey(kBlankNumber);
    keyFromValue(key, dates, inexact);
    std::memcpy(&stored, key.data(), 4);
    EXPECT_EQ(stored, 0);
    ASSERT_TRUE(valueFromKey(key, dates));
    EXPECT_EQ(keyNumber(key), kBlankNumber);

    const IndexHandle ints = handleOf(Sig8410Index, 4, 'N' | (3 << 8));
    key = numberKey(kBlankNumber);
    keyFromValue(key, ints, inexact);
    std::uint32_t raw = 0;
    std::memcpy(&raw, key.data(), 4);
    EXPECT_EQ(raw, 0x80000000u);
    key = numberKey(-42.9);
    keyFromValue(key, ints, inexact);
    ASSERT_TRUE(valueFromKey(key, ints));
    EXPECT_EQ(keyNumber(key), -42.0);
}

TEST(KeyForms, MdxDecimalKeys) {
    std::uint8_t zero[12], plus[12], minus[12];
    ASSERT_TRUE(encodeBcdKey(0.0, zero));
    EXPECT_EQ(zero[0] | (zero[1] << 8), 308);
    for (int i = 2; i < 12; ++i) EXPECT_EQ(zero[i], 0);
    ASSERT_TRUE(encodeBcdKey(1.5, plus));
    EXPECT_EQ(plus[0] | (plus[1] << 8), 309);
    EXPECT_EQ(plus[2], 0x15);
    for (int i = 3; i < 12; ++i) EXPECT_EQ(plus[i], 0);
    ASSERT_TRUE(encodeBcdKey(-1.5, minus));
    EXPECT_EQ(minus[0] | (minus[1] << 8), 309 + 0x8000);
    EXPECT_EQ(compareBcdKeys(minus, plus), -2);
    EXPECT_EQ(compareBcdKeys(plus, plus), 0);

    std::uint8_t top[12];
    ASSERT_TRUE(encodeBcdKey(kLargestNumber, top));
    EXPECT_EQ(top[0] | (top[1] << 8), 0x03FF);
    EXPECT_EQ(top[11], 0x99);
    EXPECT_EQ(decodeBcdKey(top), kLargestNumber);

    // Values come back to 15 significant digits and keep their order.
    const double values[] = {-123456.789, -2.0, -0.001, 0.5, 3.0, 42.25, 98765432.1, 1e20};
    std::uint8_t prev[12] = {};
    bool first = true;
    for (double v : values) {
        std::uint8_t key[12];
        ASSERT_TRUE(encodeBcdKey(v, key));
        EXPECT_NEAR(decodeBcdKey(key), v, std::abs(v) * 1e-14) << v;
        if (!first) {
            EXPECT_LT(compareBcdKeys(prev, key), 0) << v;
        }
        std::memcpy(prev, key, 12);
        first = false;
    }
    std::uint8_t tiny[12];
    EXPECT_FALSE(encodeBcdKey(1e-320, tiny));
}

// Keys as another dBASE-layout writer stores them: the same exponent in the
// low bits of the word, and the count of stored digits in bits 10 to 14,
// which neither the decoding nor the comparison may take into account.
TEST(KeyForms, MdxDecimalKeysWithADigitCount) {
    struct {
        double value;
        std::uint8_t stored[12];
    } cases[] = {
        {0.0, {0x34, 0x01}},         {1.5, {0x35, 0x09, 0x15}},  {-1.5, {0x35, 0x89, 0x15}},
        {150.0, {0x37, 0x0D, 0x15}}, {0.05, {0x33, 0x09, 0x50}}, {-1234.5678, {0x38, 0xA1, 0x12, 0x34, 0x56, 0x78}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(decodeBcdKey(c.stored), c.value) << c.value;
        std::uint8_t ours[12];
        ASSERT_TRUE(encodeBcdKey(c.value, ours));
        EXPECT_EQ(compareBcdKeys(c.stored, ours), 0) << c.value;
        EXPECT_EQ(compareBcdKeys(ours, c.stored), 0) << c.value;
    }
    EXPECT_LT(compareBcdKeys(cases[2].stored, cases[1].stored), 0);
    EXPECT_LT(compareBcdKeys(cases[4].stored, cases[1].stored), 0);
    EXPECT_GT(compareBcdKeys(cases[3].stored, cases[1].stored), 0);
}

// Zero's exponent word (308) is above that of small positive values (0.05
// has 307), so keys near zero compare by value, not by exponent first.
TEST(KeyForms, MdxDecimalKeysNearZeroCompareByValue) {
    const double ordered[] = {-1e300, -1.5, -0.05, -1e-300, 0.0, 1e-300, 0.001, 0.05, 0.1, 1.5, 1e300};
    for (double a : ordered)
        for (double b : ordered) {
            std::uint8_t ka[12], kb[12];
            ASSERT_TRUE(encodeBcdKey(a, ka));
            ASSERT_TRUE(encodeBcdKey(b, kb));
            const int cmp = compareBcdKeys(ka, kb);
            EXPECT_EQ(cmp < 0, a < b) << a << " vs " << b;
            EXPECT_EQ(cmp == 0, a == b) << a << " vs " << b;
        }
    // A zero written with another exponent word, or a first digit of 0, is
    // still the value it holds.
    const std::uint8_t oddZero[12] = {0x35, 0x01};
    const std::uint8_t shifted[12] = {0x37, 0x01, 0x01, 0x50};  // 0.15 x 10^2 = 15
    std::uint8_t zero[12], fifteen[12];
    ASSERT_TRUE(encodeBcdKey(0.0, zero));
    ASSERT_TRUE(encodeBcdKey(15.0, fifteen));
    EXPECT_EQ(compareBcdKeys(oddZero, zero), 0);
    EXPECT_EQ(compareBcdKeys(shifted, fifteen), 0);
}

}  // namespace
}  // namespace kz
