/*
 * Runs short hand-assembled byte sequences through the interpreter and checks the return code, the
 * flags and the raw result bytes. Code appends instructions in postfix order, operands before
 * their operator, and end() closes the sequence that hands over the value left on the stack.
 * Harness owns the fields, the user functions and the interpreter, so within one test whatever is
 * added or set stays in force for later runs. Errors of arithmetic show as a blank result with
 * return code 0, while faults in the code itself show as a nonzero return code.
 */
#include "expr/run/interpreter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "services/calendar.h"
#include "code_builder.h"
#include "expr/builtins/builtin_table.h"

namespace kz::expr {
namespace {

using test::Code;
using test::Harness;

TEST(Interpreter, ArithmeticAndBlankRules) {
    Harness h;
    // The first number pushed is the left operand: {7, 2, OpSubtract} is 7 - 2. Percent takes b
    // hundredths of a, so 50 and 10 give 50 * 10 / 100 = 5. Division by zero, 0 ^ 0 and the square
    // root of -8 have no value and must come out as a blank zero.
    struct Case {
        double a, b;
        std::uint8_t op;
        double want;
        bool blank;
    } cases[] = {
        {2, 3, OpAdd, 5, false},       {7, 2, OpSubtract, 5, false}, {6, 4, OpMultiply, 24, false},
        {50, 10, OpPercent, 5, false}, {1, 0, OpDivide, 0, true},    {9, 2, OpDivide, 4.5, false},
        {0, 0, OpPower, 0, true},      {-8, 0.5, OpPower, 0, true},  {2, 10, OpPower, 1024, false},
    };
    for (const auto& c : cases) {
        auto r = h.run(Code().num(c.a).num(c.b).op(c.op).end());
        EXPECT_EQ(r.rc, 0);
        EXPECT_DOUBLE_EQ(r.number(), c.want) << int(c.op);
        EXPECT_EQ(r.blank(), c.blank) << int(c.op);
    }
}

TEST(Interpreter, PowerErrorDropsGatheredStateBits) {
    Harness h;
    auto& f = h.addField(kFieldNumeric);
    f.valueState = kValueState2;
    std::memset(f.value, 0, 8);
    // (field + 0) ^ 0 with the field carrying state bit 2: the power error
    // sets the flags to exactly blank.
    auto r = h.run(Code().fieldRef(h.idOf(f)).num(0).op(OpAdd).num(0).op(OpPower).end());
    // The whole flag word is compared because blank() alone would not show a state bit left over
    // from the field.
    EXPECT_EQ(r.flags, 1u);
}

TEST(Interpreter, TextOperators) {
    Harness h;
    // Only the left operand's trailing spaces are dropped, and OpConcat keeps them.
    EXPECT_EQ(h.run(Code().text("ab  ").text("cd").op(OpConcatTrim).end()).text(), "abcd");
    EXPECT_EQ(h.run(Code().text("ab  ").text("cd").op(OpConcat).end()).text(), "ab  cd");
    auto contains = [&](const char* a, const char* b) {
        return h.run(Code().text(a).text(b).op(OpContains).end()).dest[0];
    };
    EXPECT_EQ(contains("AB", "XXAB"), 1);
    // An empty search text counts as not found, unlike std::string::find, which would find it at
    // position 0.
    EXPECT_EQ(contains("", "XXAB"), 0);
    EXPECT_EQ(contains("ABC", "AB"), 0);
    auto equal = [&](const char* a, const char* b) { return h.run(Code().text(a).text(b).op(OpEqual).end()).dest[0]; };
    EXPECT_EQ(equal("ABC", "A*"), 1);  // the right operand is the pattern
    EXPECT_EQ(equal("A*", "ABC"), 0);
    EXPECT_EQ(equal("ab  ", "ab"), 1);
}

TEST(Interpreter, ComparisonsByKind) {
    Harness h;
    // The code is taken by value, so end() goes onto a copy and blankVsDay can be run twice.
    auto cmp = [&](Code c) { return h.run(c.end()).dest[0]; };
    EXPECT_EQ(cmp(Code().num(1).num(2).op(OpLess)), 1);
    EXPECT_EQ(cmp(Code().num(2).num(2).op(OpGreaterEqual)), 1);
    EXPECT_EQ(cmp(Code().num(0.1 + 0.2).num(0.3).op(OpEqual)), 1);  // tolerance
    EXPECT_EQ(cmp(Code().text("abc").text("abd").op(OpLess)), 1);
    EXPECT_EQ(cmp(Code().date(10).date(9).op(OpGreater)), 1);
    // The days are equal, so the time part decides: 100 is below 200.
    EXPECT_EQ(cmp(Code().dateTime(5, 100).dateTime(5, 200).op(OpLess)), 1);
    // A blank date-time sorts low unless the setting says high.
    Code blankVsDay = Code().dateTime(kz::kBlankDate, kz::kBlankNumber).dateTime(5, 0).op(OpLess);
    EXPECT_EQ(cmp(blankVsDay), 1);
    h.interp.settings().blankDateTimeHigh = true;
    EXPECT_EQ(cmp(blankVsDay), 0);
}

TEST(Interpreter, DateOperators) {
    Harness h;
    std::int32_t jan1 = kz::dayFromYmd(2024, 1, 1), jan10 = kz::dayFromYmd(2024, 1, 10);
    auto r = h.run(Code().date(jan10).date(jan1).op(OpDateDiff).end());
    EXPECT_DOUBLE_EQ(r.number(), 9);
    r = h.run(Code().date(kz::kBlankDate).date(jan1).op(OpDateDiff).end());
    EXPECT_TRUE(r.blank());
    r = h.run(Code().num(3).date(jan1).op(OpDateAdd).end());  // number + date
    EXPECT_EQ(r.day(), jan1 + 3);
    r = h.run(Code().date(jan1).num(2.9).op(OpDateAdd).end());  // truncated
    EXPECT_EQ(r.day(), jan1 + 2);
    // The fraction is cut toward zero before subtracting: -1.5 becomes -1, and jan10 - (-1) is one
    // day later. Rounding down to -2 would give two days.
    r = h.run(Code().date(jan10).num(-1.5).op(OpDateSubtract).end());
    EXPECT_EQ(r.day(), jan10 + 1);
    r = h.run(Code().date(kz::kBlankDate).num(1).op(OpDateAdd).end());
    EXPECT_TRUE(r.blank());
    EXPECT_EQ(r.day(), 0);
    // An out-of-range day reads as blank.
    r = h.run(Code().date(kz::kInvalidDate).num(1).op(OpDateAdd).end());
    EXPECT_TRUE(r.blank());
}

TEST(Interpreter, IifLayoutAndLogicalDelivery) {
    Harness h;
    for (double x : {0.0, 5.0}) {
        Code c;
        c.num(x).num(1).op(OpGreater);
        // Both jumps go forward, so their targets are filled in by patch() once the position is
        // reached. With x = 5 the test is true, OpPushTrue runs and the second jump skips
        // OpPushFalse; with x = 0 the first jump lands on OpPushFalse. One branch value is pushed
        // either way, though the call names three arguments.
        std::size_t toElse = c.jump(OpJumpIfFalse);
        c.op(OpPushTrue);
        std::size_t toCall = c.jump(OpJump);
        c.patch(toElse);
        c.op(OpPushFalse);
        c.patch(toCall);
        c.call(FnIif, 3, true).end();
        auto r = h.run(c);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.dest[0], x > 1 ? 1 : 0);
        EXPECT_EQ(r.dest[1], 0);  // one byte written, not a double
    }
}

TEST(Interpreter, FieldReferencesAndPrevious) {
    Harness h;
    auto& n = h.addField(kFieldNumeric);
    writeDouble(n.value, 12.5);
    writeDouble(n.previous, 7);
    auto& c = h.addField(0, 6);  // a table's character field, padded
    std::strcpy(reinterpret_cast<char*>(c.value), "ab");
    auto r = h.run(Code().fieldRef(h.idOf(n)).num(1).op(OpAdd).end());
    EXPECT_DOUBLE_EQ(r.number(), 13.5);
    r = h.run(Code().op(OpPushPreviousField).u32(h.idOf(n)).end());
    EXPECT_DOUBLE_EQ(r.number(), 7);
    r = h.run(Code().fieldRef(h.idOf(c)).text("|").op(OpConcat).end());
    EXPECT_EQ(r.text(), "ab    |");
    // The stored 12.5 stays in place; the blank state alone must carry through the addition.
    n.valueState = kValueBlank;
    r = h.run(Code().fieldRef(h.idOf(n)).num(1).op(OpAdd).end());
    EXPECT_TRUE(r.blank());
    EXPECT_DOUBLE_EQ(r.number(), 0);  // blank results are written as zero
    // A field id outside the list ends the evaluation.
    EXPECT_NE(h.run(Code().fieldRef(99).end()).rc, 0);
}

TEST(Interpreter, CharacterResultCutToWidth) {
    Harness h;
    std::string s(300, 'x');
    Code c;
    c.text(std::string(200, 'x')).text(std::string(100, 'x')).op(OpConcat).end();
    // Width 0 sets no limit of its own, so 200 + 100 characters stop at the interpreter's text
    // limit of 254.
    auto r = h.run(c, 0);
    EXPECT_EQ(r.rc, EvalTextCut == 16 ? 0 : 0);  // maxText cuts the concatenation itself
    EXPECT_EQ(r.text().size(), 254u);
    // A cut to the caller's width is reported, yet the first 10 characters are still delivered.
    r = h.run(c, 10);
    EXPECT_EQ(r.rc, EvalTextCut);
    EXPECT_EQ(r.text(), std::string(10, 'x'));
    h.interp.settings().longCharacterValues = true;
    r = h.run(c, 0);
    EXPECT_EQ(r.text().size(), 300u);
}

TEST(Interpreter, InvalidOpcodesAndStackFaults) {
    Harness h;
    EXPECT_EQ(h.run(Code().op(38)).rc, EvalInvalidOpcode);
    EXPECT_EQ(h.run(Code().op(45)).rc, EvalInvalidOpcode);
    EXPECT_EQ(h.run(Code().op(200)).rc, EvalInvalidOpcode);
    EXPECT_EQ(h.run(Code().op(OpAdd).end()).rc, EvalStackUnderflow);
    EXPECT_EQ(h.run(Code().end()).rc, EvalStackUnderflow);
    EXPECT_EQ(h.run(Code().call(83, 0).end()).rc, EvalUnknownFunction);  // reserved row
    EXPECT_EQ(h.run(Code().call(500, 0).end()).rc, EvalUnknownFunction);
    // 1100 pushes and 1099 additions would balance to one value, so only the depth reached can
    // make this fail.
    Code deep;
    for (int i = 0; i < 1100; ++i) deep.num(i);
    for (int i = 0; i < 1099; ++i) deep.op(OpAdd);
    EXPECT_EQ(h.run(deep.end()).rc, EvalStackOverflow);
}

TEST(Interpreter, UserFunctionCalls) {
    Harness h;
    // DOUBLE(n) = n * 2
    auto& dbl = h.udfs.add();
    dbl.name = "DOUBLE";
    dbl.typeWord = kFieldNumeric;
    dbl.code = Code().param(0).num(2).op(OpMultiply).end().bytes;
    // The call must replace its argument by one result: 3 becomes 6, and the addition then gives
    // 7.
    auto r = h.run(Code().num(3).callUdf(dbl.id, 1).num(1).op(OpAdd).end());
    EXPECT_EQ(r.rc, 0);
    EXPECT_DOUBLE_EQ(r.number(), 7);
    // JOIN(a, b) = b + a, with texts of different sizes on the stack.
    auto& join = h.udfs.add();
    join.typeWord = 0;
    join.code = Code().param(1).param(0).op(OpConcat).end().bytes;
    // Parameters count from 0 in the order pushed, so param(1) is "abc" and comes first in the
    // result.
    r = h.run(Code().text("x").text("abc").callUdf(join.id, 2).text("!").op(OpConcat).end());
    EXPECT_EQ(r.text(), "abcx!");
    // Unknown id.
    EXPECT_EQ(h.run(Code().num(1).callUdf(77, 1).end()).rc, EvalUnknownFunction);
}

TEST(Interpreter, RunawayRecursionGivesBlankZero) {
    Harness h;
    auto& self = h.udfs.add();
    self.typeWord = kFieldNumeric;
    // SELF(n) = SELF(n + 1)
    self.code = Code().param(0).num(1).op(OpAdd).callUdf(1, 1).end().bytes;
    auto r = h.run(Code().num(0).callUdf(self.id, 1).end());
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.blank());
    EXPECT_DOUBLE_EQ(r.number(), 0);

    auto& memo = h.udfs.add();
    memo.typeWord = kFieldMemo;
    memo.code = Code().param(0).callUdf(memo.id, 1).end().bytes;
    // The failed memo call still leaves one cell: the comparison that
    // follows sees a balanced stack.
    r = h.run(Code().text("a").callUdf(memo.id, 1).op(OpPushTrue).op(OpAnd).end());
    EXPECT_EQ(r.rc, 0);
}

}  // namespace
}  // namespace kz::expr
