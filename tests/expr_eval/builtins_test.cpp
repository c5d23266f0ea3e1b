// Built-in functions through compiled expression texts.
#include <gtest/gtest.h>

#include <cmath>

#include "services/calendar.h"
#include "eval_fixture.h"
#include "expr/run/interpreter_model.h"

namespace kz::expr {
namespace {

using test::evalClean;
using test::EvalModel;

// A blank result still carries a number, so the two are checked apart: MOD(5, 0) must be blank and
// also read as 0.
struct NumberCase {
    const char* text;
    double value;
    bool blank;
};

// One model without fields serves all the rows, and no row changes it, so RECNO() and PAGENO() are
// read in its starting state. Some rows pin rules that are easy to break. MOD takes the sign of
// the divisor: -7 - 3 * (-3) = 2. ROUND takes halves away from zero. INLIST and CASE answer the
// last match, not the first: 2 in (1, 2, 2) gives position 3. STRCOUNT counts overlapping hits, so
// "AA" is found three times in "AAAA". A negative occurrence in STRSEARCH counts from the end.
TEST(Builtins, Numbers) {
    EvalModel m;
    const NumberCase cases[] = {
        {"2 + 3", 5, false},
        {"MIN(2, 2)", 2, false},
        {"MAX(2, 7)", 7, false},
        {"INT(-2.7)", -2, false},
        {"MOD(-7, 3)", 2, false},
        {"MOD(7, -3)", -2, false},
        {"MOD(5, 0)", 0, true},
        {"ROUND(2.5, 0)", 3, false},
        {"ROUND(-2.5, 0)", -3, false},
        {"ROUND(1234, -2)", 1200, false},
        {"ROUND(1.005, 2)", 1.01, false},
        {"LOG(0)", 0, true},
        {"SQRT(-1)", 0, true},
        {"SQRT(16)", 4, false},
        {"ABS(-3)", 3, false},
        {"VAL(\"  12.5abc\")", 12.5, false},
        {"VAL(\"x\")", 0, false},
        {"INLIST(2, 1, 2, 2)", 3, false},
        {"INLIST(5, 1, 2)", 0, false},
        {"INLIST(\"ABC\", \"X*\", \"A*\")", 2, false},
        {"CASE(3, 1, 10, 3, 30, 3, 31, 0)", 31, false},
        {"CASE(9, 1, 10, 3, 30, 7)", 7, false},
        {"LEN(\"abc\")", 3, false},
        {"AT(\"AB\", \"XABAB\")", 2, false},
        {"STRSEARCH(\"AB\", \"XABAB\", -1)", 4, false},
        {"STRSEARCH(\"AB\", \"XABAB\", 2)", 4, false},
        {"STRCOUNT(\"AA\", \"AAAA\")", 3, false},
        {"ASC(\"\")", 0, false},
        {"ASC(\"A\")", 65, false},
        {"WDCOUNT(\"one two  three\")", 3, false},
        {"RECNO()", 1, false},
        {"AT(\"ab\", \"XABAB\")", 2, false},     // case-insensitive by default
        {"AT(\"ab\", \"XABAB\", 1)", 0, false},  // the flag asks for case
        {"STRCOUNT(\"a\", \"AaA\", 1)", 1, false},
        {"STRSEARCH(\"AB\", \"XABAB\", 3)", 0, false},
        {"STRSEARCH(\"AB\", \"XABAB\", 0)", 0, false},
        {"WDCOUNT(\"a-b c\")", 3, false},
        {"WDCOUNT(\"a-b c\", \" \")", 2, false},
        {"INLIST(2, 1, 2, 2) + INLIST(3, 3)", 4, false},
        {"CASE(\"abc\", \"x*\", 1, \"a*\", 2, 0)", 2, false},
        {"PAGENO()", 0, false},
    };
    // The checks do not stop the loop, so one run reports every wrong row, each with its own text.
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        // The tolerance allows for decimals that have no exact binary form. 1.005 is stored
        // slightly too low, so plain scaling by 100 and rounding would give 1.00; that misses 1.01
        // by far more than 1e-9 and fails.
        EXPECT_NEAR(r.number(), c.value, 1e-9) << c.text;
        EXPECT_EQ(r.blank(), c.blank) << c.text;
    }
}

// The field's buffer starts zeroed and only its state says blank. MIN has to carry that state into
// the result and not answer the constant 5.
TEST(Builtins, MinOfBlankFieldIsBlank) {
    EvalModel m;
    auto& f = m.addField("AMOUNT", kFfNumeric, 10, 2);
    f.valueState = kValueBlank;
    auto r = m.eval("MIN(AMOUNT, 5)");
    EXPECT_TRUE(r.blank());
    EXPECT_EQ(r.number(), 0);
}

// ERROR(1/0) must also leave a return code of 0, because evalClean checks it: an error that got
// past ERROR would fail the row even with the right value. ISBLANK is true for a text of spaces
// but false for the number 0. In the last row the right side of = works as a pattern, so "A*"
// matches "ABC".
TEST(Builtins, Logical) {
    EvalModel m;
    struct Case {
        const char* text;
        int value;
        bool blank;
    } cases[] = {
        {"ERROR(1/0)", 1, false},  // ERROR consumes the error it reports
        {"ERROR(5)", 0, false},
        {"ISBLANK(BLANKNUM())", 1, false},
        {"ISBLANK(0)", 0, false},
        {"ISBLANK(\"  \")", 1, false},
        {"ISBLANK(\"x\")", 0, false},
        {"INRANGE(5, 1, 10)", 1, false},
        {"INRANGE(\"b\", \"a\", \"c\")", 1, false},
        {"INRANGE(11, 1, 10)", 0, false},
        {"ISALPHA(\"a1\")", 1, false},
        {"ISLOWER(\"a\")", 1, false},
        {"ISUPPER(\"a\")", 0, false},
        {"IIF(3 > 1, .T., .F.)", 1, false},
        {"\"ABC\" = \"A*\"", 1, false},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        // A logical result is read from the first byte alone; number() would take in eight bytes.
        EXPECT_EQ(r.dest[0], c.value) << c.text;
        EXPECT_EQ(r.blank(), c.blank) << c.text;
    }
}

// Positions count from 1, so SUBSTR at 0, or at 6 in a text of five, gives an empty text. SPACE
// yields 0xB7 bytes, and TRIM gives plain spaces for the leading ones while dropping the trailing
// ones. STUFF("abcdef", 2, 3, "XY") takes out "bcd" and puts "XY" there. In FLIP, a star before
// the separator keeps the part in front of it and a star after keeps the part behind. In SOUNDEX,
// neighbours with the same code count once: the f of "Pfister" falls in with the P, leaving 2, 3
// and 6.
TEST(Builtins, Texts) {
    EvalModel m;
    struct Case {
        const char* text;
        const char* value;
        bool blank;
    } cases[] = {
        {"SUBSTR(\"ABCDE\", 2, 10)", "BCDE", false},
        {"SUBSTR(\"ABCDE\", 6)", "", false},
        {"SUBSTR(\"ABCDE\", 0)", "", false},
        {"SPACE(3) + \"|\"", "\xb7\xb7\xb7|", false},
        {"TRIM(SPACE(3) + \"x\" + SPACE(2)) + \"|\"", "   x|", false},
        {"WORD(\"one,two;three\", 2, \",;\")", "two", false},
        {"CAPFIRST(\"o'neil-smith\", \"'-\")", "O'Neil-Smith", false},
        {"STRREP(\"aAa\", \"a\", \"x\", 1)", "xAx", false},
        {"STRREP(\"abc\", \"\", \"x\")", "abc", false},
        {"REPLICATE(\"ab\", 0)", "", false},
        {"REPLICATE(\"ab\", 2.5)", "ababab", false},
        {"CHR(0)", "", false},
        {"CHR(256)", "", false},
        {"CHR(65)", "A", false},
        {"STR(3.14159, 4, 2)", "3.14", false},
        {"STR(123456, 3)", "", true},
        {"STR(42)", "        42", false},
        {"STR(3.14159, 5, 3)", "3.142", false},
        {"WORD(\"one two three\", -1)", "three", false},
        {"WORD(\"one two three\", 0)", "", false},
        {"SOUNDEX(\"Robert\")", "R163", false},
        {"SOUNDEX(\"Tymczak\")", "T522", false},
        {"SOUNDEX(\"Pfister\")", "P236", false},
        {"CAPFIRST(\"hELLO wORLD\")", "Hello World", false},
        {"UPPER(\"\xe9t\xe9\")", "\xc9T\xc9", false},  // cp1252 case rules
        {"LOWER(\"ABC\")", "abc", false},
        {"LTRIM(\"  ab\")", "ab", false},
        {"TRIM(\"ab  \") + \"|\"", "ab|", false},
        {"LEFT(\"abcdef\", 2)", "ab", false},
        {"RIGHT(\"abcdef\", 2)", "ef", false},
        {"STUFF(\"abcdef\", 2, 3, \"XY\")", "aXYef", false},
        {"STUFF(\"abc\", 4, 1, \"X\")", "", false},
        {"STRREP(\"a-b-c\", \"-\", \"+\")", "a+b+c", false},
        {"SPELLNUM(0)", "Zero", false},
        {"SPELLNUM(-1234)", "Minus one thousand two hundred thirty-four", false},
        {"SPELLNUM(1000000)", "One million", false},
        {"SPELLNUM(12.9)", "Twelve", false},
        {"SPELLNUM(115)", "One hundred fifteen", false},
        {"FLIP(\"Smith,John\", \",\")", "John Smith", false},
        {"FLIP(\"Smith,John\", \"*,\")", "Smith", false},
        {"FLIP(\"Smith,John\", \",*\")", "John", false},
        {"FLIP(\"Smith,John\", \";\")", "Smith,John", false},
        {"RIPARAM(\"X\")", "", true},
        {"CDLL(\"nolib.so\", \"f\", \"x\")", "", true},
    };
    for (const auto& c : cases) {
        auto r = evalClean(m, c.text);
        // text() stops at the first zero byte, so an empty text and a blank look alike here. The
        // blank check tells them apart: CHR(0) is empty but not blank, while STR(123456, 3) is
        // blank because six digits do not fit in three.
        EXPECT_EQ(r.text(), c.value) << c.text;
        EXPECT_EQ(r.blank(), c.blank) << c.text;
    }
}

// 200 copies of two characters make 400. By default the text is cut at 254; with long values
// switched on and a width of 512 all 400 come through, which still fits the 600 bytes of the
// result buffer.
TEST(Builtins, ReplicateStopsAtMaxText) {
    EvalModel m;
    EXPECT_EQ(m.eval("REPLICATE(\"AB\", 200)").text().size(), 254u);
    m.interp.settings().longCharacterValues = true;
    EXPECT_EQ(m.eval("REPLICATE(\"AB\", 200)", 512).text().size(), 400u);
}

// Numbers keep the width of the picture: 12.5 in "99,999.99" loses the unused comma and gets four
// leading spaces, nine characters in all. A number too large for its picture turns to stars. For
// texts, a literal in the picture takes the place of a character, so "abcdef" in "xx-xx" loses its
// c and gives "ab-de"; with @R literals are put in between and the c stays.
TEST(Builtins, Transform) {
    EvalModel m;
    struct Case {
        const char* value;
        const char* picture;
        const char* want;
    } cases[] = {
        {"1234.5", "99,999.99", " 1,234.50"},
        {"12.5", "99,999.99", "    12.50"},
        {"1234.5", "$$,$$$.99", "$1,234.50"},
        {"12.5", "$$,$$$.99", "$$$$12.50"},
        {"-12.5", "@( 9999.99", "(  12.50)"},
        {"12.5", "@( 9999.99", "   12.50"},
        {"-12.5", "@X 999.99", " 12.50 DB"},
        {"12.5", "@C 999.99", " 12.50 CR"},
        {"0", "@Z 999.99", "      "},
        {"0", "999.99", "  0.00"},
        {"123456", "999", "***"},
        {"12.5", "", "        12.50"},
        {"\"abc\"", "!xx", "Abc"},
        {"\"abc\"", "@R (xxx)", "(abc"},
        {"\"abc\"", "(xxx)", "(bc"},
        {"\"abcdef\"", "xx-xx", "ab-de"},
        {"\"abcdef\"", "@R xx-xx", "ab-cd"},
        {"\"abc\"", "@!", "ABC"},
        {"{01/02/2000}", "xx-xx", "xx-xx"},
    };
    for (const auto& c : cases) {
        // The value goes in as written, so its own quotes or braces decide whether it is a text, a
        // date or a number. Only the picture is quoted here.
        std::string text = std::string("TRANSFORM(") + c.value + ", \"" + c.picture + "\")";
        auto r = evalClean(m, text);
        EXPECT_EQ(r.text(), c.want) << text;
    }
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Follows a calculation from compiling to its stored result. The same code runs three times
// without being compiled again, so only the state of AMOUNT can change the outcome.
TEST(ModelEvaluation, CalculationIntoItsValueBuffer) {
    test::EvalModel m;
    auto& amount = m.addField("AMOUNT", kFfNumeric, 10, 2);
    writeDouble(amount.value, 4);
    FieldEntry* calc = m.model.AddFieldEntry();
    calc->name = "HALF";
    calc->fieldFlags = kFfCalculation | kFfUserDefined | kFfNumeric;
    // The model's buffer list owns the memory, while the entry holds a bare pointer that must not
    // outlive it.
    m.buffers.push_back(std::make_unique<std::uint8_t[]>(64));
    calc->value = m.buffers.back().get();
    CompileOutput out;
    // This has to stop the test on failure, since the next step copies as many bytes as the
    // compiler reported.
    ASSERT_EQ(compileExpression(m.model, "AMOUNT / 2", out, calc), 0);
    // The compiler leaves its output in the model's code area; the calculation needs its own copy,
    // because evaluateCalculation is given only the model and the entry.
    calc->code.assign(codeArea(m.model), codeArea(m.model) + out.codeLength);
    EXPECT_EQ(evaluateCalculation(m.model, *calc), 0);
    EXPECT_DOUBLE_EQ(readDouble(calc->value), 2);
    EXPECT_EQ(calc->valueState & kValueBlank, 0);
    // A blank input makes the calculation blank; the next good record clears it.
    amount.valueState = kValueBlank;
    evaluateCalculation(m.model, *calc);
    EXPECT_EQ(calc->valueState & kValueBlank, kValueBlank);
    amount.valueState = 0;
    evaluateCalculation(m.model, *calc);
    EXPECT_EQ(calc->valueState & kValueBlank, 0);
}

}  // namespace
}  // namespace kz::expr
