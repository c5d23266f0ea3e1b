// The design view under the offscreen platform with real mouse and key
// events: the sample report opened, an object clicked and dragged, the
// view scrolled with Shift+Down, the drag undone with Ctrl+Z and a second
// drag kept; saved, opened again, and compared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "design/design_commands.h"
#include "design/view/band_strip.h"
#include "design/hit_test.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "design/view/text_typing.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

struct ViewFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        view = std::make_unique<DesignView>(sample.doc);
        view->resize(900, 500);
        view->show();
        ASSERT_TRUE(view->session().isOpen());
    }
    int firstField() const {
        for (int i = 0; i < view->session().layout().count(); ++i)
            if (view->session().layout().object(i).run.kind == run::ObjectKind::Field) return i;
        return -1;
    }
    QPoint centre(int i) const {
        const Rect r = view->session().layout().object(i).rect;
        return view->toViewport(r.left + 3, (r.top + r.bottom) / 2);
    }
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers keys = {}) {
        QWidget* vp = view->viewport();
        QTest::mousePress(vp, Qt::LeftButton, keys, from);
        QTest::mouseMove(vp, (from + to) / 2);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }

    test::OpenSample sample;
    std::unique_ptr<DesignView> view;
};

TEST_F(ViewFixture, ClickDragUndoSaveAndReopen) {
    const int f = firstField();
    ASSERT_GE(f, 0);
    const ObjectRef field = view->session().layout().object(f).ref;
    const Rect was = view->session().layout().object(f).rect;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(f));
    EXPECT_TRUE(view->session().isSelected(f));
    EXPECT_EQ(view->session().selectedCount(), 1);
    const QPoint from = centre(f);
    drag(from, from + QPoint(100, 0));
    const int moved = view->session().layout().find(field);
    EXPECT_EQ(view->session().layout().object(moved).rect.left, was.left + 100);
    // Shift+Down scrolls; it changes nothing in the report.
    view->verticalScrollBar()->setRange(0, 1000);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    view->verticalScrollBar()->setValue(0);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->session().layout().object(view->session().layout().find(field)).rect.left, was.left);
    drag(centre(view->session().layout().find(field)), centre(view->session().layout().find(field)) + QPoint(50, 0));
    const int left = view->session().layout().object(view->session().layout().find(field)).rect.left;
    EXPECT_EQ(left, was.left + 50);
    ASSERT_EQ(sample.doc.SaveReportFile(sample.report), Outcome::Done);
    // Opened again, the field stands where it was dropped.
    view.reset();
    test::OpenSample again;
    sample.doc.CloseReport(true);
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    DesignSession reopened(sample.doc);
    ASSERT_TRUE(reopened.open());
    EXPECT_EQ(reopened.layout().object(reopened.layout().find(field)).rect.left, left);
}

// One object dropped by the mouse takes the edit cursor with it: typing or
// an inserted field goes where the object now stands.
TEST_F(ViewFixture, AFieldDraggedWithAltHeldDoesNotSnap) {
    DesignSession& s = view->session();
    ASSERT_TRUE(s.snapToGrid);
    const int f = firstField();
    const Rect was = s.layout().object(f).rect;
    const int column = s.layout().columnWidth();
    int dx = column * 3 + 3;
    if ((was.left + dx) % column == 0) ++dx;
    const QPoint from = centre(f), to = from + QPoint(dx, 0);
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, from);
    QTest::mouseMove(vp, from + QPoint(dx / 2, 0));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::AltModifier, to);
    ASSERT_EQ(s.selectedCount(), 1);
    EXPECT_EQ(s.layout().object(s.firstSelected()).rect.left, was.left + dx);
}

