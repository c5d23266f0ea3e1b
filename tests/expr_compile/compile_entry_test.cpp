/*
 * Compiles expression texts against a small model of two related tables and checks the error, the
 * type flags, the home table and the marks left on the entry. The code bytes of a successful
 * compile are then handed to the sizing routines, which write width, decimals and result length
 * into the entry. Where a rule depends on what other fields hold, the test sets flags, code or the
 * query state by hand before compiling again.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/definition_errors.h"
#include "expr/compile/sizing.h"

namespace kz::expr::test {
namespace {

// gtest builds a new fixture for each test, so calculations, marks and query settings from one
// test never reach the next.
class CompileEntryTest : public ::testing::Test {
protected:
    CompilerModel m;
};

TEST_F(CompileEntryTest, SelfReferenceFindsItsType) {
    // X starts with type 0, the type that text results have, so the numeric result below has to
    // come from the expression and not from the entry.
    int x = m.addCalculation("X", 0);
    FieldEntry* e = m.model.GetFieldEntry(x);
    e->displayWidth = 7;
    Compiled r = m.compile("X + 1", e);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.out.typeFlags & kFfTypeMask, kFfNumeric);
    EXPECT_EQ(r.out.homeTable, 254);  // refers to itself and to no table
    // The entry keeps its own type and width.
    EXPECT_EQ(e->valueType(), 0u);
    EXPECT_EQ(e->displayWidth, 7);
    // Compiling does write to the entry it is given: the self-reference mark is set, while type
    // and width stay as they were.
    EXPECT_TRUE(e->kindFlags & kKfSelfRef);

    // Comparing X with 'a' needs X to be text, but both branches give a number, so no single type
    // for X fits its own definition.
    r = m.compile("IIF(X = 'a', 1, 2)", e);
    EXPECT_EQ(r.error, kErrInvalidOperation);
    EXPECT_EQ(r.position, 18);  // end of the text

    // A syntax error is reported at the position the first candidate found.
    r = m.compile("X + + )", e);
    EXPECT_EQ(r.error, kErrUnbalancedParens);
}

TEST_F(CompileEntryTest, AnalysisFindsTypeTableAndAttributes) {
    struct Case {
        const char* text;
        std::uint32_t type;
        std::uint32_t attrs;
        // 0 is CUST and 1 is ORD. 255 means no table at all, as for a constant, and 254 a value
        // tied to the page or the current record. A mix of both tables gives the lower one: QTY +
        // AMOUNT is 1, while adding PAGENO() to QTY turns 1 into 254.
        int home;
    } cases[] = {
        {"1", kFfNumeric, 0, 255},
        {"'a' + 'b'", 0, 0, 255},
        {"CUST->NAME + 'x'", 0, 0, 0},
        {"QTY * 2", kFfNumeric, 0, 1},
        {"QTY + AMOUNT", kFfNumeric, 0, 1},
        {"QTY + PAGENO()", kFfNumeric, kFfPageDepend, 254},
        {"RECNO()", kFfNumeric, kFfRecordNumberDepend, 254},
        {"RECNO(ORD)", kFfNumeric, 0, 1},
        {"PREVIOUS(AMOUNT) > 1", kFfLogical, kFfPrevDepend, 0},
        {"DUE + 1", kFfDate, 0, 0},
        {"STAMP", kFfDateTime, 0, 1},
        {"{10:30}", kFfTime, 0, 255},
        {"IIF(PAID, NOTES, '')", kFfMemo, 0, 0},
        {"IIF(PAID, 'a', 'b')", 0, 0, 0},
        {"CASE(QTY, 1, PAID, .F.)", kFfLogical, 0, 1},
    };
    for (const auto& c : cases) {
        Compiled r = m.compile(c.text);
        ASSERT_EQ(r.error, 0) << c.text;
        EXPECT_EQ(r.out.typeFlags & kFfTypeMask, c.type) << c.text;
        // All bits outside the type mask are compared, so an attribute too many fails just as a
        // missing one does.
        EXPECT_EQ(r.out.typeFlags & ~kFfTypeMask, c.attrs) << c.text;
        EXPECT_EQ(r.out.homeTable, c.home) << c.text;
        EXPECT_EQ(r.out.totalField, -1) << c.text;
        EXPECT_EQ(r.out.codeLength, r.code.size()) << c.text;
    }
}

TEST_F(CompileEntryTest, TotalsGiveTheirLevelAndMarks) {
    int group = m.addCalculation("GTOT");
    int page = m.addCalculation("PTOT");
    // Both entries become totals of AMOUNT by hand; only their levels, set below, tell them apart.
    for (int i : {group, page}) {
        FieldEntry* t = m.model.GetFieldEntry(i);
        t->kindFlags |= kKfTotal;
        t->sourceIndex = m.amount;
    }
    m.model.GetFieldEntry(group)->totalLevel = 2;
    m.model.GetFieldEntry(page)->totalLevel = 254;
    int calc = m.addCalculation("C");
    FieldEntry* e = m.model.GetFieldEntry(calc);
    Compiled r = m.compile("GTOT + PTOT", e);
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.out.typeFlags & kFfTotalDerived);
    // The text names two totals but the result holds one index, that of the group total.
    EXPECT_EQ(r.out.totalField, group);
    EXPECT_TRUE(e->useFlags & 0x20);  // totals of different levels
    EXPECT_TRUE(e->useFlags & 0x40);  // a page total
}

TEST_F(CompileEntryTest, SizingOfTypicalExpressions) {
    struct Case {
        const char* text;
        std::uint32_t type;
        int width;
        // Width counts the whole number: 123.45 takes 6 places, 2 of them decimals. Two factors of
        // 11 digits could need 22 places, yet the width is 19.
        int decimals;
        // Length is the byte size of a text result and 0 for the other types: CUST->NAME has 20
        // and 'x' adds 1, giving 21. TRIM does not lower it, as the trimmed length is known only
        // at run time.
        int length;
    } cases[] = {
        {"123.45 + 1", kFfNumeric, 6, 2, 0},
        {"99999999999 * 99999999999", kFfNumeric, 19, 0, 0},
        {"-5", kFfNumeric, 2, 0, 0},
        {"AMOUNT", kFfNumeric, 10, 2, 0},
        {"-AMOUNT", kFfNumeric, 10, 2, 0},
        {"AMOUNT * 2", kFfNumeric, 11, 2, 0},
        {"PAID + 1", kFfNumeric, 2, 0, 0},
        {"'ABC' + 'DE'", 0, 5, 0, 5},
        {"CUST->NAME + 'x'", 0, 21, 0, 21},
        {"DUE + 1", kFfDate, 8, 0, 0},
        {"DUE - DUE", kFfNumeric, 3, 0, 0},
        {"AMOUNT > 1", kFfLogical, 1, 0, 0},
        {"STAMP", kFfDateTime, 8, 0, 0},
        // Calls are sized by their functions' size routines.
        {"STR(AMOUNT, 8, 2)", 0, 8, 0, 8},
        {"SUBSTR(CUST->NAME, 2, 5)", 0, 5, 0, 5},
        {"TRIM(CUST->NAME) + 'x'", 0, 21, 0, 21},
        {"IIF(PAID, 'yes', 'no')", 0, 3, 0, 3},
        {"CDOW(DUE)", 0, 9, 0, 0},
        {"DATE()", kFfDate, 8, 0, 0},
    };
    for (const auto& c : cases) {
        // Sizing receives the code and the entry but not r.out, so the expected type is put into
        // the entry beforehand.
        int calc = m.addCalculation("S", c.type);
        FieldEntry* e = m.model.GetFieldEntry(calc);
        Compiled r = m.compile(c.text, e);
        ASSERT_EQ(r.error, 0) << c.text;
        computeExpressionWidth(m.model, r.code.data(), r.code.size(), *e);
        EXPECT_EQ(e->displayWidth, c.width) << c.text;
        EXPECT_EQ(e->decimals, c.decimals) << c.text;
        EXPECT_EQ(e->resultSizeLow + 256 * e->resultSizeHigh, c.length) << c.text;
        // Removing the entry keeps a single S in the model for each case; e must not be used after
        // this.
        m.model.fields.pop_back();
    }
}

TEST_F(CompileEntryTest, ValidateWidthKeepsTheUsersFormat) {
    int calc = m.addCalculation("S", 0);
    FieldEntry* e = m.model.GetFieldEntry(calc);
    // Values that sizing would not choose for a text of 5 characters, so any overwriting shows.
    e->picture = 0x1234;
    e->decimals = 3;
    e->displayWidth = 40;
    Compiled r = m.compile("'ABC' + 'DE'", e);
    ASSERT_EQ(r.error, 0);
    validateExpressionWidth(m.model, r.code.data(), r.code.size(), *e);
    EXPECT_EQ(e->picture, 0x1234u);
    EXPECT_EQ(e->decimals, 3);
    EXPECT_EQ(e->displayWidth, 40);
    // The result size is still renewed: 3 + 2 characters.
    EXPECT_EQ(e->resultSizeLow, 5);
}

TEST_F(CompileEntryTest, BadCodeEndsInTheDefaultFormat) {
    int calc = m.addCalculation("S", kFfNumeric);
    FieldEntry* e = m.model.GetFieldEntry(calc);
    const std::uint8_t bad[] = {9, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 38, 8};
    computeExpressionWidth(m.model, bad, sizeof bad, *e);
    EXPECT_EQ(e->picture, 0x3005u);
    // addCalculation set the width to 10, so the 1 comes from this call.
    EXPECT_EQ(e->displayWidth, 1);
}

}  // namespace
}  // namespace kz::expr::test

namespace kz::expr::test {
namespace {

TEST_F(CompileEntryTest, QueryFunctionPlacement) {
    int q = m.addCalculation("Q", 0);
    FieldEntry* e = m.model.GetFieldEntry(q);
    Compiled r = m.compile("QUERY()", e);
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(e->useFlags & 0x08);
    // compile() only returns the code; the next check needs it stored in Q.
    e->code = r.code;

    // A field whose code calls QUERY() cannot be read by another one.
    EXPECT_EQ(m.compile("Q + 'x'").error, kErrQueryIndirect);

    // QUERY() stands alone: inside a larger expression it is refused, the
    // error placed at the call.
    r = m.compile("IIF(.T., QUERY(), QUERY())", e);
    EXPECT_EQ(r.error, kErrIllegalQuery);
    // "IIF(.T., " is 9 characters long, so the first call starts at offset 9.
    EXPECT_EQ(r.position, 9);

    // Nor may the query itself use it, nor another calculation read it.
    exprState(m.model).queryEntry = q;
    r = m.compile("QUERY()", e);
    EXPECT_EQ(r.error, kErrQueryInQuery);
    // Cleared so that the next refusal can only come from isUsedByQuery.
    exprState(m.model).queryEntry = -1;
    // The query's lines count as the query too.
    fieldUseQueries(m.model).isUsedByQuery = [q](int i) { return i == q; };
    EXPECT_EQ(m.compile("QUERY()", e).error, kErrQueryInQuery);
    fieldUseQueries(m.model).isUsedByQuery = nullptr;
    int other = m.addCalculation("R", 0);
    // Code written by hand that reads Q: the opcode, the field index in four bytes with the low
    // one first, then the end mark.
    m.model.GetFieldEntry(other)->code = {OpPushField, std::uint8_t(q), 0, 0, 0, OpEnd};
    EXPECT_EQ(m.compile("QUERY()", e).error, kErrQueryInUsedFunction);
}

}  // namespace
}  // namespace kz::expr::test
