#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/compile/sizing.h"
#include "expr/definitions/udf.h"

namespace kz::expr::test {
namespace {

class UdfCompileTest : public ::testing::Test {
protected:
    CompilerModel m;
    UdfList udfs;

    UdfEntry& add(const char* name, std::vector<std::uint8_t> args, std::uint8_t result) {
        UdfEntry& f = udfs.add();
        f.name = name;
        f.argumentTypes = std::move(args);
        f.resultType = result;
        f.typeWord = result == 1 ? std::uint32_t{kFfNumeric} : result == 7 ? std::uint32_t{kFfDate} : 0u;
        return f;
    }
    void SetUp() override { setCompilerUdfList(m.model, &udfs); }
};

TEST_F(UdfCompileTest, NamesResolveBuiltinsFirstThenFunctionsThenAbbreviations) {
    UdfEntry& capx = add("CAPFX", {1, 4}, 4);
    UdfEntry& tax = add("TAX", {1, 1}, 1);
    UdfEntry& mon = add("MONTHLY", {1, 7}, 1);
    UdfEntry& upper = add("UPPER", {1, 4}, 4);
    struct Case {
        const char* text;
        int op;    // the call opcode
        int code;  // built-in row or function id
    } cases[] = {
        {"CAPF('a')", OpCallBuiltin, 61},    // CAPFIRST wins the abbreviation
        {"CAPFX('a')", OpCallUdf, capx.id},  // an exact function name
        {"TAX(AMOUNT)", OpCallUdf, tax.id}, {"MONTHLY(DUE)", OpCallUdf, mon.id},
        {"MONT(DUE)", OpCallBuiltin, 25},   // MONTH before MONTHLY
        {"UPPER('a')", OpCallBuiltin, 10},  // a function named like a built-in is never reached
    };
    (void)upper;
    for (const auto& c : cases) {
        Compiled r = m.compile(c.text);
        ASSERT_EQ(r.error, 0) << c.text;
        auto ops = opcodes(r.code);
        ASSERT_GE(ops.size(), 2u);
        EXPECT_EQ(ops[ops.size() - 2], c.op) << c.text;
        EXPECT_EQ(int(callWord(r.code, 0) & 0x7FFF), c.code) << c.text;
    }
    EXPECT_EQ(m.compile("TAX('x')").error, kErrInvalidArgument);
    EXPECT_EQ(m.compile("TAX(1, 2)").error, kErrTooManyArguments);
    add("BROKEN", {}, 1);
    EXPECT_EQ(m.compile("BROKEN(1)").error, kErrInvalidUdf);
}

TEST_F(UdfCompileTest, FunctionNamesGiveRenameRoom) {
    add("TAX", {1, 1}, 1);
    Compiled r = m.compile("TAX(1)");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(compileState(m.model).udfTextRoom, 17);  // room for a 20-character name
}

TEST_F(UdfCompileTest, DeepRecursionIsSizedByTheDeclaredType) {
    // A function that calls itself: its code pushes the argument and calls
    // itself again, 200 levels deep before it returns.
    UdfEntry& f = add("DEEP", {1, 1}, 1);
    std::vector<std::uint8_t> code;
    code.push_back(OpPushParameter);
    code.insert(code.end(), {0, 0, 0, 0});
    code.push_back(OpCallUdf);
    code.insert(code.end(), {std::uint8_t(f.id), 0, 0, 0, 1});
    code.push_back(OpEnd);
    f.code = code;
    int calc = m.addCalculation("S", kFfNumeric);
    FieldEntry* e = m.model.GetFieldEntry(calc);
    Compiled r = m.compile("DEEP(12.5)", e);
    ASSERT_EQ(r.error, 0);
    computeExpressionWidth(m.model, r.code.data(), r.code.size(), *e);
    EXPECT_EQ(e->displayWidth, 1);  // the innermost calls fall back to one digit
    EXPECT_EQ(e->picture, 0x3005u);
}

}  // namespace
}  // namespace kz::expr::test
