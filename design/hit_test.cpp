/*
 * Decides by rectangle arithmetic what a mouse position touches. objectAtPoint asks hitObject
 * about one object at a time; lines and boxes go on to hitFrame, which starts from the area
 * inflateObjectRect gives without handles, while other kinds test their own rectangle, slightly
 * enlarged. Width handles have a separate test. Nothing here changes an object.
 */
#include "design/hit_test.h"

#include <algorithm>
#include <cstdlib>

namespace kz::design {

bool isSizableField(const DesignObject& o) { return o.run.kind == run::ObjectKind::Field && o.sizable; }

int widthHandleAt(const DesignObject& o, int x, int y) {
    if (!isSizableField(o)) return 0;
    const Rect& r = o.rect;
    if (std::abs(y - (r.top + (r.bottom - r.top) / 2)) > 3) return 0;
    if (std::abs(x - (r.right + 1)) <= 3) return 2;
    return std::abs(x - r.left) <= 3 ? 1 : 0;
}

namespace {

bool verticalLine(const DesignObject& o) { return o.run.edges == 0x40; }
constexpr int kAlignLeft = 16, kAlignRight = 48;

}  // namespace

Rect inflateObjectRect(const DesignObject& o, bool handles) {
    Rect r = o.rect;
    if (o.run.kind == run::ObjectKind::Line) {
        const int w = std::max(o.run.penWidth, 1);
        const int m = std::max(w / 2, 4);
        if (verticalLine(o)) {
            // A thick vertical line stands left of, right of or around its x.
            const int align = o.run.alignment == run::Alignment::Left    ? kAlignLeft
                              : o.run.alignment == run::Alignment::Right ? kAlignRight
                                                                         : 0;
            // With pen 10 at x 100, left alignment shifts the line to 105 and right alignment to
            // 96; the margin of 5 is added afterwards.
            if (w > 1) r = r.moved(align == kAlignLeft ? w / 2 : align == kAlignRight ? 1 - w / 2 : 0, 0);
            r = r.grown(m, handles ? m : 0);
        } else {
            // A thick horizontal line grows upward from its row.
            if (w > 1) r = r.moved(0, 1 - w / 2);
            r = {r.left - (handles ? m : 0), r.top - m, r.right + (handles ? m : 0), r.bottom + m};
        }
        return r;
    }
    if (!handles) return r.grown(1, 1);
    // Four pixels sideways take in the width handles, which reach to left - 3 and right + 4.
    if (isSizableField(o)) return r.grown(4, 1);
    if (o.graphic()) return r.grown(4, 4);
    return r.grown(1, 1);
}

bool hitFrame(const DesignObject& o, int x, int y) {
    Rect r = inflateObjectRect(o, false);
    if (!r.contains(x, y)) return false;
    if (o.run.kind == run::ObjectKind::Box) {
        // The band moves inward as the pen thickens. With pen 1 and a left edge at 100, the area
        // starts at 99 and shrinks to 102; a reach of 6, cut off by the contains test, hits 99 to
        // 108.
        const int s = std::max(o.run.penWidth, 1) / 2 + 3;
        r = r.grown(-s, -s);
    }
    return std::abs(x - r.left) <= 6 || std::abs(x - r.right) <= 6 || std::abs(y - r.top) <= 6 ||
           std::abs(y - r.bottom) <= 6;
}

bool hitObject(const DesignObject& o, int x, int y) {
    switch (o.run.kind) {
    case run::ObjectKind::Line:
    case run::ObjectKind::Box: return hitFrame(o, x, y);
    case run::ObjectKind::Picture:
    case run::ObjectKind::Chart:
    case run::ObjectKind::Embedded: return o.rect.grown(4, 4).contains(x, y);
    default: return o.rect.grown(o.run.alignment == run::Alignment::Right ? 3 : 1, 0).contains(x, y);
    }
}

int objectAtPoint(const DesignLayout& layout, int current, int x, int y) {
    // The range is checked first, so a current of -1 falls through to the walk.
    if (current >= 0 && current < layout.count() && hitObject(layout.object(current), x, y)) return current;
    for (int i = layout.count() - 1; i >= 0; --i)
        if (hitObject(layout.object(i), x, y)) return i;
    return -1;
}

}  // namespace kz::design
