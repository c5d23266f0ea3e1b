/*
 * Checks how stored expression texts follow a renamed alias or field. The fixture compiles each
 * calculation and keeps its text, code and type on the field entry; a test then sets the new name
 * in the model and has the texts rewritten. Trailing blanks in a stored text serve as room: a
 * longer name uses them up before the text grows.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/expr_text_rename.h"

namespace kz::expr::test {
namespace {

class RenameTest : public ::testing::Test {
protected:
    CompilerModel m;

    // A calculation with its stored text and compiled code.
    FieldEntry* calc(const char* name, const std::string& text) {
        int i = m.addCalculation(name);
        FieldEntry* e = m.model.GetFieldEntry(i);
        Compiled r = m.compile(text, e);
        EXPECT_EQ(r.error, 0) << text;
        e->exprText = text;
        e->code = r.code;
        // Only the type bits come from the compile; the entry's other flags stay.
        e->fieldFlags = (e->fieldFlags & ~kFfTypeMask) | (r.out.typeFlags & kFfTypeMask);
        return e;
    }
};

// The new alias is two letters longer, so two of the seven trailing blanks go and the length stays
// 28. The unqualified AMOUNT is not touched.
TEST_F(RenameTest, AliasRenameKeepsTheStoredLength) {
    FieldEntry* e = calc("C", "CUST->AMOUNT + AMOUNT       ");
    m.model.Slot(0)->alias = "CLIENT";
    renameInExpressions(m.model, RenameAlias, -1, 0, "CUST", "CLIENT");
    EXPECT_EQ(e->exprText, "CLIENT->AMOUNT + AMOUNT     ");
    EXPECT_EQ(m.model.Slot(0)->alias, "CLIENT");
}

TEST_F(RenameTest, FieldRenameRewritesEveryReferenceAndGrowsWhenItMust) {
    // TOTAL must exist before USER is compiled, since USER's text refers to it.
    FieldEntry* total = calc("TOTAL", "AMOUNT * 2");
    int totalIndex = m.model.GetFieldIndex(total);
    FieldEntry* user = calc("USER", "TOTAL + Total + CUST->AMOUNT");
    FieldEntry* other = calc("OTHER", "'TOTAL' + 'x'  ");
    total->name = "GRANDTOTAL";
    renameInExpressions(m.model, RenameField, totalIndex, -1, "TOTAL", "GRANDTOTAL");
    // Names match whatever their case, so Total is replaced too. With no trailing blanks to use,
    // the text grows from 28 to 38 characters.
    EXPECT_EQ(user->exprText, "GRANDTOTAL + GRANDTOTAL + CUST->AMOUNT");
    EXPECT_EQ(other->exprText, "'TOTAL' + 'x'  ");  // strings are left alone

    // A case-only rename changes nothing.
    renameInExpressions(m.model, RenameField, totalIndex, -1, "GRANDTOTAL", "GrandTotal");
    EXPECT_EQ(user->exprText, "GRANDTOTAL + GRANDTOTAL + CUST->AMOUNT");
}

TEST_F(RenameTest, QualifyingAddsTheAlias) {
    FieldEntry* e = calc("C", "QTY * 2 + ORD->QTY          ");
    // An empty new name qualifies the field instead of renaming it; the reference that already has
    // its alias is not given a second one.
    renameInExpressions(m.model, RenameField, m.qty, -1, "QTY", "");
    EXPECT_EQ(e->exprText, "ORD->QTY * 2 + ORD->QTY     ");

    std::string text = "AMOUNT + CUST->AMOUNT";
    setAliasInExpression(m.model, text, "CUST");
    EXPECT_EQ(text, "CUST->AMOUNT + CUST->AMOUNT");
}

}  // namespace
}  // namespace kz::expr::test
