/*
 * Shows the model's values in one of two dialog templates and passes the buttons to the model. Two
 * local functions carry the data: one reads the controls into the model before a button acts on
 * them, the other writes the model back afterwards. The checks are the model's, and OK closes the
 * dialog only when the model reports Done.
 */
#include "dialogs/layout/picture_properties_dialog.h"

#include <QLineEdit>
#include <memory>
#include <optional>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/layout/field_picker.h"
#include "dialogs/layout/size_controls.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpPicture = 1001, kHelpPictureFile = 1072;
constexpr unsigned kStrPictureFile = 177, kStrPictureFilter = 209;
constexpr int kIdFile = 201, kIdBrowse = 205, kIdField = 3;
constexpr SizeControlIds kSizeIds{
    .group = 212, .width = 206, .widthStep = 207, .height = 208, .heightStep = 209, .zoom = 202};
constexpr int kIdOriginal = 210, kIdCurrent = 211;
constexpr int kMaxPathText = 260;

}  // namespace

// True means OK was taken, even if nothing differed; the model's changed() tells that. False also
// covers a template that fails to load or lacks a needed control.
bool runPictureProperties(QWidget* owner, PictureProperties& model, CKzComposite* records,
                          fields::FieldListSettings settings) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(model.isField() ? "DFieldImgMod" : "DImgMod", owner);
    if (!d) return false;
    QDialog* dialog = d.get();
    auto* file = item<QLineEdit>(dialog, kIdFile);
    const SizeControls size(dialog, kSizeIds, model);
    if (!file || !size.found()) return false;
    if (!model.isField()) file->setMaxLength(kMaxPathText);

    // The controls show the model; the model reads them back before a button acts.
    const auto show = [&] {
        file->setText(ui::toQt(model.fileText));
        size.show();
    };
    const auto read = [&] {
        // A field's name is only shown, not read back: the model sets it in chooseField().
        if (!model.isField()) model.fileText = ui::fromQt(file->text());
        size.read();
    };
    show();
    size.connect(read);
    onClick(dialog, kIdOriginal, dialog, [&] {
        read();
        // After a failure the controls keep what was typed, so it can be corrected.
        if (model.showOriginalSize() == Outcome::Done) show();
    });
    onClick(dialog, kIdCurrent, dialog, [&] {
        // Without this read, show() would put an older file text and mode over the user's entries.
        read();
        model.showCurrentSize();
        show();
    });
    onClick(dialog, kIdBrowse, dialog, [&] {
        FileDialogRequest request;
        request.title = messageText(kStrPictureFile);
        request.filter = messageText(kStrPictureFilter);
        request.helpContext = kHelpPictureFile;
        const FileDialogAnswer answer = fileDialogs().ask(request);
        // Only the text is set; the file is loaded at Original Size or OK.
        if (answer.path) file->setText(ui::toQt(*answer.path));
    });
    onClick(dialog, kIdField, dialog, [&] {
        if (!records) return;
        const std::optional<int> chosen = runFieldPicker(dialog, *records, settings);
        if (!chosen) return;
        read();
        model.chooseField(*chosen);
        show();
    });
    onClick(dialog, fields::kIdOk, dialog, [&] {
        read();
        if (model.ok() == Outcome::Done) dialog->accept();
    });
    fields::connectCloseAndHelp(dialog, kHelpPicture);
    d->adjustSize();
    if (owner) d->move(owner->frameGeometry().center() - d->rect().center());
    file->setFocus();
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::layout
