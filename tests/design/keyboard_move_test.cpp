// Edit > Move Fields and Duplicate Fields through the view's commands: the
// keys move the selection on the column grid and by band lines, Home and
// End go to the edges, a Duplicate ended at once leaves the report as it
// was, and a Duplicate moved leaves the sources behind; Undo puts back
// the whole move.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "design/layout_keys.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

class KeyboardMove : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
        for (int i = 0; i < session.layout().count(); ++i)
            if (session.layout().object(i).ref.source == Source::Text && text < 0) text = i;
        ASSERT_GE(text, 0);
        textRef = session.layout().object(text).ref;
    }
    const DesignObject& objectOf(const ObjectRef& ref) const {
        return session.layout().object(session.layout().find(ref));
    }
    void selectOnly(const ObjectRef& ref) {
        session.deselectAll();
        session.select(session.layout().find(ref), true);
    }

    test::OpenSample sample;
    DesignSession session{sample.doc};
    DesignClipboard clipboard;
    DesignCommands commands{session, clipboard};
    int text = -1;
    ObjectRef textRef;
};

TEST_F(KeyboardMove, ArrowsStepOnTheGridAndUndoPutsBackTheWholeMove) {
    selectOnly(textRef);
    const Rect was = objectOf(textRef).rect;
    const int w = session.layout().columnWidth();
    const std::string before = sample.saved();
    ASSERT_TRUE(commands.canAct(kCmdMoveFields));
    commands.act(kCmdMoveFields);
    ASSERT_TRUE(session.inKeyboardMove());
    EXPECT_FALSE(commands.canAct(kCmdClear));  // the edits wait
    commands.act(kKeyRight);
    commands.act(kKeyCtrlRight);
    EXPECT_EQ(objectOf(textRef).rect.left, was.left + 6 * w);
    commands.act(kKeyLeft);
    EXPECT_EQ(objectOf(textRef).rect.left, was.left + 5 * w);
    commands.act(kKeyHome);
    EXPECT_EQ(objectOf(textRef).rect.left, 0);
    const int line = objectOf(textRef).run.line;
    commands.act(kKeyDown);
    EXPECT_EQ(objectOf(textRef).run.line, line + 1);
    commands.act(kKeyEnter);
    EXPECT_FALSE(session.inKeyboardMove());
    ASSERT_EQ(session.undoKind(), UndoKind::Move);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(sample.saved(), before);
}

TEST_F(KeyboardMove, OffTheGridTheFirstStepAlignsAndEdgesHold) {
    selectOnly(textRef);
    const int w = session.layout().columnWidth();
    ASSERT_GT(w, 2);
    // Half a column off the grid (the session moves it without snapping).
    session.snapToGrid = false;
    ASSERT_TRUE(session.moveSelection(w * 3 + w / 2 - objectOf(textRef).rect.left, 0));
    session.snapToGrid = true;
    commands.act(kCmdMoveFields);
    commands.act(kKeyRight);
    EXPECT_EQ(objectOf(textRef).rect.left, w * 4);
    commands.act(kKeyRight);
    EXPECT_EQ(objectOf(textRef).rect.left, w * 5);
    // Up on band line 0 does nothing.
    while (objectOf(textRef).run.line > 0) ASSERT_TRUE(session.keyboardMove(DesignSession::MoveKey::Up));
    EXPECT_FALSE(session.keyboardMove(DesignSession::MoveKey::Up));
    // End: the right edge on the page's margin; a selection wider than the page stays.
    sample.doc.lineColumns = 60;
    const int page = columnsToPixels(session.layout().metrics(), 60);
    ASSERT_TRUE(session.keyboardMove(DesignSession::MoveKey::End));
    EXPECT_EQ(objectOf(textRef).rect.right, page - 1);
    sample.doc.lineColumns = 1;
    EXPECT_FALSE(session.keyboardMove(DesignSession::MoveKey::End));
    commands.act(kKeyEscape);
    EXPECT_FALSE(session.inKeyboardMove());
}

TEST_F(KeyboardMove, ADuplicateEndedAtOnceLeavesTheReportAsItWas) {
    session.selectAll();
    sample.doc.modified = false;
    const std::string before = sample.saved();
    const std::size_t texts = sample.doc.textObjects.size();
    commands.act(kCmdDuplicateFields);
    EXPECT_EQ(sample.doc.textObjects.size(), 2 * texts);
    commands.act(kKeyEnter);
    EXPECT_EQ(sample.doc.textObjects.size(), texts);
    EXPECT_FALSE(sample.doc.modified);
    EXPECT_EQ(sample.saved(), before);
}

