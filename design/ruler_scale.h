#pragma once
// The rulers' scales as marks, apart from their painting: the horizontal
// ruler ticks character columns and puts the inch's number at every
// charsPerInch-th column (where the layout's text stands at that inch), a
// longer mark at the half inch when the pitch is even and "R" at the right
// margin; the vertical ruler counts report lines within each
// band, restarting at 0 at every band boundary. Positions are pixels from
// the scale's start, the scroll position taken off.
#include <vector>

namespace kz::design {

class DesignLayout;

enum class RulerMarkKind {
    Tick,      // a column or report line
    HalfInch,  // a longer tick (even pitch or line spacing only)
    Inch,      // the inch's number (and, after the first, a full line)
    Margin,    // the right margin's "R"
    Boundary,  // a band boundary: a double line, and 0 for the next band
};

struct RulerMark {
    int at = 0;  // pixels along the scale
    RulerMarkKind kind = RulerMarkKind::Tick;
    int number = 0;  // the inch of an Inch mark (0 for a band's start)
};

// The horizontal scale from scroll across length pixels: a mark at every
// column boundary, the inch's number at each charsPerInch-th column, a half
// inch between at an even pitch, "R" at marginColumn.
std::vector<RulerMark> horizontalMarks(int columnPixels, int charsPerInch, int marginColumn, int scroll, int length);

// The vertical scale of a layout from scroll down length pixels.
std::vector<RulerMark> verticalMarks(const DesignLayout& layout, int linesPerInch, int scroll, int length);

}  // namespace kz::design