TEST_F(ViewFixture, ARightAlignedFieldDraggedSnapsItsRightEdge) {
    DesignSession& s = view->session();
    const int f = firstField();
    s.select(f, true);
    ASSERT_TRUE(s.setAlignment(2));
    const int column = s.layout().columnWidth();
    const int lead = s.firstSelected();
    const Rect was = s.layout().object(lead).rect;
    ASSERT_EQ(anchorOf(s.layout().object(lead)), was.right);
    // A width that is no whole number of columns, so that snapping the
    // left edge and snapping the right edge give different places.
    ASSERT_NE((was.right - was.left) % column, 0);
    // Pressed in its middle, away from the width handles at its edges.
    const QPoint from = view->toViewport((was.left + was.right) / 2, (was.top + was.bottom) / 2);
    drag(from, from + QPoint(column * 2 + 3, 0));
    const Rect now = s.layout().object(s.firstSelected()).rect;
    EXPECT_EQ(now.right % column, 0);
    EXPECT_EQ(now.width(), was.width());
}

TEST_F(ViewFixture, TheEditCursorFollowsTheOneObjectDropped) {
    const int f = firstField();
    ASSERT_GE(f, 0);
    const ObjectRef field = view->session().layout().object(f).ref;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(f));
    ASSERT_EQ(view->session().selectedCount(), 1);
    // Grabbed in its middle, away from its width handles.
    const Rect r = view->session().layout().object(f).rect;
    const QPoint from = view->toViewport((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    drag(from, from + QPoint(100, 0));
    const DesignObject& moved = view->session().layout().object(view->session().layout().find(field));
    ASSERT_EQ(moved.rect.left, r.left + 100);
    EXPECT_EQ(view->session().cursor().x, moved.rect.left);
    EXPECT_EQ(view->session().cursor().line, moved.run.line);
}

// A record line of fixed height, four report lines high: Down and Up walk
// its report lines before they leave it; Shift+Space says how band lines are
// marked until Enter ends it; its bottom edge dragged down leaves its fields
// where they stand, also once saved and opened again.
TEST_F(ViewFixture, AFixedHeightLineIsWalkedMarkedAndDraggedByItsBottomEdge) {
    DesignSession& s = view->session();
    int f = -1;
    for (int i = 0; i < s.layout().count() && f < 0; ++i)
        if (s.layout().object(i).run.kind == run::ObjectKind::Field && s.layout().object(i).run.line > 0) f = i;
    ASSERT_GE(f, 0);
    const ObjectRef field = s.layout().object(f).ref;
    const int line = s.layout().object(f).run.line;
    doc::BandLine& b = sample.doc.bandLines[static_cast<std::size_t>(line)];
    b.heightUnit = 1;
    b.fixedHeight = 480;  // 1/720 inch: four report lines
    s.rebuild();
    const int lp = s.layout().linePixels();
    const int top = s.layout().lineTop(line), bottom = s.layout().lineBottom(line);
    ASSERT_EQ(bottom - top + 1, 4 * lp);
    view->setFocus();
    s.setCursor(line, 0);
    EXPECT_EQ(s.cursor().y, top - 1 + lp);
    for (int i = 2; i <= 4; ++i) {
        QTest::keyClick(view.get(), Qt::Key_Down);
        EXPECT_EQ(s.cursor().line, line);
        EXPECT_EQ(s.cursor().y, top - 1 + i * lp);
    }
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(s.cursor().line, line + 1);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(s.cursor().line, line);
    EXPECT_EQ(s.cursor().y, bottom);
    for (int i = 3; i >= 1; --i) {
        QTest::keyClick(view.get(), Qt::Key_Up);
        EXPECT_EQ(s.cursor().line, line);
        EXPECT_EQ(s.cursor().y, top - 1 + i * lp);
    }
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(s.cursor().line, line - 1);

    struct Prompt : StatusPrompt {
        std::string text;
        void showPrompt(const std::string& t) override { text = t; }
    } prompt;
    view->commands().prompt = &prompt;
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(prompt.text, "Mark lines with cursor keys. Press Enter when done");
    EXPECT_TRUE(view->holdsPrompt());
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_TRUE(s.isLineSelected(line - 1));
    EXPECT_TRUE(s.isLineSelected(line));
    EXPECT_EQ(prompt.text, "Mark lines with cursor keys. Press Enter when done");
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(prompt.text, "");
    EXPECT_FALSE(view->commands().markingLines());
    EXPECT_TRUE(s.isLineSelected(line));
    view->commands().prompt = &noStatusPrompt();

    // The bottom edge two report lines lower: the field stays on its row.
    auto baseline = [](const DesignSession& d, const ObjectRef& r) {
        const DesignObject& o = d.layout().object(d.layout().find(r));
        return o.run.bottom - o.run.descent;
    };
    const int was = baseline(s, field);
    auto* strip = view->findChild<BandStrip*>();
    ASSERT_NE(strip, nullptr);
    const QPoint from(10, view->toViewport(0, bottom - 1).y());
    const QPoint to(10, view->toViewport(0, bottom - 1 + 2 * lp).y());
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    QTest::mouseMove(strip, to);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
    // The height is kept in 1/720 inch: the bottom lands within a pixel.
    const int dragged = s.layout().lineBottom(line);
    EXPECT_NEAR(dragged, bottom + 2 * lp, 1);
    EXPECT_EQ(baseline(s, field), was);
    ASSERT_EQ(sample.doc.SaveReportFile(sample.report), Outcome::Done);
    view.reset();
    sample.doc.CloseReport(true);
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    view = std::make_unique<DesignView>(sample.doc);
    const DesignSession& reopened = view->session();
    ASSERT_TRUE(reopened.isOpen());
    EXPECT_EQ(reopened.layout().lineBottom(line), dragged);
    EXPECT_EQ(baseline(reopened, field), was);
}

TEST_F(ViewFixture, RubberBandAndDeleteKey) {
    // A Ctrl+drag is a rubber band even when it starts on an object: over
    // the visible part of the layout it selects what it touches.
    const int count = view->session().layout().count();
    const QPoint end(view->viewport()->width() - 1, view->viewport()->height() - 1);
    int touched = 0;
    for (const DesignObject& o : view->session().layout().objects()) touched += o.rect.left < end.x() ? 1 : 0;
    ASSERT_GT(touched, 1);
    drag({1, 1}, end, Qt::ControlModifier);  // (QTest reads a null point as the centre)
    EXPECT_EQ(view->session().selectedCount(), touched);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->session().layout().count(), count - touched);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->session().layout().count(), count);
}

