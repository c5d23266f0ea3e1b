// The frame's format bar and status panes over the real design view: with
// a report open and an object selected, the bars show its face, size,
// style, alignment, place and size, and their changes reach the report
// that is saved.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "app/format_bar.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/design_commands.h"
#include "app/frame_commands.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/orders_designer_test.h"
#include "tests/document/saved_instant_report.h"

namespace {

using kz::design::DesignView;

class DesignViewFormat : public kz::test::OrdersDesignerTest {
protected:
    void SetUp() override {
        OrdersDesignerTest::SetUp();
        if (HasFatalFailure()) return;
        open();
    }
    // Selects the first field of the record line (as Tab steps to it).
    int selectFirstField() {
        const auto& objects = view->session().layout().objects();
        for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
            if (objects[static_cast<std::size_t>(i)].run.kind != kz::run::ObjectKind::Field) continue;
            while (view->session().current() != i) view->runCommand(kz::design::kKeyTab);
            return i;
        }
        return -1;
    }
    const kz::design::DesignObject& object(int i) const { return view->session().layout().object(i); }
    void trigger(int id) {
        QAction* a = frame->commandAction(id);
        ASSERT_TRUE(a && a->isEnabled()) << "command " << id;
        a->trigger();
    }
};

TEST_F(DesignViewFormat, BarsShowTheSelectedObject) {
    // Nothing selected: the format buttons and boxes cannot act.
    EXPECT_FALSE(frame->commandAction(20202)->isEnabled());
    EXPECT_FALSE(frame->formatBar()->typefaceBox()->isEnabled());

    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    kz::FormatBar* bar = frame->formatBar();
    // The typeface box lists the report font table; the field shows its face.
    EXPECT_GT(bar->typefaceBox()->count(), 0);
    EXPECT_TRUE(bar->typefaceBox()->isEnabled());
    EXPECT_FALSE(bar->typefaceBox()->currentText().isEmpty());
    EXPECT_EQ(bar->sizeBox()->currentText().trimmed().toDouble() * 10, object(i).run.pointSize);
    EXPECT_TRUE(frame->commandAction(20202)->isEnabled());
    EXPECT_FALSE(frame->commandAction(20202)->isChecked());
    // The status panes: the field's place on its line, and the prompt the
    // view names it by (its size no longer stands in for it).
    const auto& rect = object(i).rect;
    doc->measuringSystem = 1;
    frame->SelectionChanged();
    const int dpi = view->session().layout().metrics().pixelsPerInchX;
    char place[64], size[64];
    std::snprintf(place, sizeof place, "Line: %3d   Inch: %.2f", view->session().layout().lineAtY(rect.top) + 1,
                  static_cast<double>(rect.left) / dpi);
    std::snprintf(size, sizeof size, "%.2fW x ", rect.width() * 100 / dpi / 100.0);
    EXPECT_EQ(frame->statusPaneText(1).toStdString(), place);
    EXPECT_NE(frame->statusPaneText(0).toStdString().rfind(size, 0), 0u) << frame->statusPaneText(0).toStdString();
    const kz::PromptObject current = view->currentObject();
    EXPECT_EQ(current.kind, kz::PromptObject::Kind::Field);
    EXPECT_EQ(current.index, object(i).ref.index);
    EXPECT_FALSE(frame->statusPaneText(0).isEmpty());
}

