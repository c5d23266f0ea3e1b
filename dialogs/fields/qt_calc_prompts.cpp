/*
 * Puts the calculation prompts on the screen: plain messages go to the message sink, while the
 * dependency question fills a dialog template and waits for the answer. The open editor, when one
 * is set, both shows where an expression failed and serves as the parent of the confirmation. It
 * is held by a bare pointer, so it must be reset before the editor is destroyed.
 */
#include "dialogs/fields/qt_calc_prompts.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "dialogs/fields/calc_editor_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::fields {

// A template that cannot be loaded answers false, just like Cancel, so nothing is confirmed that
// the user has not seen. The items are looked up by number, and one that is absent or of another
// widget type is skipped.
bool runDependencyDialog(QWidget* owner, const DependencyQuestion& question) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DDelCon", owner);
    if (!d) return false;
    d->setWindowTitle(ui::toQt(question.caption));
    if (auto* icon = qobject_cast<QLabel*>(ui::dialogItem(d.get(), 202)))
        icon->setPixmap(d->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    if (auto* heading = qobject_cast<QLabel*>(ui::dialogItem(d.get(), 201)))
        heading->setText(ui::toQt(question.heading));
    if (auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d.get(), 200)))
        for (const auto& line : question.lines)
            if (!line.empty()) list->addItem(ui::toQt(line));
    if (auto* charts = qobject_cast<QListWidget*>(ui::dialogItem(d.get(), 203)))
        for (const auto& title : question.chartTitles)
            if (!title.empty()) charts->addItem(ui::toQt(title));
    // The unique_ptr keeps ownership; the connections use this plain pointer, which stays valid
    // because the dialog lives until exec has returned.
    QDialog* raw = d.get();
    if (auto* ok = qobject_cast<QPushButton*>(ui::dialogItem(raw, 1)))
        QObject::connect(ok, &QPushButton::clicked, raw, &QDialog::accept);
    auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(raw, 2));
    if (cancel) QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    if (auto* help = qobject_cast<QPushButton*>(ui::dialogItem(raw, 300)))
        QObject::connect(help, &QPushButton::clicked, raw, [raw] { ui::showDialogHelp(raw, 1009); });
    // Cancel, the default, has the focus once the dialog is up: the
    // dependents go only on a deliberate OK.
    d->setModal(true);
    // exec blocks until the dialog closes, so showing it first leaves a moment to move the focus.
    d->show();
    if (cancel) cancel->setFocus();
    return d->exec() == QDialog::Accepted;
}

void QtCalcPrompts::error(std::string_view message) { showMessage(kMsgError, message); }

void QtCalcPrompts::information(std::string_view caption, std::string_view message) {
    showMessageCaptioned(kMsgInformation, message, caption);
}

void QtCalcPrompts::expressionError(std::string_view message, int position) {
    // The place is marked before the message goes out, so the user sees both together.
    if (editor_) editor_->showErrorAt(position);
    error(message);
}

bool QtCalcPrompts::confirmDependents(const DependencyQuestion& question) {
    // Falls back to the owner when no editor is set or its dialog is null.
    return runDependencyDialog(editor_ && editor_->dialog() ? editor_->dialog() : owner_, question);
}

}  // namespace kz::fields
