// Lines, boxes and pictures placed by an outline and sized by their
// handles: the handle under a point, Shift's diagonal, the grid, the
// smallest size, and what the saved report keeps.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "design/mouse_tracker.h"
#include "design/object_sizing.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

class Sizing : public ::testing::Test {
protected:
    void SetUp() override {
        // A picture on the record line, an inch wide and half an inch high.
        ASSERT_NO_FATAL_FAILURE(sample.open([](CKzDoc& doc, CKzComposite&) {
            doc::PictureObject p;
            p.left = 300;
            p.top = 0;
            p.line = 1;
            p.xinch = 100;
            p.yinch = 50;
            p.path = "logo.bmp";
            doc.pictures.push_back(p);
        }));
        ASSERT_TRUE(session.open());
    }
    int last(run::ObjectKind kind) const {
        for (int i = session.layout().count() - 1; i >= 0; --i)
            if (session.layout().object(i).run.kind == kind) return i;
        return -1;
    }
    Rect rectOf(int i) const { return session.layout().object(i).rect; }
    void drag(int x1, int y1, int x2, int y2, bool shift = false) {
        tracker.press(x1, y1, shift, false);
        tracker.move((x1 + x2) / 2, (y1 + y2) / 2);
        tracker.release(x2, y2);
    }
    // A point in the middle of the last band line in use.
    int rowY() const { return session.layout().lineTop(session.layout().lastLine()) + 4; }

    test::OpenSample sample;
    DesignSession session{sample.doc};
    MouseTracker tracker{session};
    DesignClipboard clipboard;
    DesignCommands commands{session, clipboard};
};

TEST_F(Sizing, OutlinesPlaceLinesAndBoxes) {
    const int column = session.layout().columnWidth();
    const std::size_t boxes = sample.doc.boxes.size();
    // A click with the line tool: a horizontal line one inch long.
    ASSERT_TRUE(commands.canAct(kCmdInsertLine));
    commands.act(kCmdInsertLine);
    drag(10 * column, rowY(), 10 * column, rowY());
    ASSERT_EQ(sample.doc.boxes.size(), boxes + 1);
    int i = session.current();
    ASSERT_GE(i, 0);
    EXPECT_EQ(session.layout().object(i).run.kind, run::ObjectKind::Line);
    EXPECT_EQ(rectOf(i).width(), 96);
    EXPECT_EQ(rectOf(i).left, 10 * column);
    EXPECT_FALSE(session.isSelected(i));  // placed, not selected
    EXPECT_EQ(session.placing(), DesignSession::Placing::None);
    // Off the grid an outline is placed where it was drawn.
    session.snapToGrid = false;
    // A drag more down than across: a vertical line.
    commands.act(kCmdInsertLine);
    drag(20 * column, rowY() - 3, 20 * column + 2, rowY() + 40);
    i = session.current();
    EXPECT_EQ(session.layout().object(i).run.edges, 0x40);
    EXPECT_GE(rectOf(i).height(), 40);
    // A box outlined 3 pixels wide comes out 10 wide.
    commands.act(kCmdInsertBox);
    drag(30 * column, rowY(), 30 * column + 3, rowY() + 30);
    i = session.current();
    EXPECT_EQ(session.layout().object(i).run.kind, run::ObjectKind::Box);
    EXPECT_EQ(rectOf(i).right - rectOf(i).left, kMinSizedSide);
    EXPECT_EQ(rectOf(i).height(), 31);
    const Rect box = rectOf(i);
    // Esc ends a placing that was begun; the next press selects as usual.
    commands.act(kCmdInsertBox);
    commands.act(kKeyEscape);
    EXPECT_EQ(session.placing(), DesignSession::Placing::None);

    // Saved and opened again, the three are where they were placed.
    sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    ASSERT_TRUE(session.open());
    ASSERT_EQ(sample.doc.boxes.size(), boxes + 3);
    EXPECT_EQ(rectOf(last(run::ObjectKind::Box)), box);
}

// On the grid a line across stands on its band line's bottom, a line
// drawn upward reaches the top of the band line under the pointer, and a
// box fills its band lines from top to bottom; what is drawn while the
// button is held is what the release places.
TEST_F(Sizing, OutlinesOnTheGridSnapToTheirBandLines) {
    const DesignLayout& layout = session.layout();
    ASSERT_GE(layout.lastLine(), 2);
    const int column = layout.columnWidth();
    const int first = layout.lastLine() - 2, second = layout.lastLine() - 1;
    ASSERT_EQ(layout.line(first).heightUnit, 0);
    ASSERT_EQ(layout.line(second).heightUnit, 0);
    const int mid1 = (layout.lineTop(first) + layout.lineBottom(first)) / 2;
    const int mid2 = (layout.lineTop(second) + layout.lineBottom(second)) / 2;
    const int bottom1 = layout.lineBottom(first), top1 = layout.lineTop(first);
    const int bottom2 = layout.lineBottom(second);

    struct Case {
        int kind, x1, y1, x2, y2;
        Rect placed;
    } cases[] = {
        // Across, a little downhill: on the bottom of the line pressed in.
        {kCmdInsertLine,
         10 * column + 3,
         mid1,
         30 * column - 2,
         mid1 + 2,
         {10 * column, bottom1, 30 * column, bottom1}},
        // Up from the second line into the first: from the first's top down
        // to the second's bottom.
        {kCmdInsertLine, 40 * column, mid2, 40 * column + 1, mid1, {40 * column, top1, 40 * column, bottom2}},
        // A box from mid-line to mid-line: both band lines whole.
        {kCmdInsertBox, 50 * column + 4, mid1, 60 * column - 4, mid2, {50 * column, top1, 60 * column, bottom2}},
    };
    for (const Case& c : cases) {
        commands.act(c.kind);
        tracker.press(c.x1, c.y1, false, false);
        tracker.move(c.x2, c.y2);
        const Rect drawn = tracker.placingOutline();
        tracker.release(c.x2, c.y2);
        const int i = session.current();
        ASSERT_GE(i, 0);
        EXPECT_EQ(rectOf(i), c.placed) << c.x1 << "," << c.y1;
        EXPECT_EQ(drawn, c.placed) << c.x1 << "," << c.y1;
    }
}

