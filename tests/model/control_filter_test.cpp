// The viewer's control-file filter: compiled into a logical entry of the
// field list, refused when it does not compile, is not logical, or reads a
// total that no pre-pass of the lowest pre-processed level makes.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

struct Filter : TableModel {
    Filter() {
        open("M.DBF", table({{"CITY", 'C', 10}, {"AMOUNT", 'N', 8}}));
        // Pre-processed at group 1 and at the report level, the report's
        // being the lowest pre-processed level.
        total("CITYSUM", "AMOUNT", 0, true);
        total("GRANDSUM", "AMOUNT", 255, true);
        total("RUNNING", "AMOUNT", 0, false);  // a running total
    }
};

TEST(ControlFilter, CompiledOrRefusedWithItsCode) {
    struct Case {
        const char* text;
        EngineError code;
        bool usesTotals;
    } const cases[] = {
        {"", EngineError::Ok, false},  // no filter, no entry
        {"AMOUNT > 100", EngineError::Ok, false},
        {"GRANDSUM > 1000", EngineError::Ok, true},
        {"AMOUNT +", EngineError::QueryCompile, false},
        {"AMOUNT * 2", EngineError::InvalidFilter, false},      // not logical
        {"CITYSUM > 1000", EngineError::InvalidFilter, false},  // not of the lowest level
        {"RUNNING > 1000", EngineError::InvalidFilter, false},  // not pre-processed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Filter f;
        const std::size_t before = f.model.fields.size();
        EXPECT_EQ(f.model.CompileControlFileFilter(c.text), c.code);
        const bool made = c.code == EngineError::Ok && *c.text;
        ASSERT_EQ(f.model.fields.size(), before + (made ? 1 : 0));
        if (!made) {
            EXPECT_EQ(f.model.controlFilterField, -1);
            continue;
        }
        const FieldEntry* e = f.model.GetFieldEntry(f.model.controlFilterField);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->fieldFlags & kFfTypeMask, static_cast<std::uint32_t>(kFfLogical));
        EXPECT_EQ(e->fieldFlags & (kFfCalculation | kFfUserDefined | kFfUsed),
                  static_cast<std::uint32_t>(kFfCalculation | kFfUserDefined | kFfUsed));
        EXPECT_FALSE(e->code.empty());
        EXPECT_EQ(f.model.controlFilterUsesTotals, c.usesTotals);
    }
}

}  // namespace
}  // namespace kz
