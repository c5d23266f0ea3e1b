// The design session over the sample report: what it shows against what
// the run composes, selection by click and rubber band, moves with the
// grid, band lines, Clear, Cut, Copy, Paste, format changes and Undo; each
// edit seen in the saved report.
#include <gtest/gtest.h>

#include "design/design_commands.h"
#include "design/hit_test.h"
#include "run/pass/run_from_document.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
        ASSERT_GT(session.layout().count(), 3);
    }
    // The first object of a kind on the layout.
    int first(run::ObjectKind kind) const {
        for (int i = 0; i < session.layout().count(); ++i)
            if (session.layout().object(i).run.kind == kind) return i;
        return -1;
    }
    Rect rectOf(int i) const { return session.layout().object(i).rect; }
    // A point inside an object, where a user clicks it.
    void click(int i, bool clearFirst = true) {
        const Rect r = rectOf(i);
        ASSERT_TRUE(session.toggleObjectAt(r.left + 2, (r.top + r.bottom) / 2, clearFirst));
    }

    test::OpenSample sample;
    DesignSession session{sample.doc};
};

TEST_F(Session, ObjectsStandWhereTheRunComposesThem) {
    run::RunLayout layout;
    run::RunFields fields;
    ASSERT_TRUE(run::buildRunLayout(sample.doc, sample.model, layout, fields));
    ASSERT_EQ(static_cast<int>(layout.objects.size()), session.layout().count());
    for (int i = 0; i < session.layout().count(); ++i) {
        const run::RunObject& o = layout.objects[static_cast<std::size_t>(i)];
        const Rect r = rectOf(i);
        EXPECT_LE(std::abs(r.left - o.left), 1) << i;
        EXPECT_LE(std::abs(r.right - std::max(o.right, o.left)), 1) << i;
        // Text stands on its line: inside the line's rows, on its baseline.
        const run::RunLine& line = layout.lines[static_cast<std::size_t>(o.line)];
        EXPECT_GE(r.top, line.bottom - line.height + 1 - (run::isGraphic(o.kind) ? 8 : 0)) << i;
        EXPECT_LE(r.bottom, line.bottom + (run::isGraphic(o.kind) ? 8 : 0)) << i;
    }
}

TEST_F(Session, ClickShiftClickAndRubberBand) {
    const int a = first(run::ObjectKind::Field);
    ASSERT_GE(a, 0);
    click(a);
    EXPECT_EQ(session.selectedCount(), 1);
    EXPECT_EQ(session.current(), a);
    // A second click on another object without clearing adds it; clicking it again takes it out.
    const int b = a + 1;
    click(b, false);
    EXPECT_EQ(session.selectedCount(), 2);
    click(b, false);
    EXPECT_EQ(session.selectedCount(), 1);
    // A rubber band over the whole record line selects every object on it.
    const int line = session.layout().object(a).run.line;
    session.deselectAll();
    const Rect band{0, session.layout().lineTop(line) + 2, session.layout().width() - 1,
                    session.layout().lineTop(line) + 4};
    ASSERT_TRUE(session.selectInRubberBand(band, band.right, band.bottom));
    int onLine = 0;
    for (const DesignObject& o : session.layout().objects()) onLine += o.run.line == line ? 1 : 0;
    EXPECT_EQ(session.selectedCount(), onLine);
    // The same band again (Ctrl) toggles them all off.
    session.selectInRubberBand(band, band.right, band.bottom);
    EXPECT_EQ(session.selectedCount(), 0);
    // A click on empty space selects nothing.
    EXPECT_FALSE(session.selectInRubberBand({2000, 1000, 2000, 1000}, 2000, 1000));
}

