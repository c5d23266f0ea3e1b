// Further built-in cases at the edges of their rules: long character
// values, the widest SPELLNUM, signed elapsed seconds, calendar ends and
// the picture functions not covered elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/calendar.h"
#include "eval_fixture.h"
#include "expr/definitions/function_library.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"

namespace kz::expr {
namespace {

using test::evalClean;
using test::EvalModel;

std::int32_t ymd(int y, int m, int d) { return kz::dayFromYmd(y, m, d); }

struct TextCase {
    const char* text;
    const char* value;
    bool blank;
};

void expectTexts(EvalModel& m, const TextCase* begin, const TextCase* end, int width = 0) {
    for (const TextCase* c = begin; c != end; ++c) {
        auto r = evalClean(m, c->text, width);
        EXPECT_EQ(r.text(), c->value) << c->text;
        EXPECT_EQ(r.blank(), c->blank) << c->text;
    }
}

TEST(BuiltinEdges, Texts) {
    EvalModel m;
    const TextCase cases[] = {
        // 10^20 needs all 21 places of the picture; with a minus sign it no
        // longer fits and gives asterisks.
        {"SPELLNUM(10^20)", "One hundred quintillion", false},
        {"SPELLNUM(1000001)", "One million one", false},
        {"SPELLNUM(999)", "Nine hundred ninety-nine", false},
        {"SPELLNUM(20)", "Twenty", false},
        // Elapsed seconds: the sign goes on the leading number; with SS that
        // is the two-digit field itself.
        {"STOC(5, SS)", "05", false},
        {"STOC(-5, SS)", "-5", false},
        {"STOC(3725, MM)", "62", false},
        {"STOC(3725, HH)", "1", false},
        {"STOC(-3725, MM:SS)", "-62:05", false},
        {"STOC(BLANKNUM(), HH)", "", false},
        {"STR(-3.14159, 5, 2)", "-3.14", false},
        {"STR(-3.14159, 4, 2)", "-3.1", false},  // decimals give way first
        {"STR(1, 2147483647, 2147483647)", "", true},
        {"SUBSTR(\"ABCDE\", 2, 0)", "", false},
        {"SUBSTR(\"ABCDE\", 5)", "E", false},
        {"LEFT(\"abc\", -1)", "", false},
        {"RIGHT(\"abc\", 10)", "abc", false},
        {"STUFF(\"abc\", 1, 9, \"X\")", "X", false},  // a count past the end is cut
        {"STRREP(\"aaa\", \"aa\", \"b\")", "ba", false},
        {"CASE(2, 1, \"a\", 2, \"b\", \"z\")", "b", false},
        {"TRANSFORM(12, \"@B 99999\")", "12   ", false},
        {"TRANSFORM(1234567, \"9,999\")", "*,***", false},
        {"TRANSFORM(-12.5, \"999.99\")", "-12.50", false},
        {"TRANSFORM(\"abc\", \"@! xxx\")", "ABC", false},
        {"TRANSFORM(-12.5, \"@(X 999.99\")", " 12.50 DB", false},  // X cancels (
        {"FLIP(\"Smith , John\", \",\")", "John Smith ", false},
        {"FLIP(\"Smith,John\", \"*\")", "Smith,John", false},
    };
    expectTexts(m, std::begin(cases), std::end(cases));
    // Asterisks marked blank: delivered as the empty text of a blank value.
    auto r = m.eval("SPELLNUM(-(10^20))");
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.blank());
}

TEST(BuiltinEdges, LongCharacterValues) {
    EvalModel m;
    m.interp.settings().longCharacterValues = true;
    // A search of 280 characters in a text of 300 is matched in full.
    auto r = m.eval("STRREP(REPLICATE(\"ab\", 150), REPLICATE(\"ab\", 140), \"X\")", 512);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text(), "X" + std::string("abababababababababab"));
    // A replacement longer than 256 characters is kept whole.
    r = m.eval("LEN(STRREP(\"-a-\", \"a\", REPLICATE(\"z\", 300)))");
    EXPECT_EQ(r.number(), 302);
    r = m.eval("LEN(STUFF(REPLICATE(\"x\", 500), 2, 0, REPLICATE(\"y\", 100)))");
    EXPECT_EQ(r.number(), 512);
}