// A Ctrl+click toggles the object under it through the rubber band: the
// object it selects becomes the edit cursor's (line and column follow it,
// as the position pane reads them); the click that deselects it leaves no
// current object.
TEST_F(ViewFixture, ACtrlClickMakesTheToggledObjectTheCursors) {
    DesignSession& s = view->session();
    int f = -1;
    for (int i = 0; i < s.layout().count() && f < 0; ++i) {
        const DesignObject& o = s.layout().object(i);
        if (o.run.kind == run::ObjectKind::Field && o.run.alignment == run::Alignment::Left && o.rect.left > 0) f = i;
    }
    ASSERT_GE(f, 0);
    const DesignObject o = s.layout().object(f);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_NE(s.cursor().line, o.run.line);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(f));
    ASSERT_TRUE(s.isSelected(f));
    EXPECT_EQ(s.current(), f);
    EXPECT_EQ(s.cursor().line, o.run.line);
    EXPECT_EQ(s.cursor().x, o.rect.left);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(f));
    EXPECT_FALSE(s.isSelected(f));
    EXPECT_EQ(s.current(), -1);
    EXPECT_EQ(s.cursor().line, o.run.line);
}

TEST_F(ViewFixture, TabWithNoCurrentObjectStepsFromTheEditCursor) {
    DesignSession& s = view->session();
    const DesignLayout& layout = s.layout();
    // An object past the start of a band line other than the first, with
    // free space just left of it.
    int g = -1;
    for (int i = 1; i < layout.count() && g < 0; ++i) {
        const DesignObject& o = layout.object(i);
        const DesignObject& before = layout.object(i - 1);
        if (o.run.line > 0 && before.run.line == o.run.line && before.rect.right < o.rect.left - 2) g = i;
    }
    ASSERT_GT(g, 0);
    const int line = layout.object(g).run.line;
    const int x = layout.object(g).rect.left - 1;
    s.snapToGrid = false;
    s.setCursorAt(x, layout.line(line).baseline);
    ASSERT_LT(s.current(), 0);
    ASSERT_EQ(s.cursor().line, line);
    // Tab goes to that object, not back to the first object of the report.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(s.current(), g);
    // Shift+Tab from there: an object of an earlier band line, not the last object.
    s.setCursorAt(x, layout.line(line).baseline);
    QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_GE(s.current(), 0);
    EXPECT_LT(layout.object(s.current()).run.line, line);
}