TEST_F(DesignViewFormat, BarChangesReachTheSavedReport) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    const kz::design::ObjectRef ref = object(i).ref;
    kz::FormatBar* bar = frame->formatBar();
    const int other = bar->typefaceBox()->currentIndex() == 0 ? 1 : 0;
    ASSERT_LT(other, bar->typefaceBox()->count());
    const std::string face = bar->typefaceBox()->itemText(other).toStdString();
    const std::vector<int> fixed = view->selectionFormat().fixedSizes(face);
    bar->typefaceBox()->activated(other);
    trigger(20202);  // bold
    trigger(20207);  // right
    ASSERT_TRUE(bar->ApplySizeText(fixed.empty() ? "14" : QString::number(fixed.back())));
    const int tenths = fixed.empty() ? 140 : fixed.back() * 10;
    EXPECT_TRUE(frame->commandAction(20202)->isChecked());
    EXPECT_TRUE(frame->commandAction(20207)->isChecked());
    EXPECT_FALSE(frame->commandAction(20205)->isChecked());
    EXPECT_EQ(bar->typefaceBox()->currentText().toStdString(), face);
    // Trimming goes off, then on again.
    const bool trimmed = frame->commandAction(20209)->isChecked();
    trigger(20209);
    EXPECT_NE(frame->commandAction(20209)->isChecked(), trimmed);
    trigger(20209);
    EXPECT_EQ(frame->commandAction(20209)->isChecked(), trimmed);
    EXPECT_TRUE(doc->modified);

    // Saved and opened again: the field keeps its face, size, style and alignment.
    ASSERT_EQ(doc->SaveReportFile(report), kz::Outcome::Done);
    ASSERT_NO_FATAL_FAILURE(open());
    const int j = view->session().layout().find(ref);
    ASSERT_GE(j, 0);
    const auto& run = object(j).run;
    EXPECT_EQ(doc->content.fontFaces.at(static_cast<std::size_t>(run.font)), face);
    EXPECT_EQ(run.pointSize, tenths);
    EXPECT_EQ(run.style & 1u, 1u);
    EXPECT_EQ(run.alignment, kz::run::Alignment::Right);
}

// A selection of bold and plain objects: the Bold button is drawn neither
// on nor off, and pressing it makes every one bold.
TEST_F(DesignViewFormat, MixedStylesShowTheThirdState) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    trigger(20202);  // the first field bold
    trigger(30180);  // Select All: bold and plain together
    QAction* bold = frame->commandAction(20202);
    auto* button = frame->formatBar()->widgetForAction(bold);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(bold->isChecked());
    EXPECT_EQ(button->property("checkState").toInt(), 2);
    trigger(20202);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(button->property("checkState").toInt(), 1);
}

TEST_F(DesignViewFormat, EditTextsAndPromptsFollowTheView) {
    ASSERT_GE(selectFirstField(), 0);
    EXPECT_EQ(frame->commandAction(30100)->text(), "&Undo");
    trigger(30140);  // Clear
    EXPECT_EQ(frame->commandAction(30100)->text(), "&Undo Last Clear");
    // Insert > Box asks for the outline on the status line.
    trigger(30450);
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Draw box.  Release button when done.");
}

// The frame's refreshes between commands run while a size is typed: the
// box keeps the text, and Enter applies it.
TEST_F(DesignViewFormat, TheSizeBoxKeepsWhatIsTyped) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    const kz::design::ObjectRef ref = object(i).ref;
    kz::FormatBar* bar = frame->formatBar();
    const std::string face = bar->typefaceBox()->currentText().toStdString();
    const std::vector<int> fixed = view->selectionFormat().fixedSizes(face);
    // A size the box does not list yet (or the face's last fixed size).
    const int points = fixed.empty() ? 13 : fixed.back();
    ASSERT_NE(object(i).run.pointSize, points * 10);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QLineEdit* edit = bar->sizeBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(points));
    frame->UpdateCommandStates();  // the idle refresh
    EXPECT_EQ(edit->text(), QString::number(points));
    QTest::keyClick(edit, Qt::Key_Return);
    const int j = view->session().layout().find(ref);
    ASSERT_GE(j, 0);
    EXPECT_EQ(object(j).run.pointSize, points * 10);
}

// The prompt describes what is current: a click on no object clears it,
// and a report opened again does not keep the library dialog's line.
TEST_F(DesignViewFormat, ThePromptFollowsWhatIsCurrent) {
    ASSERT_GE(selectFirstField(), 0);
    frame->SelectionChanged();
    EXPECT_FALSE(frame->statusPaneText(0).isEmpty());
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // The right end of the first line's visible part holds nothing.
    const auto& layout = view->session().layout();
    const int x = view->toLayout(QPoint(view->viewport()->width() - 5, 0)).x();
    const int y = (layout.lineTop(0) + layout.lineBottom(0)) / 2;
    for (const auto& o : layout.objects())
        ASSERT_FALSE(x >= o.rect.left && x <= o.rect.right && y >= o.rect.top && y <= o.rect.bottom);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->toViewport(x, y));
    EXPECT_EQ(view->currentObject().kind, kz::PromptObject::Kind::None);
    EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << frame->statusPaneText(0).toStdString();

    frame->SetStatusText("Library: lib2.qv5");
    hook.answerFile(report.string());
    frame->commandAction(kz::cmd::kOpen)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_FALSE(frame->statusPaneText(0).contains("Library")) << frame->statusPaneText(0).toStdString();
}