TEST_F(Sizing, HandlesOfABoxAndOfLines) {
    DesignObject box;
    box.run.kind = run::ObjectKind::Box;
    box.rect = {100, 50, 199, 89};
    struct Case {
        int x, y, handle;
    } cases[] = {
        {100, 50, 5}, {200, 50, 6}, {100, 90, 9}, {200, 90, 10}, {102, 69, 1}, {197, 71, 2},
        {149, 48, 4}, {151, 92, 8}, {150, 70, 0}, {104, 54, 0},  {96, 46, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sizingHandleAt(box, c.x, c.y), c.handle) << c.x << "," << c.y;
    DesignObject line = box;
    line.run.kind = run::ObjectKind::Line;
    line.run.edges = 0x80;
    line.rect = {100, 50, 199, 50};
    EXPECT_EQ(sizingHandleAt(line, 100, 50), kHandleLeft);
    EXPECT_EQ(sizingHandleAt(line, 200, 52), kHandleRight);
    EXPECT_EQ(sizingHandleAt(line, 150, 50), 0);
    line.run.edges = 0x40;
    line.rect = {100, 50, 100, 89};
    EXPECT_EQ(sizingHandleAt(line, 101, 50), kHandleTop);
    EXPECT_EQ(sizingHandleAt(line, 99, 90), kHandleBottom);
    // Text and fields have no sizing handles of this kind.
    line.run.kind = run::ObjectKind::Text;
    EXPECT_EQ(sizingHandleAt(line, 101, 50), 0);
}

TEST_F(Sizing, DraggedHandlesSnapKeepAMinimumAndShiftMovesOnTheDiagonal) {
    const int p = last(run::ObjectKind::Picture);
    ASSERT_GE(p, 0);
    const DesignObject& o = session.layout().object(p);
    const DesignLayout& layout = session.layout();
    const int column = layout.columnWidth();
    const Rect r = o.rect;
    // The right side snaps to the nearest column boundary.
    Rect s = sizedRect(layout, o, kHandleRight, r.right + column + 2, r.top, false, true);
    EXPECT_EQ((s.right + 1) % column, 0);
    EXPECT_EQ(s.left, r.left);
    // Shift on the top-left corner: both edges by the smaller offset, unsnapped.
    s = sizedRect(layout, o, kHandleTop | kHandleLeft, r.left + 7, r.top + 3, true, true);
    EXPECT_EQ(s.left, r.left + 3);
    EXPECT_EQ(s.top, r.top + 3);
    // Dragged past the other side: too small, it keeps the minimum.
    s = sizedRect(layout, o, kHandleLeft, r.right - 2, r.top, false, false);
    EXPECT_EQ(s.right - s.left, kMinSizedSide);
    EXPECT_EQ(s.right, r.right);
    // Past the other edge altogether: nothing changes.
    EXPECT_EQ(sizedRect(layout, o, kHandleLeft, r.right + 20, r.top, false, false), r);
}

TEST_F(Sizing, ACornerDraggedPastTheOppositeOneKeepsTheLastSizeItGave) {
    const int column = session.layout().columnWidth();
    commands.act(kCmdInsertBox);
    drag(30 * column, rowY(), 40 * column, rowY() + 30);
    int b = last(run::ObjectKind::Box);
    ASSERT_GE(b, 0);
    const Rect r = rectOf(b);
    ASSERT_TRUE(session.toggleObjectAt(r.left + 1, r.top + 1, true));
    session.snapToGrid = false;
    // Larger first, then past the top-left corner: the box stays as large
    // as it was last, not as it was before the drag.
    tracker.press(r.right + 1, r.bottom + 1, false, false);
    tracker.move(r.right + 21, r.bottom + 11);
    tracker.move(r.left - 30, r.top - 5);
    EXPECT_EQ(tracker.sizingOutline(), (Rect{r.left, r.top, r.right + 20, r.bottom + 10}));
    tracker.release(r.left - 30, r.top - 5);
    b = last(run::ObjectKind::Box);
    EXPECT_EQ(rectOf(b), (Rect{r.left, r.top, r.right + 20, r.bottom + 10}));
}

TEST_F(Sizing, APictureSizedByItsCornerSavesItsNewSizeAndUndoes) {
    const std::string before = sample.saved();
    const int p = last(run::ObjectKind::Picture);
    ASSERT_TRUE(session.toggleObjectAt(rectOf(p).left + 10, rectOf(p).top + 10, true));
    const Rect r = rectOf(p);
    EXPECT_EQ(r.width(), 96);
    // The bottom-right handle dragged an inch across and a little down,
    // off the grid: the picture is two inches wide.
    session.snapToGrid = false;
    drag(r.right + 1, r.bottom + 1, r.right + 1 + 96, r.bottom + 11);
    EXPECT_EQ(session.undoKind(), UndoKind::Move);
    EXPECT_EQ(sample.doc.pictures.back().xinch, 200u);
    EXPECT_EQ(sample.doc.pictures.back().yinch, 60u);  // 58 pixels
    EXPECT_NE(sample.saved(), before);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(sample.saved(), before);
}

}  // namespace
}  // namespace kz::design
