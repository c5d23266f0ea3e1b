#pragma once
// The rulers' scales as marks, apart from their painting: the horizontal
// ruler ticks character columns and puts the inch's number at every true
// inch of the page (the pixels an inch the run prints with, not ten
// columns), a longer mark at the half inch when the pitch is even and "R"
// at the right margin; the vertical ruler counts report lines within each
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

// The horizontal scale from scroll across length pixels: a tick a column,
// and the inches, half inches and the margin (marginColumn columns of
// 1/charsPerInch inch) where they fall at pixelsPerInch; a column tick
// that would crowd one of those gives way to it.
std::vector<RulerMark> horizontalMarks(int columnPixels, int charsPerInch, int pixelsPerInch, int marginColumn,
                                       int scroll, int length);

// The vertical scale of a layout from scroll down length pixels.
std::vector<RulerMark> verticalMarks(const DesignLayout& layout, int linesPerInch, int scroll, int length);

}  // namespace kz::design