// The position pane writes the column with the report's decimal
// character, as the report's numbers print.
TEST_F(DesignViewFormat, ThePositionPaneWritesTheReportsDecimalCharacter) {
    ASSERT_GE(selectFirstField(), 0);
    doc->Content().formats.decimal = ',';
    const std::string position = view->positionText().toStdString();
    const auto label = position.find("Inch: ");
    ASSERT_NE(label, std::string::npos) << position;
    EXPECT_EQ(position.find('.'), std::string::npos) << position;
    EXPECT_EQ(position[label + 7], ',') << position;
}

// A cursor key moves the edit cursor off the object Tab went to: the
// object is no longer current and the position pane reads the cursor. With
// snap to grid on, Left and Right step by columns (a cursor off the grid
// first goes to its column boundary), Alt+Left and Alt+Right by pixels.
// Format > Properties is offered only for a selection one sheet edits:
// fields of one kind of value, not a number and a text field together.
TEST_F(DesignViewFormat, PropertiesIsOfferedForASelectionOneSheetEdits) {
    auto& s = view->session();
    auto fieldNamed = [&](const char* name) {
        const auto* model = doc->RecordModel();
        for (int i = 0; i < s.layout().count(); ++i) {
            const auto& o = object(i);
            if (o.run.kind == kz::run::ObjectKind::Field && model->GetFieldEntry(o.ref.index)->name == name) return i;
        }
        return -1;
    };
    const int qty = fieldNamed("QTY"), amount = fieldNamed("AMOUNT"), customer = fieldNamed("CUSTOMER");
    ASSERT_GE(qty, 0);
    ASSERT_GE(amount, 0);
    ASSERT_GE(customer, 0);
    struct Case {
        std::vector<int> selected;
        bool offered;
    } cases[] = {{{qty}, true}, {{qty, amount}, true}, {{qty, customer}, false}, {{customer}, true}};
    for (const Case& c : cases) {
        s.deselectAll();
        for (int i : c.selected) s.select(i, true);
        frame->UpdateCommandStates();
        EXPECT_EQ(frame->commandAction(30504)->isEnabled(), c.offered) << c.selected.size() << " " << c.selected[0];
    }
}

// A click on a field already selected makes it the cursor's object again;
// it stays selected when a cursor key takes the cursor off it, but the
// prompt no longer describes it: with no current object the pane is empty
// (no size of the selection is left there), and stays so once Esc
// deselects.
TEST_F(DesignViewFormat, ThePromptLeavesAnObjectTheCursorKeysLeave) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const kz::design::Rect r = object(i).rect;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Down, {}}};
    for (const auto& k : keys) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->toViewport((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_EQ(view->session().current(), i);
        frame->UpdateCommandStates();
        ASSERT_FALSE(frame->statusPaneText(0).isEmpty());
        QTest::keyClick(view, k.key, k.modifiers);
        frame->UpdateCommandStates();
        EXPECT_TRUE(view->session().isSelected(i));
        EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << k.key << " " << frame->statusPaneText(0).toStdString();
    }
    QTest::keyClick(view, Qt::Key_Escape);
    frame->UpdateCommandStates();
    EXPECT_FALSE(view->session().isSelected(i));
    EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << frame->statusPaneText(0).toStdString();
}

// Esc out of Insert > Line, Box, Chart or Picture takes the outline's
// prompt away and leaves the pane empty: the object the cursor stands on
// stays current but is not described again until the cursor moves.
TEST_F(DesignViewFormat, EscOutOfAnOutlineLeavesThePromptEmpty) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    for (int id : {kz::design::kCmdInsertLine, kz::design::kCmdInsertBox, kz::design::kCmdInsertChart,
                   kz::design::kCmdInsertPicture}) {
        frame->UpdatePrompt();
        ASSERT_FALSE(frame->statusPaneText(0).isEmpty());
        trigger(id);
        ASSERT_FALSE(frame->statusPaneText(0).isEmpty());
        QTest::keyClick(view, Qt::Key_Escape);
        frame->UpdateCommandStates();
        EXPECT_EQ(view->session().current(), i) << id;
        EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << id << " " << frame->statusPaneText(0).toStdString();
    }
}

