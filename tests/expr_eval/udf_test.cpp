/*
 * Exercises user-defined functions from the text of their declaration to the scans over their
 * compiled code. A declaration is parsed into a name and typed arguments, the body is compiled
 * with those arguments in place of the report's fields, and the resulting code is kept in the
 * function's entry. Calls between functions are stored by id, and the scans follow these ids from
 * one entry's code to the next. A function has to be compiled before a body that calls it. The
 * tests hold references to entries while adding more, so the list must not move them.
 */
#include <gtest/gtest.h>

#include "code_builder.h"
#include "eval_fixture.h"
#include "expr/builtins/builtin_table.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"

namespace kz::expr {
namespace {

TEST(UdfDeclaration, ParametersAndNames) {
    UdfList udfs;
    auto& existing = udfs.add();
    existing.name = "CALCULATE";
    auto& self = udfs.add();
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"TAX(N_AMOUNT)", UdfDeclOk},
        {"TAX()", UdfDeclOk},
        {"TAX(NAMOUNT)", UdfDeclInvalidArgument},
        {"TAX(X_AMOUNT)", UdfDeclInvalidArgument},
        {"TAX(N_1X)", UdfDeclInvalidArgument},
        {"TAX(N_A, C_A)", UdfDeclArgumentInUse},
        {"TAX(N_A,)", UdfDeclMissingArgument},
        {"TAX N_A", UdfDeclNoOpenParen},
        {"TAX(N_A", UdfDeclNoCloseParen},
        {"TA X(N_A)", UdfDeclInvalidName},
        {"(N_A)", UdfDeclInvalidName},
        {"CALCX(N_A)", UdfDeclNameNotUnique},  // shares CALCULATE's first four
        {"CALCULATE(N_A)", UdfDeclNameInUse},
        {"SUBSTR(C_A)", UdfDeclNameInUse},
        {"SUBSTRING(C_A)", UdfDeclNameNotUnique},
    };
    // The letter before the underscore gives the type and is not part of the name, so N_A and C_A
    // both declare A and collide. Names must also differ within their first four letters:
    // SUBSTRING shares SUBS with the built-in SUBSTR and is not unique, while an exact match is
    // reported as in use.
    for (const auto& c : cases) {
        UdfDeclaration d;
        int pos;
        EXPECT_EQ(parseUdfDeclaration(c.text, udfs, &self, d, pos), c.want) << c.text;
    }
    UdfDeclaration d;
    int pos;
    ASSERT_EQ(parseUdfDeclaration("tax(n_amount, d_when, m_note)", udfs, &self, d, pos), 0);
    EXPECT_EQ(d.name, "TAX");
    EXPECT_EQ(d.argumentNames, (std::vector<std::string>{"AMOUNT", "WHEN", "NOTE"}));
    // The first byte counts the type bytes after it: three arguments give 3, then 1 for n_, 7 for
    // d_ and 9 for m_. An empty argument list is stored as a single entry of type 6, hence {1, 6}
    // below.
    EXPECT_EQ(d.argumentTypes, (std::vector<std::uint8_t>{3, 0x01, 0x07, 0x09}));
    ASSERT_EQ(parseUdfDeclaration("NOW2()", udfs, &self, d, pos), 0);
    EXPECT_EQ(d.argumentTypes, (std::vector<std::uint8_t>{1, 6}));
}

TEST(UdfCompile, BodyOverArgumentsAndCalls) {
    test::EvalModel m;
    // The report has a field with the same name as the function's first argument. Inside the body
    // the argument must win, which the opcode check on tax.code[0] confirms.
    auto& report = m.addField("AMOUNT", kFfNumeric, 10, 2);
    writeDouble(report.value, 7);
    UdfList& udfs = modelUdfs(m.model);
    UdfEntry& tax = udfs.add();
    int pos = 0;
    ASSERT_EQ(compileUdf(m.model, tax, "TAX(N_AMOUNT, N_RATE)", "AMOUNT * RATE / 100", pos), 0);
    EXPECT_EQ(tax.resultType, 0x01);
    EXPECT_EQ(tax.argumentCount, 2);
    EXPECT_EQ(m.model.fieldCount(), 1u);  // the report's list is back
    // The body's references are argument references now.
    EXPECT_EQ(tax.code[0], OpPushParameter);

    // A report expression calling it, run by the model's interpreter.
    CompileOutput out;
    ASSERT_EQ(compileExpression(m.model, "TAX(AMOUNT, 10) + 1", out), 0);
    // The code is copied out because the code area belongs to the model and the next compilation
    // writes there again.
    std::vector<std::uint8_t> code(codeArea(m.model), codeArea(m.model) + out.codeLength);
    std::uint8_t dest[16] = {};
    std::uint32_t flags = 0;
    EXPECT_EQ(evaluateCode(m.model, code.data(), dest, 0, &flags, nullptr), 0);
    // AMOUNT is 7, so 7 * 10 / 100 + 1 = 1.7; the tolerance allows for binary fractions.
    EXPECT_NEAR(readDouble(dest), 1.7, 1e-12);

    // A body that does not compile leaves the function as it was.
    UdfEntry& bad = udfs.add();
    EXPECT_NE(compileUdf(m.model, bad, "BAD(N_X)", "X +", pos), 0);
    EXPECT_TRUE(bad.code.empty());
    EXPECT_EQ(m.model.fieldCount(), 1u);
    // The entry is still unnamed after the failed attempt and can be tried again. This time the
    // declaration fails, as TAX belongs to the first function.
    EXPECT_EQ(compileUdf(m.model, bad, "TAX(N_X)", "X", pos), kErrNameInUse);
}

