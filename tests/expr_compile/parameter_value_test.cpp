/*
 * Feeds typed parameter values to setParameterValue and compares the expression text it stores,
 * then compiles that text to show that it works as a constant. Input that looks like expression
 * code has to end up inside a literal or be refused with an error. The second test takes the
 * quoting rule on its own.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"

namespace kz::expr::test {
namespace {

TEST(ParameterValue, TypedValuesBecomeConstantsThatReadBack) {
    CompilerModel m;
    struct Case {
        std::uint32_t type;
        const char* typed;
        int error;
        // Stays nullptr for refused input, since the text is compared only when error is 0.
        const char* text;
    } cases[] = {
        {0, "O'Brien", 0, "\"O'Brien\""},
        {0, "a') + QTY + ('", 0, "\"a')\xB7+\xB7QTY\xB7+\xB7('\""},
        {0, "x'\"[]y", 0, "'x' + \"'\" + '\"[]y'"},
        {kFfNumeric, " 12.50 ", 0, "12.50"},
        {kFfNumeric, "-3", 0, "-3"},
        {kFfNumeric, "1+1", kErrInvalidArgument, nullptr},
        {kFfLogical, "yes", 0, ".T."},
        {kFfLogical, "maybe", kErrInvalidArgument, nullptr},
        {kFfDate, "01/02/2005", 0, "{01/02/2005}"},
        {kFfDate, "01/02/2005} + 1 + {", kErrInvalidDate, nullptr},
        {kFfDate, "13/45/2005", kErrInvalidDate, nullptr},
    };
    for (const auto& c : cases) {
        int p = m.addCalculation("P", c.type);
        FieldEntry* e = m.model.GetFieldEntry(p);
        EXPECT_EQ(setParameterValue(m.model, *e, c.typed), c.error) << c.typed;
        if (c.error == 0) {
            // The stored text compiles back to the same value.
            Compiled r = m.compile(e->exprText);
            ASSERT_EQ(r.error, 0) << e->exprText;
            EXPECT_EQ(e->exprText, c.text) << c.typed;
            // A lone constant gives two opcodes, the constant and the end mark; joined pieces add
            // more constants and operators.
            if (opcodes(r.code).size() == 2) {  // a single constant, not joined pieces
                EXPECT_EQ(r.code, e->code) << c.typed;
            }
            EXPECT_TRUE(e->optionFlags & 0x10);
        }
        // Removes this case's P, so the next case adds its own to an unchanged field list.
        m.model.fields.pop_back();
    }
}

TEST(ParameterValue, TextsHoldingEveryDelimiterAreJoinedPieces) {
    EXPECT_EQ(quoteTextLiteral("plain"), "'plain'");
    EXPECT_EQ(quoteTextLiteral("it's"), "\"it's\"");
    EXPECT_EQ(quoteTextLiteral("'\"]"), "\"'\" + '\"]'");
}

}  // namespace
}  // namespace kz::expr::test
