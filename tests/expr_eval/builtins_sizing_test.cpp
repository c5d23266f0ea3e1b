// Size routines of the built-ins, run through the sizing pass.
#include <gtest/gtest.h>

#include "eval_fixture.h"
#include "expr/compile/sizing.h"
#include "model/table_slot.h"

namespace kz::expr {
namespace {

using test::EvalModel;

struct Sized {
    int width;
    int decimals;
};

Sized size(EvalModel& m, const std::string& text) {
    CompileOutput out;
    FieldEntry entry;
    entry.fieldFlags = kFfCalculation | kFfUserDefined;
    if (compileExpression(m.model, text, out, &entry) != 0) return {-1, -1};
    std::vector<std::uint8_t> code(codeArea(m.model), codeArea(m.model) + out.codeLength);
    entry.fieldFlags |= out.typeFlags & kFfTypeMask;
    computeExpressionWidth(m.model, code.data(), code.size(), entry);
    return {entry.displayWidth, entry.decimals};
}

TEST(BuiltinSizing, Widths) {
    EvalModel m;
    struct Case {
        const char* text;
        int width;
        int decimals;
    } cases[] = {
        {"SPELLNUM(12)", 45, 0},
        {"CDOW({01/01/2024})", 9, 0},
        {"CMONTH({01/01/2024})", 9, 0},
        {"STR(5, 8)", 8, 0},
        {"STR(5)", 10, 0},
        {"SOUNDEX(\"abc\")", 4, 0},
        {"TRANSFORM(5, \"99999\")", 25, 0},
        {"TRANSFORM(5, \"99\")", 16, 0},
        {"DTEPART(YEAR, {01/01/2024})", 4, 0},
        {"DTEPART(DAYOFYEAR, {01/01/2024})", 3, 0},
        {"INLIST(1, 2, 3)", 1, 0},
        {"ROUND(123.456, 1)", 4, 1},
        {"IIF(.T., 1.5, 123)", 4, 1},  // widths count digits only
        {"SUBSTR(\"ABCDEFGH\", 3)", 6, 0},
        {"LEFT(\"ABCDEFGH\", 3)", 3, 0},
        {"DTOC({01/01/2024})", 10, 0},
        {"STOC(5, MM:SS)", 5, 0},
        {"STOC(5)", 8, 0},
        {"QTR({01/01/2024})", 1, 0},
        {"ABS(-5)", 1, 0},
        // Constants beyond int's range are clamped, never converted as they
        // stand: such widths are the longest text.
        {"STR(1, 2547483647)", 254, 0},
        {"STR(1, 2547483647, 2147483647)", 254, 0},
        {"SPACE(99999999999999999999)", 254, 0},
        {"LEFT(\"ABC\", 4000000000)", 254, 0},
        {"REPLICATE(\"AB\", 99999999999999999999)", 254, 0},
        {"SUBSTR(\"ABCDEFGH\", -3000000000)", 254, 0},
        {"ROUND(1.5, 4000000000)", 3, 2},
    };
    for (const auto& c : cases) {
        Sized s = size(m, c.text);
        EXPECT_EQ(s.width, c.width) << c.text;
        EXPECT_EQ(s.decimals, c.decimals) << c.text;
    }
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Names known at compile time are measured then; a path's room is kept.
TEST(BuiltinSizing, NamesOfTheReport) {
    test::EvalModel m;
    EXPECT_EQ(size(m, "DBF()").width, 12);  // no table file yet
    m.model.Slot(0)->path = "/data/cust.dbf";
    EXPECT_EQ(size(m, "DBF()").width, 14);
    EXPECT_EQ(size(m, "LIBNAME()").width, 30);  // no library open
    EXPECT_EQ(size(m, "REPNAME()").width, 8);   // "Untitled"
    EXPECT_EQ(size(m, "UDFNAME()").width, 7);
}

}  // namespace
}  // namespace kz::expr
