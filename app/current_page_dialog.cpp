/*
 * Keeps a modeless dialog up during a print job and reduces what the user does with it to one
 * flag. The job has to call cancelled() as it goes, because that call is what lets a click on
 * Cancel be handled.
 */
#include "app/current_page_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include "platform/dialogs/dialog_runner.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "viewer/printing_progress.h"

namespace kz {

bool CurrentPageDialog::open(QWidget* preview, const std::string& printer, const std::string& port) {
    // An earlier dialog is removed and its flag reset, so an old Cancel cannot stop the new job.
    close();
    cancelled_ = false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("10015", preview);
    if (!d) return false;
    dialog_ = d.release();
    dialog_->setModal(false);
    if (!printer.empty())
        dialog_->setWindowTitle(
            ui::toQt(messageText(viewer::kStrPrinterOnPort, {std::string_view(printer), std::string_view(port)})));
    if (auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(dialog_, kIdDlgCancel))) {
        QObject::connect(cancel, &QPushButton::clicked, dialog_, [this] { cancelled_ = true; });
        cancel->setFocus();
    }
    // Escape and the window's close button reject the dialog without a click on Cancel, and they
    // abort the job too.
    QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { cancelled_ = true; });
    dialog_->adjustSize();
    if (preview) dialog_->move(preview->frameGeometry().center() - dialog_->rect().center());
    dialog_->show();
    return true;
}

bool CurrentPageDialog::cancelled() {
    if (dialog_) QCoreApplication::processEvents();
    return cancelled_;
}

void CurrentPageDialog::close() {
    if (dialog_) delete dialog_.data();
}

}  // namespace kz
