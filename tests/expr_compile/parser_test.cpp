/*
 * Compiles expression texts against a small model and checks the resulting byte code, or the error
 * and the position where compiling stopped. The code is postfix: operands come first, then their
 * operator, and opcode 8 ends it. Early tests look at opcode sequences alone, later ones at call
 * words, jump offsets and constant bytes, and the last ones at errors, limits and name lookup.
 * Some tests change flags or add fields in the model, which later compiles in the same test then
 * see.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "expr/builtins/builtin_table.h"
#include "expr/definitions/definition_errors.h"

namespace kz::expr::test {
namespace {

// GoogleTest builds a new fixture for each test, so fields added or flags set by one test don't
// reach the next.
class ParserTest : public ::testing::Test {
protected:
    CompilerModel m;
};

// Pins grouping that differs from common languages. Powers group from the left, so 2 ^ 3 ^ 2 is (2
// ^ 3) ^ 2 = 64, and unary minus binds tighter, so -2 ^ 2 is 4. AND and OR share one level: in
// PAID .OR. PAID .AND. PAID the 22 of the OR comes before the 21 of the AND. NOT is applied after
// a comparison.
TEST_F(ParserTest, PrecedenceAndTypeRulesGiveTheExpectedCode) {
    struct Case {
        const char* text;
        std::vector<int> ops;
    } cases[] = {
        {"1 + 2 * 3", {9, 9, 9, 3, 0, 8}},
        {"2 ^ 3 ^ 2", {9, 9, 4, 9, 4, 8}},
        {"2 ** 3", {9, 9, 4, 8}},
        {"-2 ^ 2", {9, 6, 9, 4, 8}},
        {"1 - -2", {9, 9, 6, 1, 8}},
        {"AMOUNT % 10", {10, 9, 7, 8}},
        {".NOT. PAID = PAID", {10, 10, 15, 23, 8}},
        {".NOT. PAID .AND. PAID", {10, 23, 10, 21, 8}},
        {"PAID .OR. PAID .AND. PAID", {10, 10, 22, 10, 21, 8}},
        {"paid.and.paid", {10, 10, 21, 8}},
        {"NOT PAID OR .T.", {10, 23, 13, 22, 8}},
        {"AMOUNT # 1 AND AMOUNT <> 2", {10, 9, 16, 10, 9, 16, 21, 8}},
        {"AMOUNT <= 1 OR AMOUNT >= 2 OR AMOUNT < 3 OR AMOUNT > 4",
         {10, 9, 17, 10, 9, 18, 22, 10, 9, 19, 22, 10, 9, 20, 22, 8}},
        {"'AB' + 'CD'", {27, 27, 24, 8}},
        {"'AB' - 'CD'", {27, 27, 25, 8}},
        {"'A' $ CUST->NAME", {27, 10, 26, 8}},
        {"NOTES = 'x'", {10, 27, 15, 8}},
        {"NOTES <> ''", {10, 27, 16, 8}},
        {"DUE - DUE", {10, 10, 29, 8}},
        {"DUE + 1", {10, 9, 30, 8}},
        {"1 + DUE", {9, 10, 30, 8}},
        {"DUE - 1", {10, 9, 31, 8}},
        {"STAMP > DUE", {10, 10, 20, 8}},
        {"CLOCK - CLOCK", {10, 10, 1, 8}},
        {"PAID + 1", {10, 9, 0, 8}},
        {"((AMOUNT))", {10, 8}},
        {"CUST->NAME", {10, 8}},
        {"ord->name", {10, 8}},
        {"DATE()", {28, 12, 8}},
        {"STR(AMOUNT)", {10, 28, 28, 12, 8}},
        {"RECNO()", {28, 12, 8}},
        {"RECNO(ORD)", {11, 12, 8}},
        {"PREVIOUS(AMOUNT)", {33, 12, 8}},
        {"IIF(PAID, NOTES, '')", {10, 39, 10, 40, 34, 12, 8}},
        {"CASE(AMOUNT, 1, 'a', 2, 'b', 'z')", {10, 32, 9, 32, 27, 32, 9, 32, 27, 32, 27, 32, 12, 8}},
        {"INLIST(AMOUNT, 1, 2)", {10, 32, 9, 32, 9, 32, 12, 8}},
        {"DTEADD(DAY, 1, DUE)", {44, 9, 10, 12, 8}},
        {"{01/02/2005} + 1", {41, 9, 30, 8}},
        {"{01/02/2005 10:30}", {42, 8}},
        {"{10:30}", {43, 8}},
    };
    for (const auto& c : cases) {
        Compiled r = m.compile(c.text);
        ASSERT_EQ(r.error, 0) << c.text << " at " << r.position;
        EXPECT_EQ(opcodes(r.code), c.ops) << c.text;
    }
}

// The call word holds the function's code, with 0x8000 added for a logical result: IIF gives 56
// for numbers and 56 | 0x8000 for logicals. Left-out arguments are counted too, so STR(AMOUNT)
// passes 3 and DATE() passes 1. For DTEADD the code depends on both the date part and the type of
// the value.
TEST_F(ParserTest, CallWordsCarryCodeLogicalBitAndArgumentCount) {
    struct Case {
        const char* text;
        std::uint32_t word;
        int argc;
    } cases[] = {
        {"DATE()", 18, 1},
        {"STR(AMOUNT)", 16, 3},
        {"MONT(DUE)", 25, 1},  // an abbreviation of MONTH
        {"ISALPHA(ORD->NAME)", 30 | 0x8000, 1},
        {"IIF(PAID, PAID, .F.)", 56 | 0x8000, 3},
        {"IIF(PAID, 1, 2)", 56, 3},
        {"DTEADD(DAY, 1, DUE)", 119, 3},
        {"DTEADD(H, 1, DUE)", 123, 3},
        {"DTEADD(MONTH, 1, STAMP)", 123, 3},
        {"DTEADD(MONTH, 1, CLOCK)", 123, 3},
        {"DTEADD(MINUTES, 1, CLOCK)", 124, 3},
        {"INLIST(CUST->NAME, 'A', 'B', 'C')", 58, 4},
    };
    for (const auto& c : cases) {
        Compiled r = m.compile(c.text);
        ASSERT_EQ(r.error, 0) << c.text;
        int argc = -1;
        EXPECT_EQ(callWord(r.code, 0, &argc), c.word) << c.text;
        EXPECT_EQ(argc, c.argc) << c.text;
    }
}

// Each offset is relative to its own four bytes. A number takes 10 bytes, so the 1 fills bytes 10
// to 19 and the 2 fills 25 to 34. From the field at 6, 6 + 19 = 25 is the start of the 2; from the
// field at 21, 21 + 14 = 35 is the call.
TEST_F(ParserTest, IifJumpOffsetsCountFromTheOffsetField) {
    Compiled r = m.compile("IIF(PAID, 1, 2)");
    ASSERT_EQ(r.error, 0);
    // PAID (5 bytes), then 39 with its offset at byte 6.
    ASSERT_EQ(r.code[5], OpJumpIfFalse);
    EXPECT_EQ(readI32(r.code.data() + 6), 19);
    ASSERT_EQ(r.code[20], OpJump);
    EXPECT_EQ(readI32(r.code.data() + 21), 14);
    EXPECT_EQ(r.code[35], OpCallBuiltin);
}

TEST_F(ParserTest, ConstantsAreLaidOutAsTheCodeFormatSays) {
    Compiled r = m.compile("'A B' + '' + 12.50");
    EXPECT_EQ(r.error, kErrInvalidOperation);  // text and number do not mix

    r = m.compile("'A B'");
    ASSERT_EQ(r.error, 0);
    // The length is 4 because it counts the NUL after the three characters. The space is stored as
    // byte 183.
    const std::vector<std::uint8_t> expected = {27, 4, 0, 0, 0, 'A', 183, 'B', 0, 8};
    EXPECT_EQ(r.code, expected);

    r = m.compile("12.50");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code[1], 3);  // decimals byte: 1 + two digits
    EXPECT_EQ(readDouble(r.code.data() + 2), 12.5);

    std::string longText(300, 'x');
    r = m.compile("'" + longText + "'");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(readU32(r.code.data() + 1), 255u);  // cut to 254 characters + NUL
    // With this flag the cut no longer applies: 300 characters + NUL give 301.
    exprState(m.model).longCharValues = true;
    r = m.compile("'" + longText + "'");
    EXPECT_EQ(readU32(r.code.data() + 1), 301u);
}

TEST_F(ParserTest, PreviousMarksTheFieldAndRefusesExpressions) {
    FieldEntry* amount = m.model.GetFieldEntry(m.amount);
    // The flag has to be clear beforehand, or the check after the compile would not show that
    // compiling PREVIOUS sets it on the field.
    EXPECT_FALSE(amount->fieldFlags & kFfKeepPrevious);
    ASSERT_EQ(m.compile("PREVIOUS(AMOUNT)").error, 0);
    EXPECT_TRUE(amount->fieldFlags & kFfKeepPrevious);
}

// Positions count from 0 and depend on when the error is noticed. An unknown name is reported at
// its start, as XYZ at 0, but mixed operand types only once both are read, so 'AB' * 'CD' reports
// 11, the length of the text. An unclosed date reports its opening brace, a bad date its closing
// one.
TEST_F(ParserTest, CompileErrorsWithTheirPositions) {
    struct Case {
        std::string text;
        int error;
        int position;
    } cases[] = {
        {"'AB' * 'CD'", kErrInvalidOperation, 11},
        {"'x' = NOTES", kErrInvalidOperation, 11},
        {"(NOTES)", kErrSyntax, 7},
        {"1 2", kErrSyntax, 3},
        {"{}", kErrSyntax, 0},
        {"SUBSTR(", kErrUnbalancedParens, 7},
        {"(1))", kErrUnbalancedParens, 4},
        {"XYZ + 1", kErrUnrecognizedName, 0},
        {"MINI(1, 2)", kErrUnrecognizedName, 0},
        {"MON(DUE)", kErrUnrecognizedName, 0},
        {"1 + {abc}", kErrUnrecognizedName, 8},
        {"1 + {1/2/2005", kErrUnrecognizedName, 4},
        {"!XOR! 1", kErrUnrecognizedName, 0},
        {"NAME + 'x'", kErrAmbiguousField, 0},
        {"'abc", kErrUnterminatedString, 0},
        {"MIN(1, 2, 3)", kErrTooManyArguments, 10},
        {"DATE(1)", kErrTooManyArguments, 5},
        {"MIN(1)", kErrRequiredArgument, 5},
        {"MIN(, 1)", kErrRequiredArgument, 4},
        {"LEN(1)", kErrInvalidArgument, 4},
        {"CASE(AMOUNT, 1, 'a')", kErrArgumentCount, 16},
        {"CASE(AMOUNT, 1, 'a', 2, 5, 'z')", kErrInvalidArgument, 24},
        {"CASE(NOTES, 1, 'a', 2, 'b', 'z')", kErrInvalidArgument, 5},
        {"INLIST(AMOUNT, 1, 'a')", kErrInvalidArgument, 18},
        {"INLIST(NOTES, 'a')", kErrInvalidArgument, 7},
        {"INLIST( 3)", kErrArgumentCount, 8},  // found by the expression fuzz target
        {"IIF(PAID, 1, 'a')", kErrInvalidArgument, 13},
        {"IIF(PAID, NOTES, 'a')", kErrInvalidArgument, 17},
        {"PREVIOUS(AMOUNT + 1)", kErrFieldNameArgument, 18},
        {"DELETED(1)", kErrInvalidArgument, 8},
        {"ORD", kErrSyntax, 3},
        {"DAY", kErrSyntax, 3},
        {"{02/30/2005}", kErrUnrecognizedName, 11},
    };
    for (const auto& c : cases) {
        Compiled r = m.compile(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
    }

    // A field gone from its table, and one whose code calls QUERY().
    m.model.GetFieldEntry(m.qty)->useFlags |= 0x100;
    Compiled gone = m.compile("1 + QTY");
    EXPECT_EQ(gone.error, kErrFieldGone);
    EXPECT_EQ(gone.position, 4);
    // Cleared so that the next compile meets the 0x08 bit alone.
    m.model.GetFieldEntry(m.qty)->useFlags &= ~0x100u;
    m.model.GetFieldEntry(m.qty)->useFlags |= 0x08;
    EXPECT_EQ(m.compile("QTY").error, kErrQueryIndirect);
    m.model.GetFieldEntry(m.qty)->useFlags &= ~0x08u;
}

TEST_F(ParserTest, NestingLimits) {
    m.addField("P", 0, kFfLogical, 1);
    // IIFs nested in the second argument, or in the last one (where each
    // open call keeps two arguments pending).
    auto nested = [](int n, bool inLast) {
        std::string t;
        for (int i = 0; i < n; ++i) t += inLast ? "IIF(P,1," : "IIF(P,";
        t += "1";
        for (int i = 0; i < n; ++i) t += inLast ? ")" : ",2)";
        return t;
    };
    for (bool inLast : {false, true}) {
        for (int n : {52, 100}) EXPECT_EQ(m.compile(nested(n, inLast)).error, 0) << n;
        EXPECT_EQ(m.compile(nested(101, inLast)).error, kErrTooManyIifs);
    }

    // The argument count is a byte: more arguments than it holds are a
    // clean error, never an overrun.
    auto inlist = [](int n) {
        std::string t = "INLIST(AMOUNT";
        for (int i = 0; i < n; ++i) t += ",1";
        return t + ")";
    };
    // AMOUNT is an argument as well, so these calls have 151 and 301 arguments, on either side of
    // 255.
    EXPECT_EQ(m.compile(inlist(150)).error, 0);
    EXPECT_EQ(m.compile(inlist(300)).error, kErrStackOverflow);

    // 451 numbers of 10 bytes, 450 one-byte additions and the end mark would need 4961 bytes of
    // code.
    std::string big = "1";
    for (int i = 0; i < 450; ++i) big += "+1";
    EXPECT_EQ(m.compile(big).error, kErrCodeOverflow);
}

TEST_F(ParserTest, FieldAndKeywordNamesResolveInOrder) {
    // A field named D hides the date-part keyword D.
    int d = m.addField("D", 0, kFfNumeric, 3);
    Compiled r = m.compile("D + 1");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(readI32(r.code.data() + 1), d);
    // D now names the numeric field, so it no longer serves as a date part in the first argument.
    EXPECT_EQ(m.compile("DTEADD(D, 1, DUE)").error, kErrInvalidArgument);
    EXPECT_EQ(opcodes(m.compile("DTEADD(HH:MM, 1, DUE)").code).size(), 0u);
}

}  // namespace
}  // namespace kz::expr::test
