#include "dialogs/layout/picture_properties_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>
#include <optional>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/formats/format_pages.h"
#include "dialogs/layout/field_picker.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpPicture = 1001, kHelpPictureFile = 1072;
constexpr unsigned kStrPictureFile = 177, kStrPictureFilter = 209;
constexpr int kIdFile = 201, kIdBrowse = 205, kIdField = 3, kIdSizeGroup = 212;
constexpr int kIdWidth = 206, kIdWidthStep = 207, kIdHeight = 208, kIdHeightStep = 209;
constexpr int kIdOriginal = 210, kIdCurrent = 211, kIdZoom = 202;
constexpr int kMaxPathText = 260;

}  // namespace

bool runPictureProperties(QWidget* owner, PictureProperties& model, CKzComposite* records,
                          fields::FieldListSettings settings) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(model.isField() ? "DFieldImgMod" : "DImgMod", owner);
    if (!d) return false;
    QDialog* dialog = d.get();
    auto* file = item<QLineEdit>(dialog, kIdFile);
    auto* width = item<QLineEdit>(dialog, kIdWidth);
    auto* height = item<QLineEdit>(dialog, kIdHeight);
    if (!file || !width || !height) return false;
    if (!model.isField()) file->setMaxLength(kMaxPathText);
    if (auto* group = item<QGroupBox>(dialog, kIdSizeGroup)) group->setTitle(ui::toQt(model.sizeCaption()));
    const char decimal = '.';
    formats::filterNumberEdit(width, decimal);
    formats::filterNumberEdit(height, decimal);

    // The controls show the model; the model reads them back before a button acts.
    const auto show = [&] {
        file->setText(ui::toQt(model.fileText));
        width->setText(ui::toQt(model.widthText));
        height->setText(ui::toQt(model.heightText));
        for (int m = 0; m < 3; ++m)
            if (auto* b = item<QRadioButton>(dialog, kIdZoom + m)) b->setChecked(model.mode == m);
    };
    const auto read = [&] {
        if (!model.isField()) model.fileText = ui::fromQt(file->text());
        model.widthText = ui::fromQt(width->text());
        model.heightText = ui::fromQt(height->text());
    };
    show();
    for (int m = 0; m < 3; ++m)
        if (auto* b = item<QRadioButton>(dialog, kIdZoom + m))
            QObject::connect(b, &QRadioButton::clicked, dialog, [&model, m] { model.mode = m; });
    formats::connectStepSpin(ui::dialogItem(dialog, kIdWidthStep), [&](int direction) {
        read();
        model.step(true, direction);
        width->setText(ui::toQt(model.widthText));
        width->deselect();
    });
    formats::connectStepSpin(ui::dialogItem(dialog, kIdHeightStep), [&](int direction) {
        read();
        model.step(false, direction);
        height->setText(ui::toQt(model.heightText));
        height->deselect();
    });
    onClick(dialog, kIdOriginal, dialog, [&] {
        read();
        if (model.showOriginalSize() == Outcome::Done) show();
    });
    onClick(dialog, kIdCurrent, dialog, [&] {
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
    onClick(dialog, fields::kIdCancel, dialog, [dialog] { dialog->reject(); });
    onClick(dialog, fields::kIdHelp, dialog, [dialog] { ui::showDialogHelp(dialog, kHelpPicture); });
    d->adjustSize();
    if (owner) d->move(owner->frameGeometry().center() - d->rect().center());
    file->setFocus();
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::layout
