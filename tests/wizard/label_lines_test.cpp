// The label line model: the grid's non-empty lines become the item table,
// and the preview fills them from a sample record.
#include <gtest/gtest.h>

#include "tests/wizard/wizard_test_support.h"
#include "wizard/label_lines.h"

namespace kz::wiz {
namespace {

// Boxes not listed keep their default. Each text is tagged through the state, so the same word is
// a field or plain text depending on the fields s knows.
LabelGrid grid(const WizardState& s, const std::vector<std::pair<int, std::string>>& boxes) {
    LabelGrid g;
    for (const auto& [box, text] : boxes) g[static_cast<std::size_t>(box)] = {text, LabelBoxTag(s, text)};
    return g;
}

TEST(LabelLines, ItemTableFromTheGrid) {
    const WizardState s = test::stateWithFields({"FIRST=0,10", "LAST=0,10", "CITY=0,15", "STATE=0,2", "ZIP=0,5"});
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> boxes;
        int lines, maxItems;
    } const cases[] = {
        {"empty grid", {}, 0, 0},
        {"box 12 alone", {{12, "ZIP"}}, 1, 1},
        {"boxes 0 and 2", {{0, "FIRST"}, {2, "LAST"}}, 1, 2},
        {"lines 2 and 4, 3 empty", {{4, "CITY"}, {6, "ZIP"}}, 2, 1},
        {"line 5 of four", {{7, "CITY"}, {8, ","}, {10, "STATE"}, {11, "ZIP"}}, 1, 4},
    };
    for (const Case& c : cases) {
        LabelItems items;
        EXPECT_EQ(BuildLabelItems(grid(s, c.boxes), items), c.lines != 0) << c.what;
        EXPECT_EQ(items.lineCount, c.lines) << c.what;
        EXPECT_EQ(items.maxItems, c.maxItems) << c.what;
    }
    LabelItems items;
    BuildLabelItems(grid(s, {{0, "FIRST"}, {2, "LAST"}, {5, "R & D"}}), items);
    EXPECT_EQ(items.text[0][1], "LAST");
    EXPECT_EQ(items.kind[0][1], "F");
    EXPECT_EQ(items.text[1][0], "R && D");
    EXPECT_EQ(items.kind[1][0], "T");
    EXPECT_EQ(UndoubleAmpersands("R && D"), "R & D");
    // A pair that was already typed does not survive the trip; it comes back as one ampersand.
    EXPECT_EQ(UndoubleAmpersands(DoubleAmpersands("a&&b")), "a&b");
}

TEST(LabelLines, PreviewOfOneRecord) {
    WizardState s = test::stateWithFields({"NAME=0,10", "CITY=0,15", "STATE=0,2", "ZIP=0,5", "NOTE=0,5"});
    test::setSamples(s, {{"Ann   ", "Boston", "MA", "02110", ""}});
    BuildLabelItems(grid(s, {{4, "NAME"}, {7, "CITY"}, {8, ","}, {9, "STATE"}, {10, "ZIP"}}), s.label);
    BuildLabelPreview(s);
    EXPECT_EQ(s.labelPreviewLines[0], "Ann");
    // The comma joins the word before it without a blank, while the other items are set apart by
    // one.
    EXPECT_EQ(s.labelPreviewLines[1], "Boston, MA 02110");

    // An empty value followed by text gives only the text; two empty lines
    // in a row: the first goes, the second stays.
    s.labelPreviewLines = {};
    BuildLabelItems(grid(s, {{0, "NOTE"}, {1, "x"}, {4, "NOTE"}, {5, "NOTE"}, {6, "NAME"}}), s.label);
    BuildLabelPreview(s);
    EXPECT_EQ(s.labelPreviewLines[0], "x");
    // The empty line that stays holds a single blank, not an empty string.
    EXPECT_EQ(s.labelPreviewLines[1], " ");
    EXPECT_EQ(s.labelPreviewLines[2], "Ann");
}

}  // namespace
}  // namespace kz::wiz