TEST_F(KeyboardMove, ADuplicateMovedLeavesTextBehindAndMovesTheBoxAwayFromItsCopy) {
    const int top = session.layout().lineTop(objectOf(textRef).run.line);
    session.beginPlacing(DesignSession::Placing::Box);
    ASSERT_TRUE(session.placeOutline(400, top, 480, top + 30));
    const ObjectRef box{Source::LineBox, static_cast<int>(sample.doc.boxes.size()) - 1};
    selectOnly(textRef);
    session.select(session.layout().find(box), true);
    const Rect textWas = objectOf(textRef).rect, boxWas = objectOf(box).rect;
    const std::size_t texts = sample.doc.textObjects.size();
    const int fields = static_cast<int>(sample.model.fields.size());
    commands.act(kCmdDuplicateFields);
    commands.act(kKeyRight);
    commands.act(kKeyEnter);
    const int w = session.layout().columnWidth();
    ASSERT_EQ(sample.doc.textObjects.size(), texts + 1);
    ASSERT_EQ(sample.doc.boxes.size(), static_cast<std::size_t>(box.index) + 2);
    // The source text stayed; its copy moved. The box moved; its copy stayed.
    EXPECT_EQ(objectOf(textRef).rect, textWas);
    const ObjectRef textCopy{Source::Text, static_cast<int>(texts)};
    EXPECT_EQ(objectOf(textCopy).rect.left, textWas.left + w);
    EXPECT_EQ(objectOf(textCopy).run.text, objectOf(textRef).run.text);
    EXPECT_EQ(objectOf(box).rect.left, boxWas.left + w);
    EXPECT_EQ(objectOf({Source::LineBox, box.index + 1}).rect, boxWas);
    EXPECT_EQ(static_cast<int>(sample.model.fields.size()), fields);

    // Saved and reopened, both copies are there.
    (void)sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    EXPECT_EQ(sample.doc.textObjects.size(), texts + 1);
    EXPECT_EQ(sample.doc.boxes.size(), static_cast<std::size_t>(box.index) + 2);
}

TEST_F(KeyboardMove, ADuplicatedFieldIsAReferenceCopyOfItsField) {
    int field = -1;
    for (int i = 0; i < session.layout().count(); ++i)
        if (session.layout().object(i).ref.source == Source::Field && field < 0) field = i;
    ASSERT_GE(field, 0);
    const ObjectRef ref = session.layout().object(field).ref;
    const std::string name = sample.model.GetFieldEntry(ref.index)->name;
    const Rect was = session.layout().object(field).rect;
    selectOnly(ref);
    const int entries = static_cast<int>(sample.model.fields.size());
    commands.act(kCmdDuplicateFields);
    commands.act(kKeyDown);
    commands.act(kKeyEnter);
    EXPECT_EQ(static_cast<int>(sample.model.fields.size()), entries + 1);
    EXPECT_EQ(objectOf(ref).rect, was);
    int copies = 0;
    for (const DesignObject& o : session.layout().objects())
        if (o.ref.source == Source::Field && o.ref.index != ref.index && o.run.line == objectOf(ref).run.line + 1 &&
            o.rect.left == was.left)
            ++copies;
    EXPECT_EQ(copies, 1) << name;
}

// Alt with an arrow steps one pixel whatever the grid; with the grid a box
// steps onto the band line below or above, its top on the line's top.
TEST_F(KeyboardMove, AltStepsAPixelAndABoxStepsByBandLines) {
    selectOnly(textRef);
    const Rect was = objectOf(textRef).rect;
    ASSERT_TRUE(session.snapToGrid);
    commands.act(kCmdMoveFields);
    commands.act(kKeyAltRight);
    EXPECT_EQ(objectOf(textRef).rect.left, was.left + 1);
    commands.act(kKeyAltLeft);
    EXPECT_EQ(objectOf(textRef).rect.left, was.left);
    commands.act(kKeyEnter);

    const int line = objectOf(textRef).run.line;
    const int top = session.layout().lineTop(line);
    ASSERT_EQ(session.layout().line(line).heightUnit, 0);
    session.beginPlacing(DesignSession::Placing::Box);
    ASSERT_TRUE(session.placeOutline(400, top, 480, top + 30));
    const ObjectRef box{Source::LineBox, static_cast<int>(sample.doc.boxes.size()) - 1};
    selectOnly(box);
    ASSERT_EQ(objectOf(box).rect.top, top);
    commands.act(kCmdMoveFields);
    commands.act(kKeyDown);
    EXPECT_EQ(objectOf(box).rect.top, session.layout().lineTop(line + 1));
    commands.act(kKeyUp);
    EXPECT_EQ(objectOf(box).rect.top, top);
    commands.act(kKeyAltDown);
    EXPECT_EQ(objectOf(box).rect.top, top + 1);
    commands.act(kKeyEnter);

    // Outside the mode Alt moves the edit cursor a pixel on the grid.
    session.setCursor(line, 3 * session.layout().columnWidth());
    commands.act(kKeyAltRight);
    EXPECT_EQ(session.cursor().x, 3 * session.layout().columnWidth() + 1);
}

}  // namespace
}  // namespace kz::design
