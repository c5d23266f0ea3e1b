// The formatter's view of record-model entries: which value and null state
// a buffer stands for, duplicates showing their source's values, and which
// values are a table's text.
#include <gtest/gtest.h>

#include "model/composite.h"
#include "run/field_values.h"

namespace kz::run {
namespace {

TEST(FieldValues, StatesOfCurrentSavedAndDuplicatedValues) {
    CKzComposite model;
    FieldEntry* source = model.AddFieldEntry();
    FieldEntry* dup = model.AddFieldEntry();
    ASSERT_TRUE(source && dup);
    std::uint8_t current[8] = {}, saved[8] = {};
    source->fieldFlags = kFfNumeric;
    source->value = current;
    source->previous = saved;
    source->valueState = kVsBlank;
    source->previousState = 0;
    dup->fieldFlags = kFfNumeric | kFfDuplicate;
    dup->sourceIndex = 0;
    dup->value = current;
    dup->previous = saved;

    EXPECT_TRUE(fieldValueOf(model, *source).null);
    EXPECT_FALSE(fieldValueOf(model, *source, saved).null);
    EXPECT_TRUE(fieldValueOf(model, *dup).null);  // the source's state
    EXPECT_EQ(GetValueState(model, *dup, current), kVsBlank);
    EXPECT_EQ(GetValueState(model, *dup, saved), 0);
    source->valueState = 0xF8 | kVsBlank;
    EXPECT_EQ(GetValueState(model, *source, nullptr), kVsBlank);  // the low three bits
}

TEST(FieldValues, TableTextAndFormatWords) {
    CKzComposite model;
    FieldEntry* name = model.AddFieldEntry();
    FieldEntry* calc = model.AddFieldEntry();
    FieldEntry* total = model.AddFieldEntry();
    FieldEntry* dup = model.AddFieldEntry();
    name->tableSlot = 0;
    name->width = 12;
    name->displayWidth = 10;
    name->picture = 0x30;
    calc->fieldFlags = kFfCalculation | kFfUserDefined;
    calc->tableSlot = kClassAfterTables;
    total->kindFlags = kKfTotal;
    total->sourceIndex = 0;
    total->tableSlot = kClassReport;
    dup->fieldFlags = kFfDuplicate;
    dup->sourceIndex = 1;
    EXPECT_TRUE(valueComesFromTable(model, *name));
    EXPECT_FALSE(valueComesFromTable(model, *calc));
    EXPECT_TRUE(valueComesFromTable(model, *total));  // the minimum or maximum of a table's text
    EXPECT_FALSE(valueComesFromTable(model, *dup));

    const FieldFormat f = fieldFormatOf(model, *name);
    EXPECT_EQ(f.width, 10u);
    EXPECT_EQ(f.valueSize, 13u);
    EXPECT_EQ(f.picture, 0x30u);
    EXPECT_TRUE(f.tableText);
}

}  // namespace
}  // namespace kz::run