// The calculation's own bytes hold no call to PREVIOUS(). It is found two calls down, from calc to
// outer to inner, so the scan has to look up each called id in the list.
TEST(UdfScan, UsesPreviousLooksForPrevious) {
    UdfList udfs;
    auto& inner = udfs.add();
    inner.code = test::Code().op(OpPushPreviousParameter).u32(0).call(FnPrevious, 1).end().bytes;
    auto& outer = udfs.add();
    outer.code = test::Code().param(0).callUdf(inner.id, 1).end().bytes;
    std::vector<std::uint8_t> calc = test::Code().num(1).callUdf(outer.id, 1).end().bytes;
    std::vector<std::uint8_t> copy = test::Code().absent().call(FnCopy, 1).end().bytes;
    EXPECT_TRUE(usesPreviousFunction({&calc}, udfs));
    EXPECT_FALSE(usesPreviousFunction({&copy}, udfs));  // COPY() keeps no previous values
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Builds the chain C calls MID, MID calls BASE, with OTHER called by nobody, and checks how far
// each kind of mark travels along it.
TEST(UdfScan, CallersDependentsAndUse) {
    test::EvalModel m;
    UdfList& udfs = modelUdfs(m.model);
    int pos;
    UdfEntry& base = udfs.add();
    ASSERT_EQ(compileUdf(m.model, base, "BASE(N_X)", "X + 1", pos), 0);
    UdfEntry& mid = udfs.add();
    ASSERT_EQ(compileUdf(m.model, mid, "MID(N_X)", "BASE(X) * 2", pos), 0);
    UdfEntry& other = udfs.add();
    ASSERT_EQ(compileUdf(m.model, other, "OTHER(N_X)", "X", pos), 0);
    FieldEntry* calc = m.model.AddFieldEntry();
    calc->name = "C";
    calc->fieldFlags = kFfCalculation | kFfUserDefined | kFfNumeric | kFfUsed;
    CompileOutput out;
    ASSERT_EQ(compileExpression(m.model, "MID(2)", out, calc), 0);
    calc->code.assign(codeArea(m.model), codeArea(m.model) + out.codeLength);

    // Only direct callers are marked here, and the result tells whether there were any: MID for
    // BASE, none for OTHER.
    EXPECT_TRUE(markUdfUsers(m.model, udfs, base.id));
    EXPECT_TRUE(mid.typeWord & 0x20);
    EXPECT_FALSE(calc->fieldFlags & 0x20);  // calls MID, not BASE directly
    EXPECT_FALSE(markUdfUsers(m.model, udfs, other.id));

    // This scan goes on through the callers of callers. Functions are marked with 0x20 but the
    // calculation with 0x10, so the two kinds of entry need different tests.
    EXPECT_TRUE(markUdfDependents(m.model, udfs, base.id));
    EXPECT_TRUE(mid.typeWord & 0x20);
    EXPECT_TRUE(calc->fieldFlags & 0x10);  // through MID
    EXPECT_FALSE(other.typeWord & 0x20);

    // C carries kFfUsed, and use spreads from it to MID and on to BASE. OTHER stays unmarked
    // because no used code leads to it.
    markUsedUdfs(m.model, udfs);
    EXPECT_TRUE(mid.typeWord & kUdfUsed);
    EXPECT_TRUE(base.typeWord & kUdfUsed);
    EXPECT_FALSE(other.typeWord & kUdfUsed);

    EXPECT_EQ(formatFunctionPrototype("mid", udfs, Edition::Xbase), "MID(num)");
    EXPECT_EQ(formatFunctionPrototype("MIN", udfs, Edition::Xbase), "MIN(num,num)");
    EXPECT_EQ(formatFunctionPrototype("NONE", udfs, Edition::Xbase), "");
    // Names match case-blind by the program's character set, not the
    // process locale: an accented name found in either case.
    udfs.add().name = "PR\xC9T";
    EXPECT_EQ(formatFunctionPrototype("pr\xE9t", udfs, Edition::Xbase),
              formatFunctionPrototype("PR\xC9T", udfs, Edition::Xbase));
    // Two failed look-ups would also compare equal, since an unknown name gives an empty string;
    // this check rules that out.
    EXPECT_NE(formatFunctionPrototype("pr\xE9t", udfs, Edition::Xbase), "");
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Function names compare without regard to case by the program's character
// set, accented letters included.
TEST(UdfList, NamesIgnoreCaseOfAccentedLetters) {
    UdfList udfs;
    udfs.add().name = "\xc9T\xc9";  // ÉTÉ
    udfs.add().name = "\xc9TAGE";
    EXPECT_NE(udfs.findByName("\xe9t\xe9"), nullptr);
    // Four letters are enough to find a longer name. The accented letter is a single byte in this
    // character set, so it counts as one of the four.
    const UdfEntry* abbreviated = udfs.findByAbbreviation("\xe9tag");
    ASSERT_NE(abbreviated, nullptr);
    EXPECT_EQ(abbreviated->name, "\xc9TAGE");
}

}  // namespace
}  // namespace kz::expr