TEST_F(ViewFixture, CopyAndPasteThroughTheSystemClipboard) {
    QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_EQ(view->session().selectedCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    // A second designer (another view over another document) pastes it.
    test::OpenSample other;
    ASSERT_NO_FATAL_FAILURE(other.open());
    DesignView second(other.doc);
    const int count = second.session().layout().count();
    second.runCommand(kCmdPaste);
    // Text pastes as a new object, a field placed there already as a reference copy.
    EXPECT_EQ(second.session().layout().count(), count + 1);
}

TEST_F(ViewFixture, TheObjectMenuSelectsWhatIsUnderThePointer) {
    const int f = firstField();
    // The menu closes itself once it is up; its items are enabled by their commands.
    QStringList enabled;
    QTimer::singleShot(0, [&] {
        if (auto* menu = view->findChild<QMenu*>("designMenu")) {
            for (QAction* a : menu->actions())
                if (a->isEnabled() && !a->isSeparator()) enabled << a->objectName();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre(f), view->viewport()->mapToGlobal(centre(f)));
    QCoreApplication::sendEvent(view->viewport(), &event);
    EXPECT_EQ(view->session().selectedCount(), 1);
    EXPECT_TRUE(view->session().isSelected(f));
    EXPECT_TRUE(enabled.contains("cmd30110"));   // Cut
    EXPECT_TRUE(enabled.contains("cmd30140"));   // Clear
    EXPECT_FALSE(enabled.contains("cmd30504"));  // Properties: no dialog installed
}

TEST_F(ViewFixture, PaintsTheObjectsInTheirRectangles) {
    QImage image(view->session().layout().width(), view->session().layout().height(), QImage::Format_RGB32);
    QPainter p(&image);
    view->paintLayout(p, image.rect());
    p.end();
    // Something dark is drawn inside each text object's rectangle.
    for (const DesignObject& o : view->session().layout().objects()) {
        if (o.graphic()) continue;
        bool ink = false;
        for (int y = o.rect.top; y <= o.rect.bottom && !ink; ++y)
            for (int x = o.rect.left; x <= o.rect.right && !ink; ++x) ink = qGray(image.pixel(x, y)) < 128;
        EXPECT_TRUE(ink) << o.run.text;
    }
}

// Shift+Page Up pages up a window at a time; with only the first band
// line in use it goes straight to the top.
TEST_F(ViewFixture, PageUpWithOnlyTheFirstLineInUseGoesToTheTop) {
    view->resize(900, 200);
    view->setFocus();
    QScrollBar* v = view->verticalScrollBar();
    const auto pageUpFrom = [&](int from) {
        v->setValue(from);
        QTest::keyClick(view.get(), Qt::Key_PageUp, Qt::ShiftModifier);
        return v->value();
    };
    const int page = v->pageStep();
    ASSERT_GT(v->maximum(), 3 * page);
    EXPECT_EQ(pageUpFrom(3 * page), 2 * page);
    DesignSession& s = view->session();
    for (int l = s.layout().lastLine(); l > 0; --l) s.selectLine(l, true);
    s.clear();
    ASSERT_EQ(s.layout().lastLine(), 0);
    ASSERT_GT(v->maximum(), 3 * page);
    EXPECT_EQ(pageUpFrom(3 * page), 0);
}

// On a line of fixed height a field stands on the line's bottom as it
// prints: its frame is its font's box, hanging below the line by the
// descent, not the line's extent that cut its letters off at the baseline.
TEST_F(ViewFixture, AFieldOnAFixedHeightLineIsFramedByItsFontNotTheLine) {
    DesignSession& s = view->session();
    const int f = firstField();
    ASSERT_GE(f, 0);
    const int line = s.layout().object(f).run.line;
    doc::BandLine& b = sample.doc.bandLines[static_cast<std::size_t>(line)];
    b.heightUnit = 1;
    b.fixedHeight = 120;  // 1/720 inch: one report line
    s.rebuild();
    const DesignObject& o = s.layout().object(f);
    const int top = s.layout().lineTop(line), bottom = s.layout().lineBottom(line);
    QImage image(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    view->paintLayout(p, image.rect());
    p.end();
    // The frame's left side: its lowest dark pixel.
    int low = -1;
    for (int y = std::max(top - 8, 0); y <= bottom + 12; ++y)
        if (qGray(image.pixel(o.rect.left, y)) < 128) low = y;
    EXPECT_GT(low, bottom + 1);
}

TEST_F(ViewFixture, AReportOpenedAfterAScrolledOneShowsItsTop) {
    // Scrolled far down and right in one report, then another opened in
    // the same view: it starts at its own top-left corner, where the edit
    // cursor is, not at the old report's place past its last line.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    ASSERT_TRUE(view->openReport());
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
}

TEST_F(ViewFixture, ASelectedTextWiderThanItsBoxIsDrawnWhole) {
    // A heading whose stored box is far narrower than its text.
    doc::TextObject* heading = nullptr;
    for (doc::TextObject& t : sample.doc.textObjects)
        if (t.text.size() >= 6 && !heading) heading = &t;
    ASSERT_NE(heading, nullptr);
    heading->layout.width = 6;
    const std::string text = heading->text;
    ASSERT_TRUE(view->openReport());
    DesignSession& s = view->session();
    int index = -1;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).run.kind == run::ObjectKind::Text && s.layout().object(i).run.text == text) index = i;
    ASSERT_GE(index, 0);
    const Rect box = s.layout().object(index).rect;
    ASSERT_LT(box.width(), 10);
    const auto inkPast = [&](bool selected) {
        s.deselectAll();
        if (selected) s.select(index, true);
        QImage image(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
        QPainter p(&image);
        LayoutPainter(s, sample.doc, view->commands().options).paint(p, image.rect());
        p.end();
        int columns = 0;
        for (int x = box.right + 4; x < box.right + 40; ++x)
            for (int y = box.top + 2; y < box.bottom - 1; ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++columns;
                    break;
                }
        return columns;
    };
    EXPECT_GT(inkPast(false), 10);
    EXPECT_EQ(inkPast(true), inkPast(false));
}

TEST_F(ViewFixture, TheCaretOnALineOfLargeTypeIsAtMostThirtyTwoPixelsHigh) {
    // A 48-point heading makes its ordinary band line far taller than 32 pixels.
    doc::TextObject* heading = nullptr;
    for (doc::TextObject& t : sample.doc.textObjects)
        if (!heading) heading = &t;
    ASSERT_NE(heading, nullptr);
    heading->layout.hpoints = 480;
    const std::string text = heading->text;
    ASSERT_TRUE(view->openReport());
    DesignSession& s = view->session();
    int index = -1;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).run.kind == run::ObjectKind::Text && s.layout().object(i).run.text == text) index = i;
    ASSERT_GE(index, 0);
    s.makeCurrent(index);
    const int line = s.cursor().line;
    ASSERT_FALSE(s.fixedHeightLine(line));
    ASSERT_GT(s.layout().line(line).height, 40);
    QImage image(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    LayoutPainter(s, sample.doc, view->commands().options).paintCursor(p, true);
    p.end();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(s.cursor().x, y) == QColor(0, 0, 160).rgb()) {
            if (top < 0) top = y;
            bottom = y;
        }
    EXPECT_EQ(bottom - top + 1, 32);
    EXPECT_EQ(bottom, s.layout().lineBottom(line));
}

TEST_F(ViewFixture, CtrlWheelDoesNotZoomTheLayout) {
    const std::string before = sample.saved();
    const int f = firstField();
    const Rect was = view->session().layout().object(f).rect;
    // The design view shows the layout at its own pixels, as the rulers
    // count them: Ctrl+wheel leaves it so.
    for (int delta : {120, 120, -120}) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    }
    const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    EXPECT_EQ(view->toViewport(was.left, was.top), QPoint(was.left, was.top) - scroll);
    EXPECT_EQ(view->toLayout(QPoint(was.left, was.top) - scroll), QPoint(was.left, was.top));
    EXPECT_EQ(sample.saved(), before);
}