TEST_F(Session, MovesSnapToTheColumnsOfEachPitch) {
    for (int pitch : {10, 12, 15, 17}) {
        sample.doc.charsPerInch = pitch;
        session.open();
        const int column = (96 + pitch - 1) / pitch;
        EXPECT_EQ(session.layout().columnWidth(), column) << pitch;
        const int i = first(run::ObjectKind::Text);
        click(i);
        const ObjectRef ref = session.layout().object(i).ref;
        ASSERT_TRUE(session.moveSelection(3 * column + column / 2 + 1, 0));
        const int left = rectOf(session.layout().find(ref)).left;
        EXPECT_EQ(left % column, 0) << pitch;
        // Off the grid the move is to the pixel.
        session.snapToGrid = false;
        ASSERT_TRUE(session.moveSelection(1, 0));
        EXPECT_EQ(rectOf(session.layout().find(ref)).left, left + 1) << pitch;
        session.snapToGrid = true;
    }
}

TEST_F(Session, AMoveStaysInsideTheLayoutAndChangesLine) {
    const int i = first(run::ObjectKind::Field);
    click(i);
    const ObjectRef ref = session.layout().object(i).ref;
    const int line = session.layout().object(i).run.line;
    session.moveSelection(-100000, 0);
    EXPECT_EQ(rectOf(session.layout().find(ref)).left, 0);
    session.moveSelection(100000, 0);
    EXPECT_EQ(rectOf(session.layout().find(ref)).right, session.layout().width() - 1);
    // One line down by the line's height.
    session.moveSelection(0, session.layout().line(line).height);
    EXPECT_EQ(session.layout().object(session.layout().find(ref)).run.line, line + 1);
}

TEST_F(Session, EditsUndoToTheSameSavedBytes) {
    const std::string before = sample.saved();
    struct Case {
        const char* what;
        UndoKind kind;
        std::function<bool(DesignSession&)> edit;
    } cases[] = {
        {"move", UndoKind::Move, [](DesignSession& s) { return s.moveSelection(40, 16); }},
        {"clear", UndoKind::Clear, [](DesignSession& s) { return s.clear(); }},
        {"cut", UndoKind::Clear, [](DesignSession& s) { return !s.cutOrCopy(true).empty(); }},
        {"paste", UndoKind::Paste,
         [](DesignSession& s) {
             const std::string clip = s.cutOrCopy(false);
             s.setCursor(s.layout().lastLine(), 30);
             return s.paste(clip);
         }},
        {"band line", UndoKind::Clear,
         [](DesignSession& s) {
             s.deselectAll();
             s.selectLine(1, true);
             return s.clear();
         }},
        // The format bar's changes (a new face joins the report's list).
        {"face", UndoKind::Format, [](DesignSession& s) { return s.applyFace("Liberation Serif"); }},
        {"size", UndoKind::Format, [](DesignSession& s) { return s.applySize(200); }},
        {"bold", UndoKind::Format, [](DesignSession& s) { return s.applyStyle(1); }},
        {"alignment", UndoKind::Format, [](DesignSession& s) { return s.setAlignment(2); }},
        {"trim", UndoKind::Format, [](DesignSession& s) { return s.setTrim(false); }},
    };
    for (const Case& c : cases) {
        session.open();
        click(first(run::ObjectKind::Text));
        click(first(run::ObjectKind::Field), false);
        ASSERT_TRUE(c.edit(session)) << c.what;
        EXPECT_EQ(session.undoKind(), c.kind) << c.what;
        EXPECT_NE(sample.saved(), before) << c.what;
        ASSERT_TRUE(session.undo()) << c.what;
        EXPECT_EQ(session.undoKind(), UndoKind::None) << c.what;
        EXPECT_EQ(sample.saved(), before) << c.what;
    }
}

