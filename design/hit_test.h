#pragma once
// Which object lies under a point: a line or box is hit on its frame only
// (a click inside a box reaches what lies inside it), text and fields in
// their rectangle, pictures and embedded documents a little around it. The
// layout-order list is walked from its end, so that objects lower and
// further right win. All in layout pixels.
#include "design/design_layout.h"

namespace kz::design {

// Whether a field's width can be dragged: character, numeric and memo fields.
bool isSizableField(const DesignObject& o);
// The width handle of a sizable field under the point: 1 left, 2 right
// (the right one wins where both reach), 0 none. Each reaches 3 pixels
// around its edge's middle, so every pixel of the square drawn there hits.
int widthHandleAt(const DesignObject& o, int x, int y);

// The object's hit area (handles false) or the area its selection handles
// cover (handles true).
Rect inflateObjectRect(const DesignObject& o, bool handles);
// A line, or a box's frame, within reach of the point.
bool hitFrame(const DesignObject& o, int x, int y);
// The kind's own hit test.
bool hitObject(const DesignObject& o, int x, int y);
// The object under the point: the current object when it is hit, else the
// last hit in layout order; -1 when none.
int objectAtPoint(const DesignLayout& layout, int current, int x, int y);

}  // namespace kz::design