// A selection over two band lines, the lower on the last line: Move
// Fields' Down and a mouse drag past the last line move neither object, so
// the two keep their distance instead of landing on one line.
TEST_F(ViewFixture, ASelectionHeldAtTheLastLineMovesAsAWhole) {
    DesignSession& s = view->session();
    const int last = s.layout().lastLine();
    int lower = -1, upper = -1;
    for (int i = 0; i < s.layout().count(); ++i) {
        const DesignObject& o = s.layout().object(i);
        if (o.graphic()) continue;
        if (o.run.line == last && lower < 0) lower = i;
        if (o.run.line < last && (upper < 0 || o.run.line > s.layout().object(upper).run.line)) upper = i;
    }
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    const ObjectRef lowerRef = s.layout().object(lower).ref, upperRef = s.layout().object(upper).ref;
    const auto lineOf = [&](const ObjectRef& r) { return s.layout().object(s.layout().find(r)).run.line; };
    const int upperLine = lineOf(upperRef);
    const std::string before = sample.saved();
    const auto selectBoth = [&] {
        s.deselectAll();
        s.select(s.layout().find(lowerRef), true);
        s.select(s.layout().find(upperRef), true);
    };

    selectBoth();
    view->setFocus();
    ASSERT_TRUE(view->runCommand(kCmdMoveFields));
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(lineOf(lowerRef), last);
    EXPECT_EQ(lineOf(upperRef), upperLine);

    selectBoth();
    view->verticalScrollBar()->setValue(0);
    const Rect upperRect = s.layout().object(s.layout().find(upperRef)).rect;
    const QPoint from =
        view->toViewport((upperRect.left + upperRect.right) / 2, (upperRect.top + upperRect.bottom) / 2);
    const int below = s.layout().lineBottom(last) + 3 * s.layout().linePixels();
    drag(from, QPoint(from.x(), view->toViewport(0, below).y()));
    EXPECT_EQ(lineOf(lowerRef), last);
    EXPECT_EQ(lineOf(upperRef), upperLine);
    EXPECT_EQ(sample.saved(), before);
}