TEST_F(Session, CutThenPastePutsTheObjectsAtTheCursor) {
    const int f = first(run::ObjectKind::Field);
    click(f);
    const ObjectRef field = session.layout().object(f).ref;
    const int count = session.layout().count();
    const std::string clip = session.cutOrCopy(true);
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(session.layout().find(field), -1);  // the field is off the layout, still in the list
    EXPECT_EQ(session.layout().count(), count - 1);
    session.setCursor(0, 200);
    ASSERT_TRUE(session.paste(clip));
    const int back = session.layout().find(field);
    ASSERT_GE(back, 0);
    EXPECT_EQ(rectOf(back).left, 200);
    EXPECT_EQ(session.layout().object(back).run.line, 0);
    EXPECT_TRUE(session.isSelected(back));
    // Pasted again while it is placed: a reference copy of it, saved as such.
    const std::size_t entries = sample.model.fields.size();
    ASSERT_TRUE(session.paste(clip));
    ASSERT_EQ(sample.model.fields.size(), entries + 1);
    const FieldEntry& copy = *sample.model.fields.back();
    EXPECT_TRUE(copy.isDuplicate());
    EXPECT_EQ(copy.sourceIndex, field.index);
    EXPECT_GE(session.layout().find({Source::Field, static_cast<int>(entries)}), 0);
    // Undone, the copy leaves the record model again.
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(sample.model.fields.size(), entries);
    // Text copies paste as often as asked.
    session.deselectAll();
    click(first(run::ObjectKind::Text));
    const std::string text = session.cutOrCopy(false);
    ASSERT_TRUE(session.paste(text));
    ASSERT_TRUE(session.paste(text));
    EXPECT_EQ(session.layout().count(), count + 2);
    // At the free line after the last one in use: that line is made, in
    // the last line's band, and holds the copy; Undo takes both back.
    const int last = sample.doc.lastBandLine;
    const std::uint8_t band = sample.doc.bandLines[static_cast<std::size_t>(last)].band;
    session.setCursor(last + 1, 40);
    ASSERT_TRUE(session.paste(text));
    ASSERT_EQ(sample.doc.lastBandLine, last + 1);
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(last + 1)].band, band);
    EXPECT_EQ(session.layout().object(session.firstSelected()).run.line, last + 1);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(sample.doc.lastBandLine, last);
    // Records that are no report records paste nothing.
    EXPECT_FALSE(session.paste("not records"));
}

TEST_F(Session, BandLinesInsertAndDeleteWithTheirObjects) {
    const int last = session.layout().lastLine();
    const int f = first(run::ObjectKind::Field);
    const ObjectRef field = session.layout().object(f).ref;
    const int line = session.layout().object(f).run.line;
    // A new line at the field's line pushes it down one line.
    session.setCursor(line, 0);
    ASSERT_TRUE(session.insertBandLine());
    EXPECT_EQ(session.layout().lastLine(), last + 1);
    EXPECT_EQ(session.layout().object(session.layout().find(field)).run.line, line + 1);
    EXPECT_EQ(session.layout().line(line).band, session.layout().line(line + 1).band);
    // Selecting the field's line selects the field; Clear takes both.
    session.selectLine(line + 1, true);
    EXPECT_TRUE(session.isSelected(session.layout().find(field)));
    ASSERT_TRUE(session.clear());
    EXPECT_EQ(session.layout().lastLine(), last);
    EXPECT_EQ(session.layout().find(field), -1);
    // The cursor never stands past entry 254.
    session.setCursor(255, 0);
    EXPECT_EQ(session.cursor().line, std::min(session.layout().lastLine() + 1, 254));
    // A full table takes no more.
    sample.doc.bandLines[255].band = doc::kBandRecord;
    session.setCursor(0, 0);
    EXPECT_FALSE(session.insertBandLine());
}

