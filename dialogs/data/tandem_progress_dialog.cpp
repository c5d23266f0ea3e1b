/*
 * Keeps a modeless window up while the build runs on the same thread: begin opens it, recordRead
 * shows the count and lets events through, and end deletes it. A press on Cancel is noticed only
 * while events are let through, and reaches the build as recordRead's answer. Without the template
 * the build goes on with no window and no cancel.
 */
#include "dialogs/data/tandem_progress_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>

#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz {

namespace {

enum BuildIndexItem : int {
    kBiCancel = 2,
    kBiTable = 1064,
    kBiCount = 1065,
};

// The table's file name: after the last folder separator.
std::string fileNameOf(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\:");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

void setLabel(QDialog* d, int id, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(d, id))) l->setText(text);
}

}  // namespace

void TandemProgressDialog::begin(std::string_view tableName, std::string_view alias) {
    // Removes a window left from an earlier build, so two are never open.
    end();
    cancelled_ = false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("BuildIndex", owner_);
    if (!d) return;
    dialog_ = d.release();
    dialog_->setModal(false);
    if (auto* button = qobject_cast<QPushButton*>(ui::dialogItem(dialog_, kBiCancel))) {
        QObject::connect(button, &QPushButton::clicked, dialog_, [this] { cancelled_ = true; });
        button->setFocus();
    }
    // Escape or the window's close button rejects the dialog, which counts as Cancel too.
    QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { cancelled_ = true; });
    setLabel(dialog_, kBiTable,
             QStringLiteral("Building Tandem Index for table %1 to %2.kzx. Please wait...")
                 .arg(ui::toQt(fileNameOf(tableName)), ui::toQt(std::string(alias))));
    dialog_->adjustSize();
    if (owner_) dialog_->move(owner_->frameGeometry().center() - dialog_->rect().center());
    dialog_->show();
    shown_ = {};
}

bool TandemProgressDialog::recordRead(std::uint32_t current, std::uint32_t count) {
    if (!dialog_ || cancelled_) return cancelled_;
    const auto now = std::chrono::steady_clock::now();
    // At 5 ms a record about every fourth is shown, and a press on Cancel waits until the next one
    // shown.
    if (now - shown_ < std::chrono::milliseconds(20)) return false;
    shown_ = now;
    setLabel(dialog_, kBiCount, QStringLiteral("%1 of %2").arg(current).arg(count));
    QCoreApplication::processEvents();
    return cancelled_;
}

void TandemProgressDialog::end() {
    // The QPointer turns null on deletion, so a second end does nothing.
    if (dialog_) delete dialog_.data();
}

}  // namespace kz
