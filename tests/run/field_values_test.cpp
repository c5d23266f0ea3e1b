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

// The characters a field shows, as the layout places it. A number's width
// counts its digits (a minus sign counts as one): the point, the thousands
// marks, the sign and the currency text of its style come on top of them.
// A date or time shows its layout's picture, whatever width it stored.
TEST(FieldValues, DisplayWidthIsThePicturesLength) {
    struct Case {
        const char* what;
        std::uint32_t type;
        int displayWidth, width, decimals;
        std::uint32_t picture, picture2;
        int shown;
    } cases[] = {
        {"fixed, 9 integer digits and 2 decimals (AMOUNT*3)", kFfNumeric, 11, 0, 2, 0x3005, 0, 12},
        {"fixed without decimals (QTY*2)", kFfNumeric, 6, 0, 0, 0x3005, 0, 6},
        {"a minus sign's digit (-5)", kFfNumeric, 2, 0, 0, 0x3005, 0, 2},
        {"comma: 99,999.99 and its sign", kFfNumeric, 7, 0, 2, 0x3007, 0, 10},
        {"currency: $99,999.99 and its sign", kFfNumeric, 7, 0, 2, 0x3006, 0, 11},
        {"percent", kFfNumeric, 4, 0, 1, 0x3004, 0, 6},
        {"no width at all", kFfNumeric, 0, 0, 0, 0x3005, 0, 1},
        {"a date: its picture, mm/dd/yyyy, as long as it prints", kFfDate, 8, 0, 0, 0x1110, 0, 10},
        {"a date-time showing the time alone: h:mm am", kFfDateTime, 8, 0, 0, 0x1100, 0x20, 7},
        {"text: its stored width", 0, 20, 30, 0, 0x11, 0, 20},
        {"text without a shown width", 0, 0, 14, 0, 0x11, 0, 14},
        {"text past the longest", 0, 400, 0, 0, 0x11, 0, 254},
        {"logical", kFfLogical, 3, 1, 0, 0x11, 0, 3},
    };
    FormatSettings settings;
    settings.intl.decimal = '.';
    settings.intl.thousands = ',';
    settings.intl.currency = "$";
    settings.intl.currencyPrefix = true;
    settings.intl.negCurrency = 1;
    for (const Case& c : cases) {
        CKzComposite model;
        FieldEntry* e = model.AddFieldEntry();
        ASSERT_NE(e, nullptr);
        e->fieldFlags = c.type | kFfCalculation | kFfUserDefined;
        e->displayWidth = c.displayWidth;
        e->width = c.width;
        e->decimals = static_cast<std::uint8_t>(c.decimals);
        e->picture = c.picture;
        e->format2 = c.picture2;
        EXPECT_EQ(fieldShownWidth(model, *e, settings), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace kz::run