// A selected field's width handles: a press on any pixel drawn for either
// handle sizes the field, and none starts a rubber band that would lose
// the selection.
TEST_F(ViewFixture, EveryPixelOfAWidthHandleSizesTheField) {
    DesignSession& s = view->session();
    int f = -1;
    for (int i = 0; i < s.layout().count() && f < 0; ++i) {
        const DesignObject& o = s.layout().object(i);
        if (isSizableField(o) && o.rect.left >= 40 && o.rect.width() >= 30) f = i;
    }
    ASSERT_GE(f, 0);
    const ObjectRef ref = s.layout().object(f).ref;
    const Rect was = s.layout().object(f).rect;
    const auto picture = [&](bool selected) {
        s.deselectAll();
        if (selected) s.select(s.layout().find(ref), true);
        QImage image(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
        QPainter p(&image);
        LayoutPainter(s, sample.doc, view->commands().options).paint(p, image.rect());
        return image;
    };
    const QImage marked = picture(true);
    std::vector<QPoint> pixels;
    const int middle = was.top + was.height() / 2;
    // The handles: a square of 6 by 6 pixels at the middle of each edge,
    // drawn only while the field is selected.
    for (const int x0 : {was.left - 3, was.right - 2})
        for (int y = middle - 3; y < middle + 3; ++y)
            for (int x = x0; x < x0 + 6; ++x) {
                EXPECT_LT(qGray(marked.pixel(x, y)), 128) << x << ", " << y;
                pixels.emplace_back(x, y);
            }
    view->verticalScrollBar()->setValue(std::max(0, was.top - 40));
    for (const QPoint& at : pixels) {
        SCOPED_TRACE("pixel " + std::to_string(at.x()) + ", " + std::to_string(at.y()));
        s.deselectAll();
        s.select(s.layout().find(ref), true);
        // Outward by three columns.
        const int away = (at.x() < was.left + was.width() / 2 ? -3 : 3) * s.layout().columnWidth();
        const QPoint from = view->toViewport(at.x(), at.y());
        drag(from, from + QPoint(away, 0));
        const int i = s.layout().find(ref);
        ASSERT_GE(i, 0);
        EXPECT_TRUE(s.isSelected(i));
        EXPECT_GT(s.layout().object(i).rect.width(), was.width());
        ASSERT_TRUE(s.undo());
        ASSERT_EQ(s.layout().object(s.layout().find(ref)).rect, was);
    }
}

// Narrowing a text field by its right handle narrows the field itself:
// it shows as many characters as the box holds, and a save keeps them.
TEST_F(ViewFixture, AWidthHandleSizesTheFieldItselfAndASaveKeepsIt) {
    DesignSession& s = view->session();
    CKzComposite& model = sample.model;
    const int column = s.layout().columnWidth();
    int f = -1;
    for (int i = 0; i < s.layout().count() && f < 0; ++i) {
        const DesignObject& o = s.layout().object(i);
        const FieldEntry* e = model.GetFieldEntry(o.run.field);
        if (isSizableField(o) && e && !(e->fieldFlags & kFfNumeric) && e->displayWidth >= 6) f = i;
    }
    ASSERT_GE(f, 0);
    const ObjectRef ref = s.layout().object(f).ref;
    const Rect was = s.layout().object(f).rect;
    const std::string name = model.GetFieldEntry(s.layout().object(f).run.field)->name;
    const int chars = model.GetFieldEntry(s.layout().object(f).run.field)->displayWidth;
    s.deselectAll();
    s.select(f, true);
    view->verticalScrollBar()->setValue(std::max(0, was.top - 40));
    const QPoint from = view->toViewport(was.right + 1, was.top + (was.bottom - was.top) / 2);
    drag(from, from - QPoint(3 * column, 0));
    const Rect now = s.layout().object(s.layout().find(ref)).rect;
    ASSERT_LT(now.width(), was.width());
    const int narrowed = now.width() / column;
    EXPECT_LT(narrowed, chars);
    EXPECT_EQ(model.FindFieldByName(name)->displayWidth, narrowed);

    sample.saved();
    sample.reopen();
    ASSERT_NE(model.FindFieldByName(name), nullptr);
    EXPECT_EQ(model.FindFieldByName(name)->displayWidth, narrowed);
}

TEST_F(ViewFixture, ADragPastTheEdgeScrollsTheViewAndTheGestureFollows) {
    view->resize(400, 120);
    QWidget* vp = view->viewport();
    const QPoint from(vp->width() - 20, 5);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, from);  // Ctrl: a rubber band wherever it starts
    QTest::mouseMove(vp, QPoint(vp->width() - 20, vp->height() + 30));
    ASSERT_EQ(view->tracker().mode(), MouseTracker::Mode::RubberBand);
    const int bottom = view->tracker().rubberBand().bottom;
    view->autoScrollStep();
    view->autoScrollStep();
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_GT(view->tracker().rubberBand().bottom, bottom);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(vp->width() - 20, vp->height() + 30));
    EXPECT_EQ(view->tracker().mode(), MouseTracker::Mode::Idle);
}