TEST_F(Session, EveryBandLineClearedLeavesAnEmptyReportToBuildOn) {
    // Every line selected and cleared: the report stays open in the design
    // view with an empty table, the clear can be undone, and Insert > Band
    // Line starts it again with a record line.
    session.selectLineRange(0, session.layout().lastLine());
    ASSERT_TRUE(session.clear());
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.layout().count(), 0);
    EXPECT_EQ(session.undoKind(), UndoKind::Clear);
    ASSERT_TRUE(session.undo());
    EXPECT_TRUE(session.isOpen());
    EXPECT_GT(session.layout().count(), 3);
    session.selectLineRange(0, session.layout().lastLine());
    ASSERT_TRUE(session.clear());
    session.setCursor(0, 0);
    EXPECT_TRUE(session.canInsertBandLine());
    ASSERT_TRUE(session.insertBandLine());
    EXPECT_EQ(session.layout().line(0).band, doc::kBandRecord);
}

TEST_F(Session, AFixedLineEdgeDragStopsAtItsObjects) {
    const int f = first(run::ObjectKind::Field);
    const int line = session.layout().object(f).run.line;
    sample.doc.bandLines[static_cast<std::size_t>(line)].heightUnit = 2;
    sample.doc.bandLines[static_cast<std::size_t>(line)].fixedHeight = 50;  // half an inch: 48 pixels
    session.rebuild();
    ASSERT_EQ(session.layout().line(line).height, 48);
    const int top = session.layout().lineTop(line), bottom = session.layout().lineBottom(line);
    int at = -1;
    EXPECT_EQ(session.edgeAt(bottom - 1, &at), 2);
    EXPECT_EQ(at, line);
    EXPECT_EQ(session.edgeAt(top + 1, &at), 1);
    EXPECT_EQ(session.edgeAt(top + 20, &at), 0);
    // The bottom edge dragged down: an inch high.
    ASSERT_TRUE(session.dragEdge(line, false, top + 95));
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(line)].fixedHeight, 100);
    // Dragged up past the field's baseline it stops there.
    session.dragEdge(line, false, top + 1);
    EXPECT_GE(session.layout().lineBottom(line), session.layout().line(line).baseline);
    EXPECT_GT(session.layout().line(line).height, 1);
}

TEST_F(Session, CommandsAreEnabledExactlyWhenTheyCanAct) {
    DesignClipboard clipboard;
    DesignCommands commands(session, clipboard);
    for (int id : {kCmdUndo, kCmdCut, kCmdCopy, kCmdPaste, kCmdClear}) EXPECT_FALSE(commands.canAct(id)) << id;
    // Dialogs built elsewhere: off until installed.
    for (int id : {kCmdProperties, kCmdInsertField, kCmdCreateBandLine, kCmdBandLineProperties})
        EXPECT_FALSE(commands.canAct(id)) << id;
    EXPECT_TRUE(commands.canAct(kCmdInsertBandLine));
    EXPECT_TRUE(commands.canAct(kCmdSelectAll));
    commands.act(kCmdSelectAll);
    EXPECT_EQ(session.selectedCount(), session.layout().count());
    for (int id : {kCmdCut, kCmdCopy, kCmdClear}) EXPECT_TRUE(commands.canAct(id)) << id;
    commands.act(kCmdCopy);
    EXPECT_TRUE(commands.canAct(kCmdPaste));
    commands.act(kCmdClear);
    EXPECT_EQ(session.layout().count(), 0);
    EXPECT_EQ(commands.undoText(), "&Undo Last Clear");
    commands.act(kCmdUndo);
    EXPECT_GT(session.layout().count(), 0);
    // A gesture under way holds the edits back.
    commands.busy = true;
    EXPECT_FALSE(commands.canAct(kCmdClear));
    EXPECT_TRUE(commands.canAct(kKeyEscape));
    // No report: nothing acts.
    sample.doc.reportOpen = false;
    session.open();
    commands.busy = false;
    for (int id : {kCmdSelectAll, kCmdInsertBandLine, kKeyUp}) EXPECT_FALSE(commands.canAct(id)) << id;
}

