#pragma once
// The label line model: the label step's grid of 13 boxes (six lines of
// 4, 1, 1, 1, 5 and 1 boxes), each holding a field name ("F") or typed
// text ("T"), turned into the label item table, and the label's lines
// filled with one sample record for the preview.
#include <array>
#include <string>

#include "wizard/wizard_state.h"

namespace kz::wiz {

inline constexpr int kLabelBoxes = 13;

struct LabelBox {
    std::string text;
    std::string tag;  // "F" field name, "T" typed text
};
using LabelGrid = std::array<LabelBox, kLabelBoxes>;

// The tag a box's text gets: "F" when it is a field name exactly.
std::string LabelBoxTag(const WizardState& state, const std::string& text);

// ClearLabelItems: an empty item table.
void ClearLabelItems(LabelItems& items);
// LabelLineOfBox: true when the box begins grid line 2 to 6; firstBox is
// then the first box of the line before it.
bool LabelLineOfBox(int box, int& firstBox);
// BuildLabelItems: the item table from the grid; true when a line holds an
// item.
bool BuildLabelItems(const LabelGrid& grid, LabelItems& items);
// BuildLabelPreview: the label's lines for the current sample record,
// empty lines removed.
void BuildLabelPreview(WizardState& state);

std::string DoubleAmpersands(const std::string& text);
// Every run of ampersands becomes a single one.
std::string UndoubleAmpersands(const std::string& text);

}  // namespace kz::wiz
