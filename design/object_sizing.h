#pragma once
// Sizing a line, box or picture by its handles, and placing a new line or
// box by outlining it: which handle lies under a point, the rectangle a
// handle dragged to a point gives (snapped to the column grid and to the
// band lines, Shift moving a corner on its diagonal), and the line an
// outline makes. Layout pixels; plain functions of the layout.
#include <optional>

#include "design/design_layout.h"

namespace kz::design {

// Handle codes: sides, and corners as the sum of their sides.
inline constexpr int kHandleLeft = 1, kHandleRight = 2, kHandleTop = 4, kHandleBottom = 8;

// The smallest side a sized box or picture keeps (right - left and bottom - top).
inline constexpr int kMinSizedSide = 9;

// Whether an object is sized by handles of its own (lines, boxes, pictures,
// embedded documents, charts).
bool hasSizingHandles(const DesignObject& o);
// The handle of the object under the point, 0 when none: a horizontal line
// has its ends, a vertical line its top and bottom, a box or picture its
// four corners and four side middles (a corner wins over a side); a
// zoomed picture or embedded document its corners only.
int sizingHandleAt(const DesignObject& o, int x, int y);

// How a y snaps to the report-line grid of the band line under it.
enum class SnapY { Nearest, Top, Bottom };
int snapYToLine(const DesignLayout& layout, int y, SnapY rule);

// The rectangle the handle gives when dragged to (x, y); none when the new
// one would be empty (the handle dragged past the opposite side). With
// shift a corner moves on its diagonal by the smaller of the two offsets,
// unsnapped.
std::optional<Rect> sizedRectIfAny(const DesignLayout& layout, const DesignObject& o, int handle, int x, int y,
                                   bool shift, bool snap);
// ... or the object's own rectangle when there is none.
Rect sizedRect(const DesignLayout& layout, const DesignObject& o, int handle, int x, int y, bool shift, bool snap);

// A line outlined from (x1, y1) to (x2, y2): a click gives a horizontal
// line one inch long; a drag more across than down a horizontal line, else
// a vertical one. vertical tells which was made.
Rect outlinedLine(const DesignLayout& layout, int x1, int y1, int x2, int y2, bool& vertical);
// A box outlined: at least kMinSizedSide + 1 pixels each way.
Rect outlinedBox(const Rect& outline);

// An outline on the grid while a box or chart is placed: its sides on the
// nearest columns, its top on the top of the band line (or report line of
// a fixed-height band line) under it, its bottom on the bottom of the one
// under it.
Rect snappedOutline(const DesignLayout& layout, const Rect& outline);
// The ends of a line being placed on the grid: x on the nearest column; in
// a fixed-height band line y on the nearest report-line end; in an
// ordinary band line the start on its bottom, and the end on the top of the
// band line under it when the drag goes more up than across, else on its
// bottom. A click stays a click at the snapped start.
void snapLineEnds(const DesignLayout& layout, int& x1, int& y1, int& x2, int& y2);

}  // namespace kz::design
