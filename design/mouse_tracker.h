#pragma once
// The design view's mouse gestures as a state machine: a press on an
// object selects it and may start a move, a press on empty space (or with
// Ctrl) starts a rubber band, a press on a sizable field's side handle
// drags its width, a press on a selected line's, box's or picture's handle
// sizes it, and while Insert > Line or Box is under way a press outlines
// the new object. While a gesture runs the view paints its outline from
// here; the release carries it out through the session. Layout pixels.
#include "design/design_session.h"

namespace kz::design {

class MouseTracker {
public:
    enum class Mode { Idle, Moving, RubberBand, SizingWidth, SizingObject, Placing };

    explicit MouseTracker(DesignSession& session) : session_(session) {}

    // Left button down; shift adds to the selection, ctrl forces a rubber
    // band that adds and removes.
    void press(int x, int y, bool shift, bool ctrl);
    void move(int x, int y);
    // Shift held during a sizing: corners move on their diagonal.
    void setShift(bool shift);
    // Alt held: a drag or a sizing snaps to nothing.
    void setAlt(bool alt) { alt_ = alt; }
    // Left button up: the gesture is carried out.
    void release(int x, int y);
    // The gesture is dropped (Esc, focus lost).
    void cancel() { mode_ = Mode::Idle; }

    Mode mode() const { return mode_; }
    // The rubber band's rectangle so far (RubberBand).
    Rect rubberBand() const { return normalised(anchorX_, anchorY_, x_, y_); }
    // How far the selection is dragged (Moving), snapped as the drop will be.
    int dragDx() const;
    int dragDy() const { return y_ - anchorY_; }
    // The object being sized (SizingWidth, SizingObject) and its outline;
    // the outline of a line or box being placed (Placing).
    int sizingObject() const { return sizing_; }
    Rect sizingOutline() const;
    Rect placingOutline() const;
    // A press this near a move is a click, not a drag.
    static constexpr int kDragThreshold = 2;

private:
    DesignSession& session_;
    Mode mode_ = Mode::Idle;
    int anchorX_ = 0, anchorY_ = 0, x_ = 0, y_ = 0;
    int sizing_ = -1;
    bool rightEdge_ = false;
    int handle_ = 0;
    // The sizing's rectangle so far: a handle dragged past the opposite
    // side leaves the last one it gave.
    Rect sized_;
    void trackSizing();
    bool shift_ = false;
    bool alt_ = false;
    bool dragged_ = false;
};

}  // namespace kz::design
