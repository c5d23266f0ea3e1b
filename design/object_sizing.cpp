/*
 * Turns pointer positions into rectangles for the design view, along two paths. To size an object,
 * sizingHandleAt names the handle under the point, and sizedRectIfAny moves the sides in that
 * handle's bits, rejects a crossed result and then applies the minimum size. To place one,
 * snapLineEnds or snappedOutline first puts the raw points on the grid, and outlinedLine or
 * outlinedBox then shapes the result. No state is kept between calls. Rectangles are inclusive:
 * right and bottom are the last column and row, hence the + 1 in the handle positions.
 */
#include "design/object_sizing.h"

#include <algorithm>
#include <cstdlib>

#include "design/hit_test.h"

namespace kz::design {

namespace {

bool near(int a, int b) { return std::abs(a - b) <= 3; }
bool isLine(const DesignObject& o) { return o.run.kind == run::ObjectKind::Line; }
bool isVertical(const DesignObject& o) { return isLine(o) && o.run.edges == 0x40; }

// The minimum size, growing the side that is dragged.
void keepMinimum(Rect& r, int handle, bool across, bool down) {
    // The side opposite the dragged one stays put: with left 100 and right 104, the right handle
    // gives right 109, while the left handle gives left 95. As right is inclusive, a difference of
    // 9 is ten pixels.
    if (across && r.right - r.left < kMinSizedSide) {
        if (handle & kHandleRight)
            r.right = r.left + kMinSizedSide;
        else
            r.left = r.right - kMinSizedSide;
    }
    if (down && r.bottom - r.top < kMinSizedSide) {
        if (handle & kHandleBottom)
            r.bottom = r.top + kMinSizedSide;
        else
            r.top = r.bottom - kMinSizedSide;
    }
}

}  // namespace

// DesignSession::resizeObject refuses whatever this rejects, and writes any source other than
// LineBox, Embedded or Chart as a picture record. A kind added here therefore needs its own branch
// there.
bool hasSizingHandles(const DesignObject& o) {
    return o.run.kind == run::ObjectKind::Line || o.run.kind == run::ObjectKind::Box ||
           o.run.kind == run::ObjectKind::Picture || o.run.kind == run::ObjectKind::Chart ||
           o.run.kind == run::ObjectKind::Embedded;
}

int sizingHandleAt(const DesignObject& o, int x, int y) {
    if (!hasSizingHandles(o)) return 0;
    const Rect& r = o.rect;
    const int midX = r.left + (r.right - r.left) / 2, midY = r.top + (r.bottom - r.top) / 2;
    if (isLine(o)) {
        if (isVertical(o)) {
            if (!near(x, midX)) return 0;
            // On a line so short that both ends are within reach, the top is tested first and
            // wins.
            return near(y, r.top) ? kHandleTop : near(y, r.bottom + 1) ? kHandleBottom : 0;
        }
        if (!near(y, midY)) return 0;
        return near(x, r.left) ? kHandleLeft : near(x, r.right + 1) ? kHandleRight : 0;
    }
    // Corners first, then the side middles; a later hit replaces an earlier one.
    struct Point {
        int handle, x, y;
    };
    const Point points[] = {{kHandleTop | kHandleLeft, r.left, r.top},
                            {kHandleTop | kHandleRight, r.right + 1, r.top},
                            {kHandleBottom | kHandleLeft, r.left, r.bottom + 1},
                            {kHandleBottom | kHandleRight, r.right + 1, r.bottom + 1},
                            {kHandleLeft, r.left, midY},
                            {kHandleRight, r.right + 1, midY},
                            {kHandleTop, midX, r.top},
                            {kHandleBottom, midX, r.bottom + 1}};
    // A zoomed picture or embedded document keeps its shape: corners only.
    const bool zoomed =
        (o.run.kind == run::ObjectKind::Picture || o.run.kind == run::ObjectKind::Embedded) && o.run.displayMode == 0;
    // On a small object several points can be in reach, and the last match stands. In a box from 0
    // to 9 each way, (0, 2) matches the top-left corner and then the left middle at y 4, so the
    // left handle is returned. A zoomed object skips the side entries, so its corner match
    // survives.
    int handle = 0;
    for (const Point& p : points)
        if (near(x, p.x) && near(y, p.y) &&
            !(zoomed && (p.handle == kHandleLeft || p.handle == kHandleRight || p.handle == kHandleTop ||
                         p.handle == kHandleBottom)))
            handle = p.handle;
    return handle;
}

int snapYToLine(const DesignLayout& layout, int y, SnapY rule) {
    const int line = layout.lineAtY(std::max(y, 0));
    const int top = layout.lineTop(line), bottom = layout.lineBottom(line);
    // An ordinary line: its top or its bottom.
    if (layout.line(line).heightUnit == 0) return rule == SnapY::Top ? top : bottom;
    // A fixed-height line: the last row of one of its report lines, or its top.
    const int c = layout.linePixels();
    // Example with 16-pixel report lines: 20 pixels below the top gives down 16 and up 32, so Top
    // yields top + 15 and Bottom top + 31. Nearest picks top + 15 here, but top + 31 from an
    // offset of 25 on; a tie at 24 goes upward. Results past the band line's end are held to its
    // bottom.
    const int a = std::max(y - top, 1);
    const int down = a / c * c, up = down + c;
    const int towardTop = down == 0 ? top : top + down - 1;
    switch (rule) {
    case SnapY::Bottom: return std::min(top + up - 1, bottom);
    case SnapY::Top: return towardTop;
    case SnapY::Nearest: return up - a < a - down ? std::min(top + up - 1, bottom) : towardTop;
    }
    return y;
}

std::optional<Rect> sizedRectIfAny(const DesignLayout& layout, const DesignObject& o, int handle, int x, int y,
                                   bool shift, bool snap) {
    Rect r = o.rect;
    // The right and bottom handles stand one pixel past the last column and
    // row: the edge dragged to x is the column before it.
    auto sLeft = [&](int v) { return snap ? layout.snapX(v) : v; };
    auto sRight = [&](int v) { return (snap ? layout.snapX(v) : v) - 1; };
    auto sTop = [&](int v) { return snap ? snapYToLine(layout, v, SnapY::Top) : v; };
    // snapYToLine already answers with a last row, so only the unsnapped path subtracts one.
    auto sBottom = [&](int v) {
        if (!snap) return v - 1;
        const bool fixed = layout.line(layout.lineAtY(std::max(v, 0))).heightUnit != 0;
        return snapYToLine(layout, v, fixed ? SnapY::Nearest : SnapY::Bottom);
    };
    // Offsets are measured from where each handle is drawn, so pressing exactly on a handle
    // without moving gives 0.
    const int dxl = x - r.left, dxr = x - (r.right + 1), dyt = y - r.top, dyb = y - (r.bottom + 1);
    // With Shift a corner follows the smaller offset: on the diagonal, or across it.
    auto smaller = [](int dx, int dy) { return std::abs(dx) < std::abs(dy) ? dx : dy; };
    switch (handle) {
    case kHandleTop | kHandleLeft:
        if (shift) {
            const int d = smaller(dxl, dyt);
            r.left += d, r.top += d;
        } else {
            r.left = sLeft(x), r.top = sTop(y);
        }
        break;
    case kHandleBottom | kHandleRight:
        if (shift) {
            const int d = smaller(dxr, dyb);
            r.right += d, r.bottom += d;
        } else {
            r.right = sRight(x), r.bottom = sBottom(y);
        }
        break;
    case kHandleBottom | kHandleLeft:
        if (shift) {
            const bool across = std::abs(dxl) < std::abs(dyb);
            // This diagonal runs the other way, so the two sides take opposite signs. With dxl -4
            // and dyb 10 the smaller offset is across: left moves by -4 and bottom by +4, and both
            // dimensions grow by 4.
            r.left += across ? dxl : -dyb, r.bottom += across ? -dxl : dyb;
        } else {
            r.left = sLeft(x), r.bottom = sBottom(y);
        }
        break;
    case kHandleTop | kHandleRight:
        if (shift) {
            const bool across = std::abs(dxr) < std::abs(dyt);
            r.right += across ? dxr : -dyt, r.top += across ? -dxr : dyt;
        } else {
            r.right = sRight(x), r.top = sTop(y);
        }
        break;
    case kHandleLeft: r.left = sLeft(x); break;
    case kHandleRight: r.right = sRight(x); break;
    case kHandleTop: r.top = sTop(y); break;
    case kHandleBottom: r.bottom = sBottom(y); break;
    // Handle 0, meaning no handle, ends here too.
    default: return std::nullopt;
    }
    // This must come before keepMinimum, which would otherwise stretch a crossed rectangle back
    // into a valid-looking one. A side dragged exactly onto its opposite still passes and is then
    // grown.
    if (r.right < r.left || r.bottom < r.top || r.left < 0 || r.top < 0) return std::nullopt;
    // A horizontal line has a minimum length only across and a vertical one only down; growing the
    // other dimension would turn the line into a block.
    keepMinimum(r, handle, !isVertical(o), !isLine(o) || isVertical(o));
    return r;
}

Rect sizedRect(const DesignLayout& layout, const DesignObject& o, int handle, int x, int y, bool shift, bool snap) {
    return sizedRectIfAny(layout, o, handle, x, y, shift, snap).value_or(o.rect);
}

Rect outlinedLine(const DesignLayout& layout, int x1, int y1, int x2, int y2, bool& vertical) {
    vertical = false;
    const int left = std::min(x1, x2);
    // The inch is counted inclusively: at 96 pixels an inch, a click at x 50 gives 50 to 145.
    if (std::abs(x1 - x2) <= 2 && std::abs(y1 - y2) <= 2)
        return {left, y1, left + layout.metrics().pixelsPerInchX - 1, y1};
    // The line lies at the height of the press, whatever y the drag ends on. Equal offsets fail
    // this test and make a vertical line.
    if (std::abs(y1 - y2) < std::abs(x1 - x2)) return {left, y1, left + std::abs(x1 - x2), y1};
    vertical = true;
    int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    // A top on a band line's last row starts the line on the next band line.
    const int line = layout.lineAtY(top);
    // snapLineEnds starts a downward drag on the bottom of an ordinary band line, so without this
    // step the line would overlap that band line by one row.
    if (top == layout.lineBottom(line) && line < layout.lastLine()) top = layout.lineTop(line + 1);
    return {x1, top, x1, std::max(bottom, top)};
}

Rect snappedOutline(const DesignLayout& layout, const Rect& outline) {
    Rect r = outline;
    r.left = layout.snapX(r.left);
    r.right = layout.snapX(r.right);
    r.top = snapYToLine(layout, std::max(r.top, 0), SnapY::Top);
    // The bottom is held at or below the snapped top, so the outline cannot turn over.
    r.bottom = std::max(snapYToLine(layout, std::max(r.bottom, 0), SnapY::Bottom), r.top);
    return r;
}

void snapLineEnds(const DesignLayout& layout, int& x1, int& y1, int& x2, int& y2) {
    auto fixed = [&](int y) { return layout.line(layout.lineAtY(std::max(y, 0))).heightUnit != 0; };
    // Taken before snapping, because the click test and the direction must reflect what the
    // pointer did, not where the grid moved the ends.
    const int dx = x2 - x1, dy = y2 - y1;
    x1 = layout.snapX(x1);
    y1 = snapYToLine(layout, std::max(y1, 0), fixed(y1) ? SnapY::Nearest : SnapY::Bottom);
    // A click stays a click: the inch-long line at the snapped press.
    if (std::abs(dx) <= 2 && std::abs(dy) <= 2) {
        x2 = x1, y2 = y1;
        return;
    }
    const bool up = dy < 0 && std::abs(dy) >= std::abs(dx);
    x2 = layout.snapX(x2);
    y2 = snapYToLine(layout, std::max(y2, 0), fixed(y2) ? SnapY::Nearest : up ? SnapY::Top : SnapY::Bottom);
}

Rect outlinedBox(const Rect& outline) {
    Rect r = outline;
    // Passing the right and bottom handles keeps the top-left corner fixed, so a mere click grows
    // rightward and down.
    keepMinimum(r, kHandleRight | kHandleBottom, true, true);
    return r;
}

}  // namespace kz::design
