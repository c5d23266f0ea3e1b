/*
 * Shows a modeless status dialog built from a template and lets a running job poll it for
 * cancellation. open clears the flag and builds the dialog, the setters write into it while it
 * exists, and cancelled pumps the event queue so that a click can reach the flag. The flag
 * outlives the dialog and can still be read after close.
 */
#include "app/run_status_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/dialogs/dialog_runner.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz {

bool QtRunStatusWindow::open() {
    close();
    cancelled_ = false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("10013", owner_);
    if (!d) return false;
    dialog_ = d.release();
    dialog_->setModal(false);
    if (auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(dialog_, kIdDlgCancel))) {
        QObject::connect(cancel, &QPushButton::clicked, dialog_, [this] { cancelled_ = true; });
        cancel->setFocus();
    }
    // Escape and the window's close button reject the dialog without clicking Cancel, so they need
    // a connection of their own.
    QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { cancelled_ = true; });
    dialog_->adjustSize();
    const QRect area =
        owner_ ? owner_->frameGeometry()
               : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    if (area.isValid()) dialog_->move(area.center() - dialog_->rect().center());
    dialog_->show();
    return true;
}

void QtRunStatusWindow::setCaption(const std::string& text) {
    if (dialog_) dialog_->setWindowTitle(ui::toQt(text));
}

void QtRunStatusWindow::setItem(int id, const std::string& text) {
    if (!dialog_) return;
    if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(dialog_, id))) l->setText(ui::toQt(text));
}

bool QtRunStatusWindow::cancelled() {
    if (dialog_) QCoreApplication::processEvents();
    return cancelled_;
}

void QtRunStatusWindow::close() {
    // The QPointer turns null on deletion, so a second close, or one after the owner has destroyed
    // the dialog, does nothing.
    if (dialog_) delete dialog_.data();
}

}  // namespace kz
