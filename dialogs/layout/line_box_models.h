#pragma once
// The Line and Box dialogs' values apart from their widgets: the pen
// widths, pen styles and fill patterns they offer in list order, a record's
// values as list positions, and what OK writes into the first selected
// line or box and into the others of the selection.
#include <array>
#include <cstdint>
#include <vector>

#include "document/report_data.h"

namespace kz::layout {

// Pen widths in pixels, in list order.
inline constexpr std::array<int, 5> kPenWidths = {1, 2, 4, 6, 8};
// Pen styles: solid, dash, dot, dash-dot, dash-dot-dot.
inline constexpr int kPenStyles = 5;
// Fill patterns in list order: none, the six hatch styles, the six
// shading patterns.
inline constexpr std::array<std::uint8_t, 13> kFillPatterns = {255, 3, 4, 5, 2, 0, 1, 100, 101, 102, 103, 104, 105};
inline constexpr std::uint8_t kNoColour = 255;

// A line's or box's values as the dialogs show them.
struct LineBoxChoice {
    int width = 0;    // position in kPenWidths
    int style = 0;    // pen style
    int colour = 0;   // colour index of the pen
    int pattern = 0;  // position in kFillPatterns
    int fill = 0;     // colour index of the pattern
    int background = kNoColour;
    std::uint8_t borders = 0x0F;  // 1 left, 2 right, 4 top, 8 bottom
};

// The pen width and style are kept in one byte: width in the low four
// bits, style in the high four.
int penWidthOf(const doc::BoxObject& b);
int penStyleOf(const doc::BoxObject& b);
// Whether a line record is horizontal.
bool isHorizontalLine(const doc::BoxObject& b);

LineBoxChoice lineBoxChoiceOf(const doc::BoxObject& b);

// OK of the Line dialog: the first line takes width, colour and style (a
// horizontal line's height becomes its pen width); the other selected
// lines take width and colour.
void applyLineChoice(std::vector<doc::BoxObject*> lines, const LineBoxChoice& c);
// OK of the Box dialog: the first box takes everything; the other selected
// boxes take width, pattern, pen colour, fill and background, keeping
// their own pen style and borders.
void applyBoxChoice(std::vector<doc::BoxObject*> boxes, const LineBoxChoice& c);

}  // namespace kz::layout
