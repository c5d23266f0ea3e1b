// Calculated fields made from texts: the padded text and code of a
// compiled one, nothing for a text that does not compile, and the context
// entry from which names resolve.
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/calculated_field.h"

namespace kz::expr::test {
namespace {

TEST(CalculatedField, CompiledTextMakesAnEntryWithPaddedText) {
    CompilerModel f;
    const auto before = f.model.fieldCount();
    FieldEntry* e = CreateCalculatedField(f.model, "DOUBLED", "AMOUNT * 2");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(f.model.fieldCount(), before + 1);
    EXPECT_EQ(f.model.GetFieldEntry(before), e);
    EXPECT_EQ(e->name, "DOUBLED");
    EXPECT_FALSE(e->code.empty());
    EXPECT_EQ(e->fieldFlags & (kFfNumeric | kFfCalculation | kFfUserDefined | kFfUsed),
              kFfNumeric | kFfCalculation | kFfUserDefined | kFfUsed);
    // An unqualified name reserves room for an alias of eight characters
    // and its qualifier.
    EXPECT_EQ(e->exprText, "AMOUNT * 2" + std::string(10, ' '));
}

TEST(CalculatedField, TextThatDoesNotCompile) {
    CompilerModel f;
    const auto before = f.model.fieldCount();
    EXPECT_EQ(CreateCalculatedField(f.model, "BAD", "AMOUNT +"), nullptr);
    EXPECT_EQ(f.model.fieldCount(), before);

    // With a context entry the entry is made, without code.
    FieldEntry* e = CreateCalculatedField(f.model, "BAD", "AMOUNT +", f.model.GetFieldEntry(f.amount));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fieldFlags, kFfCalculation | kFfUserDefined);
    EXPECT_TRUE(e->code.empty());
    EXPECT_EQ(e->tableSlot, 0);
    EXPECT_EQ(e->exprText, "AMOUNT +");
}

TEST(CalculatedField, NamesResolveFromTheContextEntry) {
    CompilerModel f;
    FieldEntry* qty = f.model.GetFieldEntry(f.qty);
    // AMOUNT comes before the context entry: not found.
    FieldEntry* early = CreateCalculatedField(f.model, "A2", "AMOUNT * 2", qty);
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->code.empty());
    // QTY is the context entry itself; the entry takes the order table.
    FieldEntry* late = CreateCalculatedField(f.model, "Q2", "QTY * 2", qty);
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->code.empty());
    EXPECT_EQ(late->tableSlot, 1);
    // Afterwards the whole list is searched again.
    EXPECT_NE(CreateCalculatedField(f.model, "A3", "AMOUNT * 3"), nullptr);
}

}  // namespace
}  // namespace kz::expr::test
