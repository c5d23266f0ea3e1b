// Database > Sort Order in the running designer: the status bar describes
// the field of the slot whose list has the focus, follows a field chosen
// there, and is cleared when the dialog goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/status_prompt.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/designer_on_report.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::click;
using kz::test::control;
using kz::test::whenUp;

TEST(SortOrderPrompt, TheFocusedSlotsFieldIsOnTheStatusBarUntilTheDialogCloses) {
    kz::test::DesignerOnSampleReport designer;
    ASSERT_NO_FATAL_FAILURE(designer.open());
    kz::CMainFrame* frame = designer.frame;
    kz::CKzDoc& doc = *designer.doc;
    kz::CKzComposite& model = *designer.model;
    const int customer = model.GetFieldIndex(model.FindFieldByName("CUSTOMER"));
    const int qty = model.GetFieldIndex(model.FindFieldByName("QTY"));
    ASSERT_GE(customer, 0);
    ASSERT_GE(qty, 0);
    const auto promptOf = [&](int field) {
        kz::PromptOptions options;
        options.viewHasFocus = false;
        return QString::fromStdString(objectPrompt(doc, model, {kz::PromptObject::Kind::Field, field}, options));
    };
    ASSERT_FALSE(promptOf(customer).isEmpty());

    ASSERT_GE(doc.sortFields[0], 0);  // the sample sorts: slot 0 names a field

    QString opened, chosen, empty, other, boxed;
    whenUp("DSort", [&](QDialog* d) {
        // The window manager's part: the dialog is the active window.
        QApplication::setActiveWindow(d);
        opened = frame->statusPaneText(0);  // slot 0 has the focus
        auto* third = control<QComboBox>(d, 202);
        third->setFocus();
        empty = frame->statusPaneText(0);  // an empty slot has nothing to say
        third->setCurrentIndex(third->findData(customer));
        chosen = frame->statusPaneText(0);
        auto* fourth = control<QComboBox>(d, 203);
        fourth->setCurrentIndex(fourth->findData(qty));  // not focused: not described
        EXPECT_EQ(frame->statusPaneText(0), chosen);
        fourth->setFocus();
        other = frame->statusPaneText(0);
        click(d, 210);  // the third slot's Ascending box: its list takes the focus
        EXPECT_EQ(d->focusWidget(), third);
        boxed = frame->statusPaneText(0);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    frame->commandAction(30620)->trigger();
    EXPECT_EQ(opened, promptOf(doc.sortFields[0]));
    EXPECT_EQ(empty, "");
    EXPECT_EQ(chosen, promptOf(customer));
    EXPECT_EQ(other, promptOf(qty));
    EXPECT_EQ(boxed, promptOf(customer));
    EXPECT_EQ(frame->statusPaneText(0), "");
}

}  // namespace
