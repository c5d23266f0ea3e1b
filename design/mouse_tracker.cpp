#include "design/mouse_tracker.h"

#include <cstdlib>

#include "design/hit_test.h"
#include "design/object_sizing.h"

namespace kz::design {

void MouseTracker::press(int x, int y, bool shift, bool ctrl) {
    anchorX_ = x_ = x;
    anchorY_ = y_ = y;
    dragged_ = false;
    mode_ = Mode::Idle;
    handle_ = 0;
    shift_ = shift;
    if (!session_.isOpen()) return;
    const DesignLayout& layout = session_.layout();
    if (session_.placing() != DesignSession::Placing::None) {
        mode_ = Mode::Placing;
        return;
    }
    // A handle of a selected line, box or picture, or a selected field's
    // width handle, the last in layout order first. Handles reach past the
    // object's own rectangle, so they are tried before what lies there.
    for (int i = layout.count() - 1; i >= 0 && !ctrl; --i) {
        const DesignObject& o = layout.object(i);
        if (!o.selected) continue;
        if (const int handle = sizingHandleAt(o, x, y); handle != 0) {
            sizing_ = i;
            handle_ = handle;
            sized_ = o.rect;
            mode_ = Mode::SizingObject;
            return;
        }
        if (const int side = widthHandleAt(o, x, y); side != 0) {
            sizing_ = i;
            rightEdge_ = side == 2;
            mode_ = Mode::SizingWidth;
            return;
        }
    }
    const int hit = ctrl ? -1 : objectAtPoint(layout, session_.current(), x, y);
    if (hit < 0) {
        // Empty space, or Ctrl: a rubber band (Ctrl and Shift keep the selection).
        if (!ctrl && !shift) {
            session_.deselectAll();
            session_.deselectLines();
        }
        mode_ = Mode::RubberBand;
        return;
    }
    const DesignObject& o = layout.object(hit);
    if (o.selected && shift) {
        session_.toggleObjectAt(x, y, false);  // Shift-click on a selected object takes it out
        return;
    }
    if (!o.selected) session_.toggleObjectAt(x, y, !shift);
    mode_ = Mode::Moving;
}

void MouseTracker::move(int x, int y) {
    if (mode_ == Mode::Idle) return;
    x_ = x;
    y_ = y;
    dragged_ = dragged_ || std::abs(x - anchorX_) > kDragThreshold || std::abs(y - anchorY_) > kDragThreshold;
    trackSizing();
}

void MouseTracker::setShift(bool shift) {
    shift_ = shift;
    trackSizing();
}

void MouseTracker::trackSizing() {
    if (mode_ != Mode::SizingObject || handle_ == 0 || sizing_ < 0 || sizing_ >= session_.layout().count()) return;
    const DesignLayout& layout = session_.layout();
    if (auto r = sizedRectIfAny(layout, layout.object(sizing_), handle_, x_, y_, shift_, session_.snapToGrid && !alt_))
        sized_ = *r;
}

int MouseTracker::dragDx() const {
    const int dx = x_ - anchorX_;
    const int lead = session_.firstSelected();
    if (!session_.snapToGrid || alt_ || lead < 0) return dx;
    const int anchor = anchorOf(session_.layout().object(lead));
    return session_.layout().snapX(anchor + dx) - anchor;
}

Rect MouseTracker::placingOutline() const { return session_.placingOutline(anchorX_, anchorY_, x_, y_); }

Rect MouseTracker::sizingOutline() const {
    if (sizing_ < 0 || sizing_ >= session_.layout().count()) return {};
    const DesignLayout& layout = session_.layout();
    if (handle_ != 0) return sized_;
    Rect r = layout.object(sizing_).rect;
    const int x = session_.snapToGrid && !alt_ ? session_.layout().snapX(x_) : x_;
    if (rightEdge_)
        r.right = std::max(x - 1, r.left + 1);
    else
        r.left = std::min(x, r.right - 1);
    return r;
}

void MouseTracker::release(int x, int y) {
    move(x, y);
    const Mode mode = mode_;
    mode_ = Mode::Idle;
    bool changed = false;
    switch (mode) {
    case Mode::Moving:
        if (dragged_) changed = session_.moveSelection(x - anchorX_, y - anchorY_, !alt_);
        // One object pressed (dropped where it was or elsewhere) takes the
        // edit cursor, which follows it; of several none is current.
        if (session_.selectedCount() == 1)
            session_.makeCurrent(session_.firstSelected());
        else
            session_.clearCurrent();
        break;
    case Mode::RubberBand:
        // A release that selects nothing moves the edit cursor there.
        if (!session_.selectInRubberBand(rubberBand(), x, y)) session_.setCursorAt(x, y);
        break;
    case Mode::SizingWidth:
        if (dragged_) changed = session_.sizeFieldWidth(sizing_, rightEdge_, x, !alt_);
        sizing_ = -1;
        break;
    case Mode::SizingObject:
        if (dragged_) changed = session_.resizeObject(sizing_, sizingOutline());
        sizing_ = -1;
        handle_ = 0;
        break;
    case Mode::Placing: {
        // A chart's outline goes to the chart dialogs, a picture's to its
        // file's choice, which place them.
        const bool outlineOnly = session_.placing() == DesignSession::Placing::Chart ||
                                 session_.placing() == DesignSession::Placing::Picture ||
                                 session_.placing() == DesignSession::Placing::PictureField;
        changed = session_.placeOutline(anchorX_, anchorY_, x, y) && !outlineOnly;
        break;
    }
    case Mode::Idle: break;
    }
    // A moved, sized or placed object that now stands on a new-page line
    // prints nothing there: the user is told.
    if (changed) session_.warnObjectsOnNewPageLine();
}

}  // namespace kz::design
