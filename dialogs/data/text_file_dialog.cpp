/*
 * Lets the user edit the text file, alias and character set held by the model, and passes the
 * result back for the model to accept or refuse. OK and Detach both end in one lambda,
 * applyChoice: an accepted choice sets the flag that the function returns and closes the dialog,
 * while a refused one leaves it open. The handlers capture local variables by reference, which
 * holds because exec() returns only after the dialog has ended, while those locals still exist.
 */
#include "dialogs/data/text_file_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <memory>

#include "dialogs/data/text_file.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "document/kz_doc.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::data {

namespace {

using fields::item;

constexpr unsigned kStrTextFileTitle = 147, kStrTextFileFilter = 208;
constexpr int kHelpTextFile = 1038, kHelpSelectFile = 1058;

}  // namespace

bool runTextFileDialog(QWidget* owner, TextFileModel& model, const CKzDoc& doc) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DTextFile", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    const TextFileChoice start = model.start();
    auto* name = item<QLineEdit>(raw, kIdTextFileName);
    auto* alias = item<QLineEdit>(raw, kIdTextFileAlias);
    auto* ansi = item<QRadioButton>(raw, kIdTextFileAnsi);
    auto* dos = item<QRadioButton>(raw, kIdTextFileDos);
    name->setMaxLength(260);
    alias->setMaxLength(8);
    name->setText(ui::toQt(start.path));
    alias->setText(ui::toQt(start.alias));
    ansi->setChecked(start.ansi);
    dos->setChecked(!start.ansi);
    item<QPushButton>(raw, kIdTextFileDetach)->setEnabled(model.attached());
    name->setFocus();
    name->setCursorPosition(static_cast<int>(name->text().size()));

    fields::QtCalcPrompts prompts(raw);
    bool changed = false;
    // The change is made, or the dialog stays with the focus at the fault.
    const auto applyChoice = [&, raw](const TextFileChoice& choice) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::optional<TextFileRefusal> refused = model.apply(choice, prompts);
        // The wait cursor is taken back before a refusal is shown, so the message box does not
        // appear under it.
        QApplication::restoreOverrideCursor();
        if (!refused) {
            changed = true;
            raw->accept();
            return;
        }
        // A refusal may carry no message; then only the focus moves.
        if (!refused->message.empty()) showMessage(kMsgError, refused->message);
        if (QWidget* w = ui::dialogItem(raw, refused->control)) w->setFocus();
    };

    fields::onClick(raw, kIdTextFileSelect, raw, [&] {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Open;
        request.title = messageText(kStrTextFileTitle);
        request.filter = messageText(kStrTextFileFilter);
        // The extension is read off a completed dummy name: if "x" becomes "x.txt", dropping the
        // first two characters leaves "txt". The completed name must have at least two characters,
        // or substr throws.
        request.defaultExtension = model.completedName("x").substr(2);
        request.initialDirectory = doc.pathName.parent_path().string();
        request.helpContext = kHelpSelectFile;
        const FileDialogAnswer answer = fileDialogs().ask(request);
        // A cancelled or empty answer leaves both fields as they were.
        if (!answer.path || answer.path->empty()) {
            name->setFocus();
            return;
        }
        name->setText(ui::toQt(*answer.path));
        // A newly chosen file replaces the alias too; the suggestion is left selected so that
        // typing overwrites it.
        alias->setText(ui::toQt(model.defaultAlias(*answer.path)));
        alias->setFocus();
        alias->selectAll();
    });
    fields::onClick(raw, kIdTextFileDetach, raw, [&] {
        name->clear();
        alias->clear();
        // Detaching is a choice with an empty path and alias, so a successful one closes the
        // dialog just as OK does.
        applyChoice(TextFileChoice{"", "", ansi->isChecked()});
    });
    fields::onClick(raw, fields::kIdOk, raw, [&] {
        TextFileChoice choice;
        choice.path = ui::fromQt(name->text().trimmed());
        // The name is shown as it is taken, with its extension.
        const std::string completed = model.completedName(choice.path);
        if (completed != choice.path) name->setText(ui::toQt(completed));
        choice.alias = ui::fromQt(alias->text().trimmed());
        choice.ansi = ansi->isChecked();
        applyChoice(choice);
    });
    fields::connectCloseAndHelp(raw, kHelpTextFile);
    d->exec();
    return changed;
}

}  // namespace kz::data
