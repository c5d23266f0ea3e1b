// The "Printing" dialog offscreen: its texts by control id, the counts that
// reach it as queued updates, Cancel that the run sees at its next test,
// and the viewer's form without Cancel (RI_NOESC), whose Escape and Close
// do nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/current_page_dialog.h"
#include "app/printing_dialog.h"
#include "app/run_status_window.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz {
namespace {

std::string item(QDialog* d, int id) {
    auto* l = qobject_cast<QLabel*>(ui::dialogItem(d, id));
    return l ? ui::fromQt(l->text()) : "<none>";
}

viewer::PrintingTexts printerTexts(bool canCancel, const std::string& title = {}) {
    viewer::PrintingRequest r;
    r.reportName = "orders";
    r.printerName = "Office";
    r.portName = "ipp://office";
    r.canCancel = canCancel;
    r.windowTitle = title;
    return viewer::printingTexts(r);
}

TEST(PrintingDialog, ShowsTheJobAndItsCounts) {
    PrintingDialog printing;
    ASSERT_TRUE(printing.open(printerTexts(true)));
    QDialog* d = printing.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(ui::fromQt(d->windowTitle()), "Printing");
    EXPECT_EQ(item(d, 206), "Printing");
    EXPECT_EQ(item(d, 200), "\"orders\"");
    EXPECT_EQ(item(d, 201), "Office on ipp://office");
    EXPECT_EQ(item(d, 204), "Records Processed:");
    EXPECT_EQ(item(d, 205), "Current Page:");
    // Counts are queued: they show once the run lets events through.
    printing.pageNumber(7);
    printing.recordsProcessed(120);
    printing.copyNumber(2);
    EXPECT_EQ(item(d, 203), "");
    EXPECT_FALSE(printing.cancelled());
    EXPECT_EQ(item(d, 203), "7");
    EXPECT_EQ(item(d, 202), "120");
    EXPECT_EQ(item(d, 206), "Now Printing Copy 2 of");
    // Cancel is seen at the next test; the dialog goes with close().
    auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(d, 2));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    cancel->click();
    EXPECT_TRUE(printing.cancelled());
    printing.close();
    EXPECT_EQ(printing.dialog(), nullptr);
}

TEST(PrintingDialog, WithoutCancelUnderTheRunsTitle) {
    PrintingDialog printing;
    ASSERT_TRUE(printing.open(printerTexts(false, "Nightly run")));
    QDialog* d = printing.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ui::fromQt(d->windowTitle()), "Nightly run");
    EXPECT_FALSE(ui::dialogItem(d, 2)->isVisible());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    // Without customised flags the window manager draws its close box all the same.
    EXPECT_TRUE(d->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(d->windowFlags() & Qt::WindowSystemMenuHint);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &escape);
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(printing.cancelled());
    printing.close();
}

// The run status dialog: opened by the first update, ids to texts (0 leaves
// a line, a negative id blanks it, no value leaves the value), Cancel turns
// into a cancelled run, and updates after it change nothing.
TEST(RunStatusDialog, LinesByIdAndCancel) {
    QtRunStatusWindow window;
    viewer::RunStatusDialog status(window);
    viewer::RunStatusLines lines;
    lines.labels = {217, 218, 0};  // "Records Read:", "Selected:"
    lines.values = {std::string("120"), std::string("80"), std::nullopt};
    ASSERT_TRUE(status.UpdateStatusDialog(0, lines));
    QDialog* d = window.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(item(d, 200), "Records Read:");
    EXPECT_EQ(item(d, 201), "Selected:");
    EXPECT_EQ(item(d, 203), "120");
    EXPECT_EQ(item(d, 204), "80");

    viewer::RunStatusLines next;
    next.labels = {0, -1, 0};
    next.values = {std::string("121"), std::nullopt, std::nullopt};
    ASSERT_TRUE(status.UpdateStatusDialog(0, next));
    EXPECT_EQ(item(d, 200), "Records Read:");
    EXPECT_EQ(item(d, 201), "");
    EXPECT_EQ(item(d, 203), "121");
    EXPECT_EQ(item(d, 204), "80");

    EXPECT_EQ(status.checkCancel(0), 0);
    qobject_cast<QPushButton*>(ui::dialogItem(d, 2))->click();
    EXPECT_EQ(status.checkCancel(0), -3);
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_TRUE(status.UpdateStatusDialog(-3, lines));  // after Cancel: nothing, not reopened
    EXPECT_EQ(window.dialog(), nullptr);

    // The viewer without RI_STATUS shows none.
    status.setWanted(false);
    EXPECT_TRUE(status.UpdateStatusDialog(0, lines));
    EXPECT_FALSE(status.isOpen());
}

TEST(CurrentPageDialog, CaptionedWithThePrinterAndCancelled) {
    CurrentPageDialog printing;
    ASSERT_TRUE(printing.open(nullptr, "laser", "ipp://laser"));
    QDialog* d = printing.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ui::fromQt(d->windowTitle()), "laser on ipp://laser");
    EXPECT_NE(ui::fromQt(d->findChild<QLabel*>("text")->text()).find("Printing current page..."), std::string::npos);
    EXPECT_FALSE(printing.cancelled());
    qobject_cast<QPushButton*>(ui::dialogItem(d, 2))->click();
    EXPECT_TRUE(printing.cancelled());
    printing.close();
    EXPECT_EQ(printing.dialog(), nullptr);

    ASSERT_TRUE(printing.open(nullptr, "", ""));
    EXPECT_EQ(ui::fromQt(printing.dialog()->windowTitle()), "Preview");
}

}  // namespace
}  // namespace kz