// A new chart's sheet cancelled takes the chart back with the object the
// cursor stood on: nothing is current and the prompt is empty.
TEST_F(DesignViewFormat, ACancelledNewChartLeavesNothingCurrent) {
    const int i = selectFirstField();
    ASSERT_GE(i, 0);
    frame->UpdatePrompt();
    ASSERT_FALSE(frame->statusPaneText(0).isEmpty());
    const std::size_t charts = doc->charts.size();
    const QPoint from = view->toViewport(object(i).rect.left, object(i).rect.bottom + 4);
    const QPoint to = from + QPoint(200, 120);
    trigger(kz::design::kCmdInsertChart);
    bool sheet = false;
    kz::test::whenUp([&sheet](QDialog* d) {
        sheet = true;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(doc->charts.size(), charts);
    EXPECT_EQ(view->session().current(), -1);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << frame->statusPaneText(0).toStdString();
}

TEST_F(DesignViewFormat, CursorKeysLeaveTheObjectAndThePaneReadsTheCursor) {
    ASSERT_GE(selectFirstField(), 0);
    auto& s = view->session();
    s.snapToGrid = true;
    const int w = s.layout().columnWidth();
    const auto paneInches = [&] {
        const QString text = view->positionText();
        return text.mid(text.indexOf("Inch:") + 5).trimmed().toDouble();
    };
    const auto cursorInches = [&] { return static_cast<double>(s.cursor().x) / s.layout().metrics().pixelsPerInchX; };
    const int start = s.cursor().x;
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(s.current(), -1);
    EXPECT_EQ(s.cursor().x, (start / w + 1) * w);
    EXPECT_NEAR(paneInches(), cursorInches(), 0.006);
    const int column = s.cursor().x;
    QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(s.cursor().x, column + 1);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(s.cursor().x, column + w);
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(s.cursor().x, column);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(s.cursor().x, column - w);
    // Ctrl+End: the line after the last in use, read by the pane too.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(s.cursor().line, view->session().document().lastBandLine + 1);
    EXPECT_TRUE(view->positionText().contains(QString("%1").arg(s.cursor().line + 1)));
    EXPECT_NEAR(paneInches(), 0.0, 1e-9);
}

// A key in the last column before the report's right edge starts no text
// (nothing of it could be kept there); one column further left it does.
TEST_F(DesignViewFormat, AKeyInTheLastColumnStartsNoText) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto& s = view->session();
    const int w = s.layout().columnWidth();
    const int line = s.layout().lastLine() + 1;
    const std::size_t texts = doc->textObjects.size();
    for (const int x : {s.reportWidth() - w, s.layout().width() - w}) {
        s.setCursor(line, x);
        ASSERT_EQ(s.cursor().x, x);
        QTest::keyClick(view, Qt::Key_X);
        EXPECT_FALSE(view->typing().isOpen()) << x;
    }
    s.setCursor(line, s.reportWidth() - 2 * w);
    QTest::keyClick(view, Qt::Key_X);
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    EXPECT_FALSE(view->typing().isOpen());
    EXPECT_EQ(doc->textObjects.size(), texts + 1);
}

// Move Fields (F7) asks for the cursor keys in the prompt, which stays
// while the keys move the field; Enter ends the move and the prompt
// describes the field again.
TEST_F(DesignViewFormat, TheMovePromptStaysUntilTheMoveEnds) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_GE(selectFirstField(), 0);
    frame->SelectionChanged();
    const QString described = frame->statusPaneText(0);
    ASSERT_FALSE(described.isEmpty());
    const std::string moving = "MOVE: Position fields with cursor keys. Press Enter when done";
    QTest::keyClick(view, Qt::Key_F7);
    ASSERT_TRUE(view->session().inKeyboardMove());
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), moving);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}) {
        QTest::keyClick(view, key);
        frame->UpdateCommandStates();
        EXPECT_EQ(frame->statusPaneText(0).toStdString(), moving) << key;
    }
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_FALSE(view->session().inKeyboardMove());
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), described.toStdString());
}

