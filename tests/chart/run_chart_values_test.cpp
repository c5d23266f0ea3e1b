// The running report's keys as a chart reads them: the quick read of a key
// that is not text gives what the key itself holds, from the current or the
// saved value, and refuses what key() refuses.
#include <gtest/gtest.h>

#include "chart/run_chart_values.h"
#include "model/field_entry.h"

namespace kz::chart {
namespace {

int addField(run::RunFields& fields, std::uint32_t typeFlags, int width) {
    run::RunField f;
    f.format.typeFlags = typeFlags;
    f.format.width = static_cast<std::uint8_t>(width);
    return fields.add(std::move(f));
}

TEST(RunChartValues, NumberKeysReadAsTheKeysThemselves) {
    run::RunLayout layout;
    run::RunFields fields;
    const int number = addField(fields, kFfNumeric, 8);
    const int date = addField(fields, kFfDate, 8);
    const int logical = addField(fields, kFfLogical, 1);
    const int text = addField(fields, 0, 6);
    fields.setNumber(number, -0.0);
    fields.setDate(date, 2451545);
    fields.setLogical(logical, true);
    fields.setText(text, "ab  ");
    fields.saveCurrentValues();
    fields.setNumber(number, 12.5);
    fields.setDate(date, 7);
    fields.setLogical(logical, false);
    RunChartValues run(layout, fields, {});

    struct Case {
        int field, keyType;
        bool has;
    };
    const Case cases[] = {{number, kKeyNumber, true}, {number, kKeyTime, true},     {date, kKeyDate, true},
                          {date, kKeyDateTime, true}, {logical, kKeyLogical, true}, {text, kKeyNumber, false},
                          {-1, kKeyNumber, false},    {99, kKeyDate, false}};
    for (bool saved : {false, true}) {
        run.setReadSaved(saved);
        for (const auto& c : cases) {
            double n = 1;
            std::int32_t day = 1;
            const auto key = run.key(c.field, c.keyType);
            ASSERT_EQ(run.numberKey(c.field, c.keyType, n, day), c.has) << c.field << "/" << c.keyType;
            ASSERT_EQ(key.has_value(), c.has) << c.field << "/" << c.keyType;
            if (!c.has) continue;
            EXPECT_TRUE(key->text.empty());
            EXPECT_EQ(std::signbit(n), std::signbit(key->number)) << c.field << "/" << c.keyType;
            EXPECT_EQ(n, key->number) << c.field << "/" << c.keyType << " saved " << saved;
            EXPECT_EQ(day, key->day) << c.field << "/" << c.keyType << " saved " << saved;
        }
    }
    // Text keys, and keys of an unknown type, are texts: no quick read.
    double n = 0;
    std::int32_t day = 0;
    EXPECT_FALSE(run.numberKey(text, kKeyText, n, day));
    EXPECT_EQ(run.key(text, 9)->text, "ab");
    EXPECT_FALSE(run.numberKey(text, 9, n, day));
}

}  // namespace
}  // namespace kz::chart
