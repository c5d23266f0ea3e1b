// The interpreter's in-memory form: the combined steps give exactly what the
// plain steps give (values, flags, result codes), programs made once run
// like the code they came from, translations are found again only while
// the code and its fields stay the same (by a compare of their bytes where
// the code's length is known), and damaged code ends with a result code
// instead of running wild.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "code_builder.h"
#include "eval_fixture.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "expr/run/interpreter_model.h"
#include "expr/run/program.h"
#include "services/calendar.h"

namespace kz::expr {
namespace {

using test::Code;
using test::Harness;

// The fields of the differential cases in one of several states.
struct States {
    test::EvalModel m;
    FieldEntry& amount = m.addField("AMOUNT", kFfNumeric, 10, 2);
    FieldEntry& qty = m.addField("QTY", kFfNumeric, 5);
    FieldEntry& name = m.addField("NAME", 0, 20);
    FieldEntry& due = m.addField("DUE", kFfDate, 8);
    FieldEntry& paid = m.addField("PAID", kFfLogical, 1);

    void set(int state) {
        const double amounts[] = {1234.5, 0, -7.25, 1000, kz::kBlankNumber, 3};
        writeDouble(amount.value, amounts[state % 6]);
        writeDouble(amount.previous, 99);
        writeDouble(qty.value, state % 3);
        amount.valueState = state == 3 ? kValueBlank : state == 4 ? kValueState2 : 0;
        qty.valueState = state == 5 ? kValueState4 : 0;
        // The third holds a space-dot character (183) between its words.
        static const std::string kDotted = std::string("Jones") + char(183) + "Ann";
        const char* names[] = {"Smith,John", "  ", kDotted.c_str(), "", "Smithers", "x"};
        std::strcpy(reinterpret_cast<char*>(name.value), names[state % 6]);
        name.valueState = state == 2 ? kValueBlank : 0;
        writeU32(due.value, std::uint32_t(state == 1 ? kz::kBlankDate : kz::dayFromYmd(2024, 1, 31) + state));
        paid.value[0] = state % 2;
    }
};

TEST(Program, CombinedStepsGiveWhatThePlainStepsGive) {
    States s;
    UdfList& udfs = modelUdfs(s.m.model);
    s.m.interp.setUdfs(&udfs);
    int pos = 0;
    ASSERT_EQ(compileUdf(s.m.model, udfs.add(), "TAX(N_X, N_RATE)", "X * RATE / 100", pos), 0);
    ASSERT_EQ(compileUdf(s.m.model, udfs.add(), "HALVE(N_X)", "IIF(X > 0, X / 2, PREVIOUS(X))", pos), 0);
    const char* texts[] = {
        "(AMOUNT * 1.16 - 3) / 2 + AMOUNT % 10",
        "AMOUNT / 0 + QTY ^ 2 - AMOUNT ^ 0.5",
        "-AMOUNT + +QTY * 2",
        "IIF(AMOUNT > 1000, CASE(INT(AMOUNT) % 4, 0, 1, 1, 2, 2, 3, 4), 0)",
        "IIF(AMOUNT >= 0, 1, 2) + IIF(AMOUNT <= 0, 4, 8) + IIF(AMOUNT < 3, 16, 32) + IIF(AMOUNT = 0, 64, 128)",
        "IIF(AMOUNT <> 1234.5, 1, 2) + IIF(QTY > AMOUNT, 4, 8) + IIF(1 < AMOUNT, 16, 32)",
        "IIF(AMOUNT > 0 .AND. QTY > 0, 1, IIF(.NOT. PAID, 2, 3))",
        "CASE(QTY, 0, \"none\", 1, \"one\", \"more\")",
        "CASE(AMOUNT, 0, QTY, 1234.5, AMOUNT, -1)",
        "INLIST(QTY, 0, 2) + INLIST(NAME, \"Sm*\", \"x\")",
        "TRIM(NAME) - \", \" + \"x\" = \"Smith*\"",
        "RTRIM(NAME) + \"|\" + TRIM(\" a \") + TRIM(NAME) - \"!\"",
        "TRIM(TRIM(NAME) + \"  \") + \"<\"",
        "DAYSBTWN(ADDMONS(DUE, 3), DUE) + AMOUNT",
        "DUE + 30 - DUE + (DUE - 1 > DUE)",
        "TAX(AMOUNT, 16) + HALVE(QTY) + HALVE(AMOUNT)",
        "ERROR(AMOUNT / QTY) + ISBLANK(AMOUNT) + PREVIOUS(AMOUNT)",
        "STR(AMOUNT, 10, 2) + DTOC(DUE)",
    };
    for (int state = 0; state < 6; ++state) {
        s.set(state);
        for (const char* text : texts) {
            s.m.interp.setCombinedSteps(true);
            const auto combined = s.m.eval(text);
            s.m.interp.setCombinedSteps(false);
            const auto plain = s.m.eval(text);
            ASSERT_EQ(combined.compileError, 0) << text;
            EXPECT_EQ(combined.rc, plain.rc) << text << " in state " << state;
            EXPECT_EQ(combined.flags, plain.flags) << text << " in state " << state;
            EXPECT_EQ(std::memcmp(combined.dest, plain.dest, sizeof combined.dest), 0) << text << " in state " << state;
        }
    }
}

TEST(Program, MadeOnceRunsLikeItsCode) {
    States s;
    s.set(0);
    CompileOutput out;
    ASSERT_EQ(compileExpression(s.m.model, "IIF(AMOUNT > 1000, AMOUNT * 2, QTY) + LEN(TRIM(NAME))", out), 0);
    std::vector<std::uint8_t> code(codeArea(s.m.model), codeArea(s.m.model) + out.codeLength);
    Program program;
    s.m.interp.prepareProgram(code.data(), program);
    for (int state = 0; state < 6; ++state) {
        s.set(state);
        test::Result a, b;
        a.rc = s.m.interp.evaluate(program, a.dest, 0, &a.flags, nullptr);
        b.rc = s.m.interp.evaluate(code.data(), b.dest, 0, &b.flags, nullptr);
        EXPECT_EQ(a.rc, b.rc);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.number(), b.number()) << state;
    }
    // A field list that changed since the program was made is refused.
    s.m.addField("LATER", kFfNumeric, 5);
    test::Result r;
    EXPECT_EQ(s.m.interp.evaluate(program, r.dest, 0, &r.flags, nullptr), EvalInvalidOpcode);
}

TEST(Program, CalculationsPreparedForAPass) {
    States s;
    s.set(0);
    FieldEntry* calc = s.m.model.AddFieldEntry();
    calc->name = "CALC";
    calc->fieldFlags = kFfNumeric | kFfCalculation;
    calc->exprText = "AMOUNT * QTY + 1";
    CompileOutput out;
    ASSERT_EQ(compileExpression(s.m.model, calc->exprText, out), 0);
    calc->code.assign(codeArea(s.m.model), codeArea(s.m.model) + out.codeLength);
    auto buffer = std::make_unique<std::uint8_t[]>(64);
    calc->value = buffer.get();
    Program program;
    prepareCalculation(s.m.model, *calc, program);
    // The combined steps: fewer than one per stored instruction.
    Program plain;
    ProgramContext context;
    context.fields = &s.m.model.fields;
    context.combine = false;
    plain.translate(calc->code.data(), context);
    EXPECT_LT(program.size(), plain.size());
    for (int state = 0; state < 6; ++state) {
        s.set(state);
        ASSERT_EQ(evaluateCalculation(s.m.model, *calc, program), 0);
        const double viaProgram = calc->numberValue();
        const std::uint8_t stateViaProgram = calc->valueState;
        ASSERT_EQ(evaluateCalculation(s.m.model, *calc), 0);
        EXPECT_EQ(calc->numberValue(), viaProgram) << state;
        EXPECT_EQ(calc->valueState, stateViaProgram) << state;
    }
}

TEST(Program, TranslationsAreFoundAgainOnlyWhileUnchanged) {
    Harness h;
    auto& f = h.addField(kFieldNumeric);
    writeDouble(f.value, 5);
    Code c;
    c.fieldRef(h.idOf(f)).num(2).op(OpMultiply).end();
    EXPECT_EQ(h.run(c).number(), 10);
    EXPECT_EQ(h.run(c).number(), 10);
    // The constant rewritten in place, at the same address.
    writeDouble(&c.bytes[7], 3);
    EXPECT_EQ(h.run(c).number(), 15);
    // Another entry of another type at the same id: a text reads as 0.
    auto text = std::make_unique<FieldEntry>();
    text->fieldFlags = 0;
    text->value = f.value;
    h.fields[0] = std::move(text);
    EXPECT_EQ(h.run(c).number(), 0);
}

TEST(Program, CodeOfKnownLengthIsFoundAgainOnlyWhileUnchanged) {
    Harness h;
    auto& f = h.addField(kFieldNumeric);
    writeDouble(f.value, 5);
    Code times2, seven;
    times2.fieldRef(h.idOf(f)).num(2).op(OpMultiply).end();
    seven.num(7).end();
    std::vector<std::uint8_t> code = times2.bytes;
    const auto run = [&] {
        test::Result r;
        r.rc = h.interp.evaluate(code, r.dest, 0, &r.flags, nullptr);
        return r.number();
    };
    EXPECT_EQ(run(), 10);
    EXPECT_EQ(run(), 10);
    // The constant rewritten in place, at the same address.
    writeDouble(&code[7], 3);
    EXPECT_EQ(run(), 15);
    // Shorter code in the same room: its own bytes, nothing past their end.
    const std::uint8_t* at = code.data();
    code.assign(seven.bytes.begin(), seven.bytes.end());
    ASSERT_EQ(code.data(), at);
    EXPECT_EQ(run(), 7);
    code = times2.bytes;
    EXPECT_EQ(run(), 10);
    // Another entry of another type at the same id: a text reads as 0.
    auto text = std::make_unique<FieldEntry>();
    text->fieldFlags = 0;
    text->value = f.value;
    h.fields[0] = std::move(text);
    EXPECT_EQ(run(), 0);
}

TEST(Program, DamagedCodeEndsWithAResult) {
    Harness h;
    struct Case {
        const char* what;
        Code code;
        int rc;
    };
    Code intoOperand;  // a taken jump into the middle of the number's operand
    intoOperand.op(OpPushFalse).op(OpJumpIfFalse).u32(3).num(1).end();
    Code backwards;
    backwards.num(1);
    backwards.op(OpJump).u32(std::uint32_t(-10));
    backwards.end();
    Code pastTheEnd;
    pastTheEnd.op(OpPushFalse).op(OpJumpIfFalse).u32(100).num(1).end();
    Code notTaken;  // the same bad jump, not taken
    notTaken.op(OpPushTrue).op(OpJumpIfFalse).u32(100).num(1).end();
    Code parameterOutsideBody;
    parameterOutsideBody.param(0).end();
    Code unknownNotReached;  // IIF(.T., 1, reserved row)
    unknownNotReached.op(OpPushTrue);
    const std::size_t toElse = unknownNotReached.jump(OpJumpIfFalse);
    unknownNotReached.num(1);
    const std::size_t toCall = unknownNotReached.jump(OpJump);
    unknownNotReached.patch(toElse);
    unknownNotReached.call(83, 0);
    unknownNotReached.patch(toCall);
    unknownNotReached.call(FnIif, 3).end();
    Case cases[] = {
        {"jump into an operand", intoOperand, EvalInvalidOpcode},
        {"jump backwards", backwards, EvalInvalidOpcode},
        {"jump past the end", pastTheEnd, EvalInvalidOpcode},
        {"bad jump not taken", notTaken, EvalDone},
        {"parameter outside a body", parameterOutsideBody, EvalInvalidOpcode},
        {"unknown function not reached", unknownNotReached, EvalDone},
    };
    for (const auto& c : cases) EXPECT_EQ(h.run(c.code).rc, c.rc) << c.what;
}

}  // namespace
}  // namespace kz::expr
