// The layout keys that move more than the cursor: Page Up and Down, space
// inserted and removed at the cursor, an object centred on the page, the
// band-line height toggle, the format bar's Delete, and F2 through the
// dialogs' seam.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

class LayoutKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
    }
    int first(run::ObjectKind kind) const {
        for (int i = 0; i < session.layout().count(); ++i)
            if (session.layout().object(i).run.kind == kind) return i;
        return -1;
    }
    Rect rectOf(const ObjectRef& ref) const { return session.layout().object(session.layout().find(ref)).rect; }
    bool act(int id) {
        if (!commands.canAct(id)) return false;
        commands.act(id);
        return true;
    }

    test::OpenSample sample;
    DesignSession session{sample.doc};
    DesignClipboard clipboard;
    DesignCommands commands{session, clipboard};
};

TEST_F(LayoutKeys, PageUpAndDownStepTenLinesAndStopAtTheEnds) {
    const int limit = session.cursorLimit();
    EXPECT_FALSE(commands.canAct(kKeyPageUp));  // on line 0
    ASSERT_TRUE(act(kKeyPageDown));
    EXPECT_EQ(session.cursor().line, std::min(10, limit));
    while (act(kKeyPageDown)) {}
    EXPECT_EQ(session.cursor().line, limit);
    ASSERT_TRUE(act(kKeyPageUp));
    EXPECT_EQ(session.cursor().line, std::max(limit - 10, 0));
}

TEST_F(LayoutKeys, SpaceAtTheCursorMovesWhatLiesRightOfIt) {
    const int f = first(run::ObjectKind::Field);
    ASSERT_GE(f, 0);
    const DesignObject o = session.layout().object(f);
    const int column = session.layout().columnWidth();
    session.setCursor(o.run.line, o.rect.left);
    // Objects left of the cursor stay; the field at it goes one column right.
    std::vector<std::pair<ObjectRef, Rect>> before;
    for (const DesignObject& d : session.layout().objects())
        if (d.run.line == o.run.line) before.emplace_back(d.ref, d.rect);
    ASSERT_TRUE(act(kKeyInsertSpace));
    for (const auto& [ref, r] : before) EXPECT_EQ(rectOf(ref).left, r.left < o.rect.left ? r.left : r.left + column);
    // Alt+Delete takes it back (the cursor now stands left of the field).
    ASSERT_TRUE(act(kKeyRemoveSpace));
    EXPECT_EQ(rectOf(o.ref).left, o.rect.left);
    // Off the grid: one pixel.
    session.snapToGrid = false;
    ASSERT_TRUE(act(kKeyInsertSpace));
    EXPECT_EQ(rectOf(o.ref).left, o.rect.left + 1);
    EXPECT_TRUE(sample.doc.modified);
    // Nothing moves when one object would pass the layout's edge.
    session.snapToGrid = true;
    session.setCursor(o.run.line, 0);
    session.toggleObjectAt(rectOf(o.ref).left + 1, session.layout().line(o.run.line).baseline - 1, true);
    session.moveSelection(session.layout().width(), 0);
    session.setCursor(o.run.line, 0);
    EXPECT_FALSE(commands.canAct(kKeyInsertSpace));
}

TEST_F(LayoutKeys, CtrlF7CentresTheOneSelectedObject) {
    const int f = first(run::ObjectKind::Text);
    const ObjectRef ref = session.layout().object(f).ref;
    EXPECT_FALSE(commands.canAct(kKeyCentre));
    session.select(f, true);
    ASSERT_TRUE(act(kKeyCentre));
    const Rect r = rectOf(ref);
    const int page = columnsToPixels(session.layout().metrics(), sample.doc.lineColumns);
    EXPECT_LE(std::abs(r.left - (page - r.width()) / 2), 1);
    EXPECT_EQ(session.layout().object(session.layout().find(ref)).run.alignment, run::Alignment::Centre);
    EXPECT_EQ(session.undoKind(), UndoKind::Move);
    // Two selected: nothing to centre.
    session.selectAll();
    EXPECT_FALSE(commands.canAct(kKeyCentre));
}

TEST_F(LayoutKeys, AutoFreeformTogglesTheSelectedLinesHeights) {
    const int line = session.layout().object(first(run::ObjectKind::Field)).run.line;
    EXPECT_FALSE(commands.canAct(kCmdAutoFreeform));
    session.selectLine(line, true);
    ASSERT_TRUE(act(kCmdAutoFreeform));
    const doc::BandLine& b = sample.doc.bandLines[static_cast<std::size_t>(line)];
    EXPECT_EQ(b.heightUnit, 2);
    // As high as its tallest object, in whole report lines.
    EXPECT_EQ(session.layout().line(line).height % session.layout().linePixels(), 0);
    EXPECT_GT(b.fixedHeight, 0);
    // A mixed selection becomes automatic.
    session.selectLine(line + 1, true);
    ASSERT_TRUE(act(kCmdAutoFreeform));
    EXPECT_EQ(b.heightUnit, 0);
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(line) + 1].heightUnit, 0);
}

TEST_F(LayoutKeys, TheFormatBarsDeleteClearsThenUndoesTheClear) {
    const std::string before = sample.saved();
    EXPECT_FALSE(commands.canAct(kCmdClearOrUndo));
    session.select(first(run::ObjectKind::Field), true);
    ASSERT_TRUE(act(kCmdClearOrUndo));
    EXPECT_EQ(session.selectedCount(), 0);
    ASSERT_TRUE(act(kCmdClearOrUndo));
    EXPECT_EQ(sample.saved(), before);
}

TEST_F(LayoutKeys, F2OpensTheObjectsDialogThroughTheSeam) {
    struct Dialogs : DesignDialogs {
        bool offers(int id) const override { return id == kKeyEditObject; }
        void run(int id, DesignSession&) override { ran.push_back(id); }
        std::vector<int> ran;
    } dialogs;
    DesignCommands withDialogs(session, clipboard, dialogs);
    EXPECT_FALSE(commands.canAct(kKeyEditObject));  // no dialog installed
    const int f = first(run::ObjectKind::Field);
    const DesignObject& o = session.layout().object(f);
    session.setCursor(o.run.line, o.rect.left + 1);
    ASSERT_TRUE(withDialogs.canAct(kKeyEditObject));
    withDialogs.act(kKeyEditObject);
    EXPECT_EQ(dialogs.ran, std::vector<int>{kKeyEditObject});
}

}  // namespace
}  // namespace kz::design
