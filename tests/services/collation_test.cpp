/*
 * Checks text comparison and wildcard matching under three orders: plain bytes, an emulation of
 * Windows word order, and sort-order tables with expansions. The comparison functions go through
 * hooks and settings shared by the whole process, so a test that installs tables or changes a
 * setting affects later calls until they are reset. The fixture does that reset on both sides of
 * each test. Matching is checked with fixed cases, then against a simple recursive definition on
 * generated patterns, and finally on an input that would stall a backtracking matcher.
 */
#include "services/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kz {
namespace {

// Reduces a result to -1, 0 or 1, for comparisons where only the direction is expected.
int sign(int v) { return (v > 0) - (v < 0); }

// Every test starts and ends with the byte-comparing defaults.
class Collation : public ::testing::Test {
protected:
    void SetUp() override {
        // Hooks and settings are separate state, and resetting one leaves the other as it was, so
        // both are done.
        restoreDefaultComparisonHooks();
        comparisonSettings() = ComparisonSettings{};
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Collation, DefaultHooksCompareBytes) {
    EXPECT_GT(textCompare("abc", "ABC", false, false), 0);
    EXPECT_EQ(textCompare("abc", "ABC", false, true), 0);
    EXPECT_LT(textCompare("ab", "abc", false, false), 0);
    // Bytes above 127 compare unsigned.
    EXPECT_GT(textCompare("\xE9", "z", false, false), 0);
    EXPECT_EQ(textCompareNoCase("\xC9T\xC9", "\xE9t\xE9"), 0);  // accented letters fold too

    // The size of these results is the one-based place of the first difference: c against d in
    // third place gives -3. A text that ends early differs where its end meets the other's next
    // character, here also third.
    EXPECT_EQ(strCompareNoCase("abc", "ABD"), -3);
    EXPECT_EQ(strCompareNoCase("abd", "ABC"), 3);
    EXPECT_EQ(strCompareNoCase("Abc", "aBC"), 0);
    EXPECT_EQ(strCompareNoCase("ab", "abc"), -3);

    const char* a = "a";
    const char* b = "A";
    // Equal because the default settings ignore case; the next check turns that off.
    EXPECT_EQ(charCompare(a, b), 0);
    comparisonSettings().caseInsensitive = false;
    EXPECT_EQ(charCompare(a, b), 1);
    EXPECT_EQ(a[0], 'a');  // cursors not moved
}

TEST_F(Collation, PrefixComparison) {
    EXPECT_EQ(textCompareLen("SMITHSON", "SMITH", 5, false, false), 0);
    // The sixth place compares S with the end of the shorter text, and the end sorts first.
    EXPECT_GT(textCompareLen("SMITHSON", "SMITH", 6, false, false), 0);
    EXPECT_EQ(textCompareLen("smith", "SMITH", 5, false, true), 0);
    // At most 251 characters of each text count.
    const std::string a(300, 'x');
    std::string b = a;
    b[260] = 'y';
    EXPECT_EQ(compareTextPrefix(a.c_str(), b.c_str(), 300, false, false), 0);
    // Index 250 is the 251st character, the last that counts; index 260 above lay beyond it, so
    // that change went unseen.
    b[250] = 'y';
    EXPECT_LT(compareTextPrefix(a.c_str(), b.c_str(), 300, false, false), 0);
}

TEST_F(Collation, WindowsEmulationOrdersWords) {
    // Hyphen and apostrophe are ignored first; accents follow their letter;
    // lower case before upper case; digits before letters.
    std::vector<std::string> words = {"coop",    "co-op", "Co-op", "c\xF4te", "cote",    "C\xF4te",
                                      "cot\xE9", "2nd",   "Zebra", "apple",   "\xC6sop", "Aesop"};
    // The third argument, false, keeps case significant, which fixes the order of co-op and Co-op.
    std::sort(words.begin(), words.end(), [](const std::string& x, const std::string& y) {
        return windowsCompare(x.c_str(), y.c_str(), false) < 0;
    });
    const std::vector<std::string> expected = {"2nd",   "Aesop", "\xC6sop", "apple",   "coop",    "co-op",
                                               "Co-op", "cote",  "cot\xE9", "c\xF4te", "C\xF4te", "Zebra"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(windowsCompare("ABC", "abc", true), 0);
    EXPECT_GT(windowsCompare("ABC", "abc", false), 0);
    EXPECT_EQ(windowsCompare("same", "same", false), 0);
    setKeyCompare(KeyCompare::Windows);
    // With the hyphen passed over, coop meets cop and o sorts before p. The length of 10 exceeds
    // both texts, so the comparison stops at their ends.
    EXPECT_LT(textCompareLen("co-op", "cop", 10, false, false), 0);
}

SortOrderTables sampleTables() {
    SortOrderTables t;
    t.expansions = {{0xDF, 's', 's'}};  // sharp s as s s
    t.expansionsNoCase = 1;
    t.secondary = {{0xE9, 'e'}};  // e acute like e
    t.secondaryNoCase = 1;
    t.primary = {{0xC6, 'A'}};  // AE ligature right after A
    t.primaryNoCase = 0;
    return t;
}

TEST_F(Collation, SortOrderTables) {
    // The tables are passed straight to srtCompare, so no hook is installed here.
    const SortOrderTables t = sampleTables();
    struct Case {
        const char* a;
        const char* b;
        bool secondary;
        int expected;  // sign
    };
    // Each pair is tried for its primary order, and some again with the secondary flag, which only
    // breaks ties. For e acute + t against ez, the accent is a tie at first and t before z
    // decides, giving -1. Sharp s against st compares s s with s t, also -1.
    const Case cases[] = {
        {"stra\xDF"
         "e",
         "strasse", false, 0},
        {"stra\xDF"
         "e",
         "strasse", true, 1},  // the expansion sorts after its spelling
        {"strasse",
         "stra\xDF"
         "e",
         true, -1},
        {"\xDF", "st", false, -1},
        {"\xDF", "s", false, 1},  // expansion against a text that ends
        {"\xE9", "e", false, 0},
        {"\xE9", "e", true, 1},
        {"\xE9t", "ez", true, -1},  // a later primary difference decides first
        {"\xC6", "A", false, 1},    // never equal to A
        {"\xC6", "B", false, -1},
        {"\xC6", "A", true, 1},
        {"abc", "abd", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(srtCompare(t, c.a, c.b, c.secondary, false)), c.expected);
    }
}

TEST_F(Collation, InstalledTablesSwitchTheHooksAndRestore) {
    installSortOrderTables(sampleTables());
    EXPECT_EQ(textCompare("\xE9", "e", false, false), 0);
    EXPECT_GT(textCompareNoCase("\xE9", "e"), 0);  // names compare with the secondary flag
    // Installing the tables already changed textCompare; the key comparison is chosen separately,
    // and textCompareLen below depends on it.
    setKeyCompare(KeyCompare::SortOrder);
    // The length counts bytes, and e acute is one byte here, so 4 covers the whole word.
    EXPECT_EQ(textCompareLen("caf\xE9XYZ", "cafeABC", 4, false, false), 0);
    EXPECT_GT(textCompareLen("caf\xE9XYZ", "cafeABC", 5, false, false), 0);  // X after A
    EXPECT_EQ(textCompareLen("ab", "ab", 5, false, false), 0);
    // Keys of exactly n bytes without a terminator, and keys past the stack copy.
    const char keyA[4] = {'c', 'a', 'f', '\xE9'};
    const char keyB[4] = {'c', 'a', 'f', 'e'};
    EXPECT_EQ(textCompareLen(keyA, keyB, 4, false, false), 0);
    // The accented letter is byte 301 and ties with e. Only a length of 302 reaches the digits,
    // where 1 sorts before 2.
    const std::string longA = std::string(300, 'x') + "\xE9" + "1";
    const std::string longB = std::string(300, 'x') + "e" + "2";
    EXPECT_EQ(textCompareLen(longA.c_str(), longB.c_str(), 301, false, false), 0);
    EXPECT_LT(textCompareLen(longA.c_str(), longB.c_str(), 302, false, false), 0);
    // Pattern matching sees the expansion: one pattern character, two text ones.
    EXPECT_TRUE(
        wildcardMatch("stra\xDF"
                      "e",
                      "strasse"));
    EXPECT_TRUE(wildcardMatch("*\xDF*", "grosse"));
    // Sharp s needs two s characters, but the text ends in s t.
    EXPECT_FALSE(wildcardMatch("stra\xDF", "strast"));

    // Removing the tables must undo both effects, the equal accents and the expansion in patterns.
    restoreDefaultComparisonHooks();
    EXPECT_EQ(sortOrderTables(), nullptr);
    EXPECT_NE(textCompare("\xE9", "e", false, false), 0);
    EXPECT_FALSE(
        wildcardMatch("stra\xDF"
                      "e",
                      "strasse"));
}

TEST_F(Collation, WildcardMatching) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A backslash makes the next character literal, and one at the very end stands for itself. A
    // star may take nothing, a question mark needs exactly one character. The abc and ABC pair
    // matches because case is ignored by default.
    const Case cases[] = {
        {"A*C", "ABC", true},
        {"A*C", "AC", true},
        {"A*C", "ABCD", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"***", "abc", true},
        {"a**b", "ab", true},
        {"?", "", false},
        {"abc", "ab", false},
        {"*a*a*a*b", "aaaaaaaaab", true},
        {"*a*a*a*b", "aaaaaaaaaa", false},
        {"a\\?c", "a?c", true},
        {"a\\?c", "abc", false},
        {"x\\", "x\\", true},
        {"abc", "ABC", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    }
    comparisonSettings().caseInsensitive = false;
    EXPECT_FALSE(wildcardMatch("abc", "ABC"));
    comparisonSettings().plainMatching = true;
    EXPECT_FALSE(wildcardMatch("abc", "ABC"));
    // Plain matching is still on here: it keeps wildcards working and follows the case setting.
    comparisonSettings().caseInsensitive = true;
    EXPECT_TRUE(wildcardMatch("a*C", "Abc"));

    comparisonSettings().multiWildcard = '%';
    comparisonSettings().singleWildcard = '_';
    // The percent sign takes bbb and the underscore d. The next line shows that star and question
    // mark stay in force beside the characters set.
    EXPECT_TRUE(wildcardMatch("a%c_", "abbbcd"));
    EXPECT_TRUE(wildcardMatch("a*c?", "abbbcd"));
}

// The plain recursive definition, exponential but obviously right.
bool referenceMatch(const char* p, const char* t) {
    if (*p == '\0') return *t == '\0';
    if (*p == '*') {
        // Tries the rest of the pattern at every remaining place. The end is tested after the
        // attempt, so a star can also take the whole text.
        for (const char* s = t;; ++s) {
            if (referenceMatch(p + 1, s)) return true;
            if (*s == '\0') return false;
        }
    }
    // Every case below consumes one text character, so an ended text has to be turned away first.
    if (*t == '\0') return false;
    // A trailing backslash fails this condition and falls through to the last line, where it is
    // compared as itself.
    if (*p == '\\' && p[1] != '\0') return p[1] == *t && referenceMatch(p + 2, t + 1);
    return (*p == '?' || *p == *t) && referenceMatch(p + 1, t + 1);
}

TEST_F(Collation, BothMatchersAgreeWithTheDefinition) {
    // The greedy walk serves one-to-one comparisons; the position-set walk
    // serves tables with expansions. Both must give the definition's answer.
    SortOrderTables withExpansion;
    // No generated string holds this character, so the table changes which walk runs but not the
    // right answer.
    withExpansion.expansions = {{0xDF, 's', 's'}};
    // A fixed seed makes every run try the same strings, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half, because the low bits of such a generator repeat after a short
        // cycle.
        return (seed >> 16) % n;
    };
    const char patternChars[] = "ab*?\\";
    for (int i = 0; i < 3000; ++i) {
        std::string pattern, text;
        // Patterns have 0 to 6 characters and texts 0 to 7, so empty ones occur on both sides.
        // Letters are lower case only, which lets the exact comparison in referenceMatch agree
        // with matchers that ignore case.
        for (std::uint32_t n = next(7); n > 0; --n) pattern += patternChars[next(5)];
        for (std::uint32_t n = next(8); n > 0; --n) text += "ab*"[next(3)];
        const bool expected = referenceMatch(pattern.c_str(), text.c_str());
        restoreDefaultComparisonHooks();
        ASSERT_EQ(wildcardMatch(pattern.c_str(), text.c_str()), expected) << pattern << " ~ " << text;
        installSortOrderTables(withExpansion);
        ASSERT_EQ(wildcardMatch(pattern.c_str(), text.c_str()), expected) << pattern << " ~ " << text;
    }
}

TEST_F(Collation, WildcardWorstCaseFinishes) {
    // Exponential for a backtracking matcher; here a few thousand steps.
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    // Without a b in the text, a backtracking matcher would try every way of sharing the letters
    // among the stars before giving up. Adding one b then shows that a match is still found.
    const std::string text(2000, 'a');
    EXPECT_FALSE(wildcardMatch(pattern.c_str(), text.c_str()));
    EXPECT_TRUE(wildcardMatch(pattern.c_str(), (text + "b").c_str()));
}

}  // namespace
}  // namespace kz