TEST(BuiltinEdges, Numbers) {
    EvalModel m;
    struct Case {
        const char* text;
        double value;
        bool blank;
    } cases[] = {
        {"VAL(\"1e3\")", 1000, false},
        {"VAL(\"-.5\")", -0.5, false},
        {"VAL(\"  +7x\")", 7, false},
        {"MOD(5.5, 2)", 1.5, false},
        {"EXP(0)", 1, false},
        {"LOG(-1)", 0, true},
        {"INLIST({01/02/2000}, {01/01/2000}, {01/02/2000})", 2, false},
        {"DTEDIFF(QUARTER, {02/15/2000}, {11/01/2001})", 7, false},
        {"DTEDIFF(QUARTER, {11/01/2001}, {02/15/2000})", -7, false},
        {"DTEDIFF(WEEK, {01/01/2024}, {01/07/2024})", 1, false},
        {"DTEPART(WEEK, {01/08/2024})", 2, false},
        {"DTEPART(MONTH, CTOD(\"\"))", 0, false},  // a blank day is not marked
        {"DOW(CTOD(\"\"))", 0, false},
        {"TTOS(CTOT(\"\"))", 0, false},
        {"CTOS(\"abc\")", 0, true},
        {"DAYSBTWN({03/01/2000}, {02/28/2000})", 2, false},
        {"DAYSBTWN({03/01/1900}, {02/28/1900})", 1, false},
        {"MONSBTWN({01/31/2000}, {02/29/2000})", 0, false},
        {"YRSBTWN({02/28/2001}, {02/29/2000})", 0, false},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        EXPECT_DOUBLE_EQ(r.number(), c.value) << c.text;
        EXPECT_EQ(r.blank(), c.blank) << c.text;
    }
    // An empty elapsed time is the blank number itself, not a marked 0.
    EXPECT_EQ(m.eval("ISBLANK(CTOS(\"\"))").dest[0], 1);
}

// VAL reads one sign, then digits, a point and an exponent; anything else
// ahead of the digits is no number. An underflow reads as 0, and so do the
// words for infinity and not-a-number: the system's numbers are digits.
TEST(BuiltinEdges, ValReadsTheNumberRule) {
    EvalModel m;
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {" --12", 0},  {"+-5", 0},  {"-+5", 0},       {"1E-400", 0},       {"-1e-400", 0},
        {"INF", 0},    {"-inf", 0}, {"NAN", 0},       {"infinity", 0},     {"0x1A", 0},
        {".", 0},      {"-", 0},    {"", 0},          {" 12.5abc", 12.5},  {".5", 0.5},
        {"-.5e1", -5}, {"+7", 7},   {"1e5x", 100000}, {"0.0001e-3", 1e-7}, {"  -3", -3},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("VAL(\"") + c.text + "\")";
        auto r = evalClean(m, text.c_str());
        EXPECT_DOUBLE_EQ(r.number(), c.value) << text;
        EXPECT_FALSE(r.blank()) << text;
    }
    // An overflow stays the largest value, as the rule of atof gives it.
    EXPECT_TRUE(std::isinf(evalClean(m, "VAL(\"1E400\")").number()));
    // A sign with no number after it gives plain zero: STR shows no "-0".
    const TextCase signs[] = {
        {"STR(VAL(\"-abc\"), 4)", "   0", false},
        {"STR(VAL(\"-\"), 4)", "   0", false},
        {"STR(VAL(\"--5\"), 4)", "   0", false},
        {"STR(VAL(\"-0\"), 4)", "   0", false},
        {"STR(VAL(\"-5\"), 4)", "  -5", false},
    };
    expectTexts(m, std::begin(signs), std::end(signs));
}

TEST(BuiltinEdges, CalendarEnds) {
    EvalModel m;
    struct Case {
        const char* text;
        std::int32_t day;
    } cases[] = {
        {"ADDMONS({12/31/1999}, 2)", ymd(2000, 2, 29)},    {"ADDMONS({01/31/2000}, 25)", ymd(2002, 2, 28)},
        {"ADDMONS({01/31/2000}, -12)", ymd(1999, 1, 31)},  {"ADDYRS({02/29/2000}, -1)", ymd(1999, 2, 28)},
        {"SUBYRS({02/29/2004}, 4)", ymd(2000, 2, 29)},     {"SUBWKS({01/01/2000}, -1)", ymd(2000, 1, 8)},
        {"ADDDAYS({12/31/2998}, 365)", ymd(2999, 12, 31)}, {"DQTR({12/31/2999})", ymd(2999, 10, 1)},
        {"PDOW({03/08/1600}, 4)", ymd(1600, 3, 1)},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        EXPECT_EQ(r.day(), c.day) << c.text;
        EXPECT_FALSE(r.blank()) << c.text;
    }
    // Beyond the calendar the result marks whatever reads it as blank.
    for (const char* text : {"YEAR(ADDMONS({12/15/2999}, 1))", "YEAR(ADDDAYS({12/31/2999}, 1))",
                             "YEAR(SUBDAYS({03/01/1600}, 1))", "YEAR(PDOW({03/01/1600}, 4))"}) {
        auto r = evalClean(m, text);
        EXPECT_TRUE(r.blank()) << text;
    }
}