// The Insert Field palette describes the field chosen in its list. Left
// open, it takes nothing from the prompts of the commands that run beside
// it, and its description goes once the layout has nothing current; it
// comes back when the palette is activated.
TEST_F(DesignViewFormat, AnOpenPaletteLeavesThePromptToTheLayout) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    trigger(kz::design::kCmdInsertField);
    QDialog* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Insert Field") palette = qobject_cast<QDialog*>(w);
    ASSERT_NE(palette, nullptr);
    auto* list = palette->findChild<QListWidget*>("id400");
    ASSERT_NE(list, nullptr);
    int row = -1;
    for (int i = 0; i < list->count() && row < 0; ++i)
        if (list->item(i)->text().contains("QTY")) row = i;
    ASSERT_GE(row, 0);
    list->setCurrentRow(row);
    EXPECT_TRUE(frame->statusPaneText(0).startsWith("QTY:")) << frame->statusPaneText(0).toStdString();

    trigger(kz::design::kCmdInsertBox);
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Draw box.  Release button when done.");
    QTest::keyClick(view, Qt::Key_Escape);
    list->setCurrentRow(row == 1 ? 2 : 1);
    // A click on the layout where nothing is: no field of the palette's is
    // described any more.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const auto& layout = view->session().layout();
    const int x = view->toLayout(QPoint(view->viewport()->width() - 5, 0)).x();
    const int y = (layout.lineTop(0) + layout.lineBottom(0)) / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->toViewport(x, y));
    ASSERT_EQ(view->currentObject().kind, kz::PromptObject::Kind::None);
    EXPECT_TRUE(frame->statusPaneText(0).isEmpty()) << frame->statusPaneText(0).toStdString();
    // The palette activated again describes the field its list shows.
    // (The offscreen platform does not move the activation to a tool window
    // of an active frame: the event the window system sends is sent here.)
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(palette, &activate);
    EXPECT_FALSE(frame->statusPaneText(0).isEmpty());
    palette->hide();
}

// Band lines marked with the keys: the palette's activation ends the
// marking, as a keyboard move or a text typed in place.
TEST_F(DesignViewFormat, ThePalettesActivationEndsTheMarkingOfLines) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    trigger(kz::design::kCmdInsertField);
    QDialog* palette = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Insert Field") palette = qobject_cast<QDialog*>(w);
    ASSERT_NE(palette, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(view->commands().markingLines());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(palette, &activate);
    EXPECT_FALSE(view->commands().markingLines());
    EXPECT_NE(frame->statusPaneText(0).toStdString(), "Mark lines with cursor keys. Press Enter when done");
    palette->hide();
}

// Text typed on the layout and entered: the prompt describes the new text
// object, as it describes any current object.
TEST_F(DesignViewFormat, ATypedTextIsDescribedOnceEntered) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const auto& layout = view->session().layout();
    // Two columns right of what the first line holds, room left for the text.
    int x = 0;
    for (const auto& o : layout.objects())
        if (o.run.line == 0) x = std::max(x, o.rect.right + 2 * layout.columnWidth());
    ASSERT_LT(x + 10 * layout.columnWidth(), layout.width());
    const int y = (layout.lineTop(0) + layout.lineBottom(0)) / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->toViewport(x, y));
    QTest::keyClick(view, Qt::Key_F);  // the first key opens the editor
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), "ree");
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Edit text field. Press Enter when done, Esc to cancel");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_FALSE(view->typing().isOpen());
    EXPECT_EQ(view->currentObject().kind, kz::PromptObject::Kind::Text);
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Text: \"free\"");
}

}  // namespace

TEST_F(DesignViewFormat, TheFontBoxesWaitWhileATextIsEditedInPlace) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const auto& objects = view->session().layout().objects();
    const auto text = std::find_if(objects.begin(), objects.end(),
                                   [](const auto& o) { return o.run.kind == kz::run::ObjectKind::Text; });
    ASSERT_NE(text, objects.end());
    const QPoint at =
        view->toViewport((text->rect.left + text->rect.right) / 2, (text->rect.top + text->rect.bottom) / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    kz::FormatBar* bar = frame->formatBar();
    ASSERT_TRUE(bar->typefaceBox()->isEnabled());
    ASSERT_TRUE(bar->sizeBox()->isEnabled());
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_TRUE(view->typing().isOpen());
    EXPECT_FALSE(bar->typefaceBox()->isEnabled());
    EXPECT_FALSE(bar->sizeBox()->isEnabled());
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Edit text field. Press Enter when done, Esc to cancel");
    QTest::keyClick(view->typing().editor(), Qt::Key_Escape);
    ASSERT_FALSE(view->typing().isOpen());
    EXPECT_TRUE(bar->typefaceBox()->isEnabled());
    EXPECT_TRUE(bar->sizeBox()->isEnabled());
}
