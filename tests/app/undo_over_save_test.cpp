// A save is no edit: a field moved with the mouse, Ctrl+S, and Edit > Undo
// still takes the move back, with the report marked changed and the
// selection and edit cursor as they were before the save. Opening or
// starting another report still ends what Undo holds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>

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

TEST(UndoOverSave, AMoveSavedWithCtrlSIsUndoneAndTheSelectionKept) {
    test::DesignerOnTable designer;
    ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));  // Instant Report
    CMainFrame* frame = designer.frame;
    CKzDoc* doc = designer.doc;
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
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
    designer.hook.answerMessage(kIdNo);  // the move is not saved
    designer.hook.answerFile(report.string());
    frame->commandAction(cmd::kOpen)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(s.undoKind(), design::UndoKind::None);
    EXPECT_EQ(s.selectedCount(), 0);
    frame->UpdateCommandStates();
    EXPECT_FALSE(undo->isEnabled());
}

}  // namespace
}  // namespace kz