TEST_F(ViewFixture, LayoutKeysReachTheirCommands) {
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->session().cursor().line, std::min(10, view->session().cursorLimit()));
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(view->session().cursor().line, 0);
    // Alt+Insert at the first field moves it a column right.
    const int f = firstField();
    const DesignObject o = view->session().layout().object(f);
    view->session().setCursor(o.run.line, o.rect.left);
    QTest::keyClick(view.get(), Qt::Key_Insert, Qt::AltModifier);
    EXPECT_EQ(view->session().layout().object(view->session().layout().find(o.ref)).rect.left,
              o.rect.left + view->session().layout().columnWidth());
}

TEST_F(ViewFixture, ShiftF3TypesTheClipboardsFirstLineUpToTheEditorsLength) {
    DesignSession& s = view->session();
    view->setFocus();
    const std::size_t texts = sample.doc.textObjects.size();
    s.setCursor(s.layout().lastLine(), 20 * s.layout().columnWidth());
    // Only as much as the editor holds.
    QGuiApplication::clipboard()->setText(QString(300, QChar('w')));
    QTest::keyClick(view.get(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_EQ(view->typing().editor()->text().size(), 254);
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
    EXPECT_EQ(sample.doc.textObjects.size(), texts);
    // The first line, stored as typed.
    QGuiApplication::clipboard()->setText(QStringLiteral("Net\nsecond line"));
    QTest::keyClick(view.get(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_EQ(sample.doc.textObjects.size(), texts + 1);
    EXPECT_EQ(sample.doc.textObjects.back().text, "Net");
}

// A key typed less than an inch from the window's right edge scrolls the
// layout so that the new text starts at the left, with room to type.
TEST_F(ViewFixture, TypingNearTheRightEdgeScrollsAhead) {
    DesignSession& s = view->session();
    // A window narrower than the report: its last inch lies inside the
    // report, where a key starts a text.
    view->resize(s.reportWidth() / 2, view->height());
    view->setFocus();
    view->horizontalScrollBar()->setValue(0);
    const int w = s.layout().columnWidth();
    const int column = (view->viewport()->width() - 40) / w;  // within the last inch
    s.setCursor(s.layout().lastLine(), column * w);
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    QTest::keyClick(view.get(), Qt::Key_Q);
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    EXPECT_GE(view->viewport()->width() - view->typing().editor()->x(), view->viewport()->logicalDpiX() - 8);
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
}

// Left at the left edge of a scrolled view scrolls it by the step and the
// cursor keeps its column; the next Left moves the cursor. Ctrl+Left there
// scrolls as far as the view can and moves the cursor by the rest.
TEST_F(ViewFixture, LeftAtTheEdgeOfAScrolledViewScrollsFirst) {
    DesignSession& s = view->session();
    view->resize(s.reportWidth() / 2, view->height());
    view->setFocus();
    const int w = s.layout().columnWidth();
    QScrollBar* h = view->horizontalScrollBar();
    h->setValue(10 * w);
    s.setCursor(0, 10 * w);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(h->value(), 9 * w);
    EXPECT_EQ(s.cursor().x, 10 * w);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(h->value(), 9 * w);
    EXPECT_EQ(s.cursor().x, 9 * w);
    h->setValue(2 * w);
    s.setCursor(0, 4 * w);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(s.cursor().x, 2 * w);
}

// A key typed on a band line that reaches below the window brings the
// line, and the editor with it, into sight.
TEST_F(ViewFixture, TypingOnALineBelowTheWindowScrollsDown) {
    DesignSession& s = view->session();
    view->resize(900, 160);
    QApplication::processEvents();
    QScrollBar* v = view->verticalScrollBar();
    v->setValue(0);
    const int height = view->viewport()->height();
    int line = -1;
    for (int l = 0; l <= s.layout().lastLine() && line < 0; ++l)
        if (s.layout().lineTop(l) < height && s.layout().lineBottom(l) >= height) line = l;
    ASSERT_GE(line, 0);
    s.setCursor(line, s.layout().columnWidth());
    view->setFocus();
    ASSERT_EQ(v->value(), 0);
    QTest::keyClick(view.get(), Qt::Key_Q);
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_GT(v->value(), 0);
    const QWidget* editor = view->typing().editor();
    EXPECT_LE(editor->y() + editor->height(), height + 2);
    EXPECT_GE(editor->y(), 0);
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
}

}  // namespace
}  // namespace kz::design
