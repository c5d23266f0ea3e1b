/*
 * Feeds small hand-built pieces of byte code to the verifier and checks the result code, without
 * running any of them. The helper check() sets the limits the code is measured against: how many
 * fields and parameters exist and which user functions can be called. Well-formed code must pass,
 * and each kind of damage must give its own code, from cut operands and bad jumps to a stack that
 * does not work out.
 */
#include "expr/run/expr_code.h"

#include <gtest/gtest.h>

#include "code_builder.h"
#include "expr/builtins/builtin_table.h"

namespace kz::expr {
namespace {

using test::Code;

// By default ids 0 and 1 are valid fields, and -1 parameters means code outside a function body,
// where a parameter reference is refused. Without a list, a call to a user function counts as
// unknown.
int check(const Code& c, std::size_t fields = 2, int params = -1, const UdfList* udfs = nullptr) {
    CodeLimits limits;
    limits.fieldCount = fields;
    limits.parameterCount = params;
    limits.udfs = udfs;
    return verifyCode(c.bytes.data(), c.bytes.size(), limits);
}

// The call names three arguments, but only one branch runs, so the condition and both values are
// never pushed on the same path. The verifier must accept this form. Each jump is written first
// and patched once its target is reached.
Code iif() {
    Code c;
    c.num(1);
    std::size_t toElse = c.jump(OpJumpIfFalse);
    c.num(2);
    std::size_t toCall = c.jump(OpJump);
    c.patch(toElse);
    c.num(3);
    c.patch(toCall);
    c.call(FnIif, 3).end();
    return c;
}

TEST(Verifier, AcceptsWellFormedCode) {
    EXPECT_EQ(check(Code().num(2).num(3).op(OpAdd).end()), CodeOk);
    EXPECT_EQ(check(iif()), CodeOk);
    EXPECT_EQ(check(Code().fieldRef(1).text("ab").op(OpConcat).end()), CodeOk);
    EXPECT_EQ(check(Code().param(0).end(), 0, 1), CodeOk);
}

TEST(Verifier, RejectsDamagedCode) {
    struct Case {
        const char* what;
        Code code;
        int want;
    };
    Code text;
    text.op(OpPushText).u32(3).op('A').op('B').op('C').end();  // no NUL
    Code longText;
    longText.op(OpPushText).u32(100000);
    Code backJump;
    backJump.num(1);
    backJump.op(OpJump).u32(std::uint32_t(-10));
    backJump.end();
    Code midJump;
    midJump.op(OpPushTrue).op(OpJumpIfFalse).u32(3).num(1).end();  // into the number's operand
    Code uneven;                                                   // one branch pushes two values
    // The paths meet again at the call, one having pushed 2 and 4, the other only 3. The stack
    // depth there would depend on the condition, so it cannot be settled in advance.
    uneven.num(1);
    std::size_t toElse = uneven.jump(OpJumpIfFalse);
    uneven.num(2).num(4);
    std::size_t toEnd = uneven.jump(OpJump);
    uneven.patch(toElse);
    uneven.num(3);
    uneven.patch(toEnd);
    uneven.call(FnIif, 3).end();
    Case cases[] = {
        {"empty", Code(), CodeEmpty},
        {"no end", Code().num(1), CodeEmpty},
        {"opcode 38", Code().op(38).end(), CodeBadOpcode},
        {"opcode 45", Code().num(1).op(45).end(), CodeBadOpcode},
        {"cut operand", Code().op(OpPushNumber).op(0).op(1), CodeTruncated},
        {"text without NUL", text, CodeBadText},
        {"text past the block", longText, CodeBadText},
        {"backward jump", backJump, CodeBadJump},
        {"jump into an operand", midJump, CodeBadJump},
        {"field out of range", Code().fieldRef(2).end(), CodeBadField},
        {"table 100", Code().op(OpPushTable).u32(100).call(79, 1).end(), CodeBadTable},
        {"reserved built-in", Code().absent().call(83, 1).end(), CodeBadFunction},
        {"built-in beyond the table", Code().absent().call(138, 1).end(), CodeBadFunction},
        {"MIN with three arguments", Code().num(1).num(2).num(3).call(0, 3).end(), CodeBadArguments},
        {"unknown user function", Code().num(1).callUdf(5, 1).end(), CodeBadFunction},
        {"parameter at top level", Code().param(0).end(), CodeBadParameter},
        {"underflow", Code().num(1).op(OpAdd).end(), CodeStackUnderflow},
        {"two results", Code().num(1).num(2).end(), CodeBadResult},
        {"branches disagree", uneven, CodeStackMismatch},
        {"bad keyword", Code().keyword(9, 1).num(1).dateTime(1, 0).call(119, 3).end(), CodeBadKeyword},
    };
    // Several rows sit right at a limit: field 2 is the first id past the two that exist, and code
    // lacking its end gives CodeEmpty just as no code does.
    for (const auto& c : cases) EXPECT_EQ(check(c.code), c.want) << c.what;
}

TEST(Verifier, UserFunctionBodies) {
    UdfList udfs;
    auto& f = udfs.add();
    // The argument count is all the verifier needs from the entry, so the function has no code
    // here. Two arguments also make 2 the first parameter index out of range.
    f.argumentCount = 2;
    EXPECT_EQ(check(Code().num(1).num(2).callUdf(f.id, 2).end(), 0, -1, &udfs), CodeOk);
    EXPECT_EQ(check(Code().num(1).callUdf(f.id, 1).end(), 0, -1, &udfs), CodeBadArguments);
    EXPECT_EQ(check(Code().param(2).end(), 0, 2), CodeBadParameter);
}

TEST(Verifier, CodeLengthStopsAtFirstEnd) {
    Code c = Code().num(1).end().num(2).end();
    // Both halves are equally long, 22 bytes in all, and the length covers the first half with its
    // end included. Code with no end has length 0.
    EXPECT_EQ(codeLength(c.bytes.data(), c.bytes.size()), 11u);
    Code cut = Code().num(1);
    EXPECT_EQ(codeLength(cut.bytes.data(), cut.bytes.size()), 0u);
}

}  // namespace
}  // namespace kz::expr
