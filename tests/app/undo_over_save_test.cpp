// A save is no edit: a field moved with the mouse, Ctrl+S, and Edit > Undo
// still takes the move back, with the report marked changed and the
// selection and edit cursor as they were before the save. A New, Open or
// Close cancelled keeps them too; opening, starting or closing another
// report ends what Undo holds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QAbstractButton>
#include <QDialog>
#include <filesystem>
#include <functional>

#include "app/frame_commands.h"
#include "app/main_frame.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/app/designer_on_table.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// The designer on a table with its instant report open.
class UndoOverSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
        ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));  // Instant Report
        frame = designer.frame;
        doc = designer.doc;
        view = frame->DesignView();
        ASSERT_NE(view, nullptr);
    }

    test::DesignerOnTable designer;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
    design::DesignView* view = nullptr;
};

TEST_F(UndoOverSave, AMoveSavedWithCtrlSIsUndoneAndTheSelectionKept) {
    design::DesignSession& s = view->session();
    // Saved once under a name, so that Ctrl+S asks nothing.
    const fs::path report = designer.folder.root / "moved.kzd";
    designer.hook.answerFile(report.string());
    frame->commandAction(cmd::kSaveAs)->trigger();
    ASSERT_TRUE(fs::exists(report));
    ASSERT_FALSE(doc->modified);

    const CKzComposite* model = doc->RecordModel();
    const design::ObjectRef customer{design::Source::Field, model->GetFieldIndex(model->FindFieldByName("CUSTOMER"))};
    const auto rectOf = [&] {
        const int i = s.layout().find(customer);
        EXPECT_GE(i, 0);
        return i >= 0 ? s.layout().object(i).rect : design::Rect{};
    };
    const design::Rect before = rectOf();
    QWidget* vp = view->viewport();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    view->setFocus();

    // Clicked, then dragged two inches right with the mouse.
    const QPoint grab = view->toViewport(before.left + 3, (before.top + before.bottom) / 2);
    QTest::mouseClick(vp, Qt::LeftButton, {}, grab);
    ASSERT_EQ(s.selectedCount(), 1);
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, grab + QPoint(96, 0));
    QTest::mouseMove(vp, grab + QPoint(192, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grab + QPoint(192, 0));
    const design::Rect moved = rectOf();
    ASSERT_GT(moved.left, before.left + 150);
    ASSERT_EQ(s.undoKind(), design::UndoKind::Move);
    ASSERT_TRUE(doc->modified);
    const int selected = s.selectedCount();
    const int current = s.current();
    const design::EditCursor cursor = s.cursor();

    // Ctrl+S saves; the move stays undoable and nothing else changes.
    const auto savedAt = fs::last_write_time(report);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->modified);
    EXPECT_NE(fs::last_write_time(report), savedAt);
    frame->UpdateCommandStates();
    QAction* undo = frame->commandAction(design::kCmdUndo);
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().section('\t', 0, 0), "&Undo Last Move");
    EXPECT_EQ(s.selectedCount(), selected);
    EXPECT_TRUE(s.isSelected(s.layout().find(customer)));
    EXPECT_EQ(s.current(), current);
    EXPECT_EQ(s.cursor().line, cursor.line);
    EXPECT_EQ(s.cursor().x, cursor.x);

    // Ctrl+Z: back where it was, the report changed since its save.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rectOf().left, before.left);
    EXPECT_EQ(rectOf().top, before.top);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(s.isSelected(s.layout().find(customer)));
    EXPECT_EQ(s.selectedCount(), selected);
    frame->UpdateCommandStates();
    EXPECT_FALSE(undo->isEnabled());

    // Moved again, then the report opened anew: Undo has nothing left.
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, grab + QPoint(192, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grab + QPoint(192, 0));
    ASSERT_EQ(s.undoKind(), design::UndoKind::Move);
    designer.hook.answerFile(report.string());
    designer.hook.answerMessage(kIdNo);  // the move is not saved
    frame->commandAction(cmd::kOpen)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(s.undoKind(), design::UndoKind::None);
    EXPECT_EQ(s.selectedCount(), 0);
    frame->UpdateCommandStates();
    EXPECT_FALSE(undo->isEnabled());
}

// File > New, Open and Close each cancelled where the user can: the same
// report stays, with its move to undo and its selection.
TEST_F(UndoOverSave, ACancelledNewOpenOrCloseKeepsUndoAndTheSelection) {
    design::DesignSession& s = view->session();
    const CKzComposite* model = doc->RecordModel();
    const design::ObjectRef customer{design::Source::Field, model->GetFieldIndex(model->FindFieldByName("CUSTOMER"))};
    const int at = s.layout().find(customer);
    ASSERT_GE(at, 0);
    const design::Rect before = s.layout().object(at).rect;
    QWidget* vp = view->viewport();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    view->setFocus();
    const QPoint grab = view->toViewport(before.left + 3, (before.top + before.bottom) / 2);
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, grab + QPoint(96, 0));
    QTest::mouseMove(vp, grab + QPoint(192, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grab + QPoint(192, 0));
    ASSERT_EQ(s.undoKind(), design::UndoKind::Move);
    ASSERT_EQ(s.selectedCount(), 1);
    QAction* undo = frame->commandAction(design::kCmdUndo);

    struct Case {
        const char* what;
        int command;
        std::function<void(ui::TestHook&)> answers;
    };
    const Case cases[] = {
        {"Close, Cancel at the question", cmd::kClose, [](ui::TestHook& h) { h.answerMessage(kIdCancel); }},
        {"Open, its file dialog cancelled", cmd::kOpen, [](ui::TestHook& h) { h.answerFile(std::nullopt); }},
        {"Open, a report chosen, Cancel at the question", cmd::kOpen,
         [&](ui::TestHook& h) {
             h.answerFile(designer.table.string());
             h.answerMessage(kIdCancel);
         }},
        {"New, an instant report, Cancel at the question", cmd::kNew,
         [](ui::TestHook& h) {
             h.answerDialog([](DialogHost& host) {
                 QDialog* d = static_cast<ui::QtDialogHost&>(host).dialog();
                 QTest::mouseClick(d->findChild<QAbstractButton*>("id201"), Qt::LeftButton);
                 return 0;
             });
             h.answerMessage(kIdCancel);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.answers(designer.hook);
        frame->commandAction(c.command)->trigger();
        ASSERT_TRUE(doc->reportOpen);
        EXPECT_TRUE(doc->modified);
        EXPECT_EQ(s.undoKind(), design::UndoKind::Move);
        EXPECT_EQ(s.selectedCount(), 1);
        EXPECT_TRUE(s.isSelected(s.layout().find(customer)));
        frame->UpdateCommandStates();
        EXPECT_TRUE(undo->isEnabled());
    }

    // Undone after all of them; then closed without saving: nothing to undo.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.layout().object(s.layout().find(customer)).rect.left, before.left);
    QTest::mousePress(vp, Qt::LeftButton, {}, grab);
    QTest::mouseMove(vp, grab + QPoint(192, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grab + QPoint(192, 0));
    ASSERT_EQ(s.undoKind(), design::UndoKind::Move);
    designer.hook.answerMessage(kIdNo);
    frame->commandAction(cmd::kClose)->trigger();
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_EQ(s.undoKind(), design::UndoKind::None);
    frame->UpdateCommandStates();
    EXPECT_FALSE(undo->isEnabled());
}

}  // namespace
}  // namespace kz