// A library whose entries are listed but cannot be read.
struct UnreadableLibrary : MemoryFunctionLibrary {
    bool readEntry(std::string_view, std::vector<std::uint8_t>&) override { return false; }
};

TEST(BuiltinEdges, UnreadableUserLibraryEndsTheRefresh) {
    EvalModel m;
    UdfLibraryManager mgr;
    UnreadableLibrary user;
    user.entries.emplace_back("TWICE", std::vector<std::uint8_t>{});
    EXPECT_EQ(mgr.refresh(m.model, user, nullptr), UdfLibReadError);
    EXPECT_EQ(modelUdfs(m.model).size(), 0u);
    // The next refresh tries again instead of taking the library as loaded.
    user.entries.clear();
    EXPECT_EQ(mgr.refresh(m.model, user, nullptr), UdfLibOk);
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Character classes of the system code page: letters without the other
// case still have their own.
TEST(BuiltinEdges, CharacterClasses) {
    test::EvalModel m;
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"ISLOWER(\"\xdf\")", 1},  // sharp s: lower case with no upper form here
        {"ISUPPER(\"\xdf\")", 0}, {"ISUPPER(\"\xc9t\xe9\")", 1}, {"ISLOWER(\"1a\")", 0},
        {"ISALPHA(\"\xe9\")", 1}, {"ISUPPER(\"\")", 0},
    };
    for (const auto& c : cases) {
        auto r = m.eval(c.text);
        ASSERT_EQ(r.compileError, 0) << c.text;
        EXPECT_EQ(r.dest[0], c.value) << c.text;
    }
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Arguments far outside every range end in a value, never in a fault (the
// sanitizer build runs these too).
TEST(BuiltinEdges, HostileArguments) {
    test::EvalModel m;
    m.interp.settings().longCharacterValues = true;
    const std::string longPicture = "\"." + std::string(500, '9') + "\"";
    const std::string wholePicture = "\"" + std::string(510, '9') + "\"";
    const std::string texts[] = {
        "SPACE((10^12))",
        "REPLICATE(\"ab\", (10^15))",
        "SUBSTR(\"abc\", 2^40, 2^40)",
        "LEFT(\"abc\", -2^40)",
        "RIGHT(\"abc\", 2^40)",
        "STUFF(REPLICATE(\"x\", 500), (10^10), (10^10), \"y\")",
        "CHR(-1)",
        "WORD(\"a b\", -2^40)",
        "STR((10^300), 100)",
        "STR(-(10^300), 50, 50)",
        "SPELLNUM((10^300))",
        "TRANSFORM((10^300), " + longPicture + ")",
        "TRANSFORM(-(10^300), " + wholePicture + ")",
        "TRANSFORM(REPLICATE(\"x\", 500), \"@R \" + REPLICATE(\"-x\", 250))",
        "STOC((10^300))",
        "STOC(-(10^300), MM:SS)",
        "DTOC(ADDDAYS({01/01/2000}, (10^300)))",
        "CDOW(ADDMONS({01/01/2000}, -(10^300)))",
        "DTTOC(CTDT(\"99/99/9999 99:99\"))",
        "TTOC(CTOT(\"25:61:61\"))",
        "STRREP(REPLICATE(\"a\", 500), \"a\", REPLICATE(\"bc\", 200))",
        "FLIP(REPLICATE(\"a\", 300) + \",\" + REPLICATE(\"b\", 300), \",\")",
    };
    for (const auto& text : texts) {
        auto r = evalClean(m, "LEN(" + text + ")");
        EXPECT_LE(r.number(), 512) << text;
    }
    const char* numbers[] = {
        "ROUND((10^300), 2^31)",
        "ROUND(5, -2^31)",
        "MOD((10^308), (10^-308))",
        "STRSEARCH(\"a\", \"aaa\", -2^40)",
        "DTEDIFF(SECONDS, CTDT(\"01/01/1600\"), CTDT(\"12/31/2999 23:59:59\"))",
        "DTEPART(DAY, DTEADD(SECONDS, (10^300), NOW()))",
        "YEAR(DTEADD(WEEKDAY, -(10^300), NOW()))",
        "DAYSBTWN({12/31/2999}, {03/01/1600})",
        "CTOS(\"99999999999999999999:00:00\")",
        "INT((10^300)) + VAL(\"1e999\")",
    };
    for (const char* text : numbers) evalClean(m, text);
}

}  // namespace
}  // namespace kz::expr