TEST_F(Session, TheFormatBarsChangesReachTheSavedReport) {
    EXPECT_FALSE(session.applyStyle(1));  // nothing selected
    click(first(run::ObjectKind::Text));
    click(first(run::ObjectKind::Field), false);
    ASSERT_TRUE(session.applyStyle(1));
    ASSERT_TRUE(session.applySize(140));
    ASSERT_TRUE(session.applyFace("Liberation Serif"));
    EXPECT_FALSE(session.applySize(140));  // already that size
    EXPECT_FALSE(session.applySize(0));
    sample.saved();
    sample.doc.CloseReport(true);
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    ASSERT_TRUE(session.open());
    click(first(run::ObjectKind::Field));
    DesignSession::ObjectFacts facts;
    ASSERT_TRUE(session.facts(facts));
    EXPECT_EQ(facts.face, "Liberation Serif");
    EXPECT_EQ(facts.pointSize, 140);
    EXPECT_EQ(facts.style & 1u, 1u);
    // Bold again on a selection that is all bold takes it off.
    ASSERT_TRUE(session.applyStyle(1));
    ASSERT_TRUE(session.facts(facts));
    EXPECT_EQ(facts.style & 1u, 0u);
}

// A box outlined below the last band line in use stands on the line under
// its top, and the lines down to the one under its bottom come into use in
// the last line's band, so that the run closes the box there, as high as
// it was drawn.
TEST_F(Session, ABoxOutlinedBelowTheLastLineBringsItsLinesIntoUse) {
    const int last = sample.doc.lastBandLine;
    const std::uint8_t band = sample.doc.bandLines[last].band;
    const DesignLayout& l = session.layout();
    const int top = l.lineTop(last + 2), bottom = l.lineBottom(last + 4);
    session.beginPlacing(DesignSession::Placing::Box);
    ASSERT_TRUE(session.placeOutline(100, top, 300, bottom));
    ASSERT_FALSE(sample.doc.boxes.empty());
    EXPECT_EQ(sample.doc.boxes.back().line, last + 2);
    ASSERT_EQ(sample.doc.lastBandLine, last + 4);
    for (int i = last + 1; i <= last + 4; ++i) EXPECT_EQ(sample.doc.bandLines[i].band, band) << i;
    run::RunLayout layout;
    run::RunFields fields;
    ASSERT_TRUE(run::buildRunLayout(sample.doc, sample.model, layout, fields));
    int boxes = 0;
    for (const run::RunObject& o : layout.objects) {
        if (o.kind != run::ObjectKind::Box) continue;
        ++boxes;
        EXPECT_EQ(o.line, last + 2);
        EXPECT_EQ(o.endLine, last + 4);
    }
    EXPECT_EQ(boxes, 1);
}

TEST_F(Session, KeysMoveTheCursorAndSpaceSelects) {
    DesignClipboard clipboard;
    DesignCommands commands(session, clipboard);
    commands.act(kKeyCtrlHome);
    EXPECT_EQ(session.cursor().line, 0);
    commands.act(kKeyRight);
    EXPECT_EQ(session.cursor().x, session.layout().columnWidth());
    commands.act(kKeyLeft);
    commands.act(kKeyLeft);  // not past the left edge
    EXPECT_EQ(session.cursor().x, 0);
    commands.act(kKeyTab);
    const int i = session.current();
    ASSERT_GE(i, 0);
    EXPECT_EQ(session.selectedCount(), 1);
    commands.act(kKeyEscape);
    EXPECT_EQ(session.selectedCount(), 0);
    commands.act(kKeySpace);  // the cursor stands on the object Tab went to
    EXPECT_TRUE(session.isSelected(i));
    // Shift+Space marks lines; Down extends the marking.
    commands.act(kKeyShiftSpace);
    commands.act(kKeyDown);
    EXPECT_EQ(session.selectedLineCount(), 2);
    commands.act(kKeyShiftSpace);
    EXPECT_FALSE(commands.markingLines());
}

}  // namespace
}  // namespace kz::design
