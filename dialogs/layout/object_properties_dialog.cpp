/*
 * Connects the controls of the object properties dialog to the model and runs it modally. Values
 * go from the model to the controls at the start and after a size button, and from the controls
 * back to the model before a button acts. The model must outlive the call, as the handlers refer
 * to it directly.
 */
#include "dialogs/layout/object_properties_dialog.h"

#include <QLabel>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/layout/size_controls.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpObjectProperties = 1112;
constexpr SizeControlIds kSizeIds{
    .group = 1000, .width = 1001, .widthStep = 1003, .height = 1002, .heightStep = 1004, .zoom = 1008};
constexpr int kIdOriginal = 1005, kIdCurrent = 1006;
constexpr int kIdType = 1011, kIdTypeName = 1012, kIdAppName = 1013;

}  // namespace

bool runObjectProperties(QWidget* owner, ObjectProperties& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("7000", owner);
    if (!d) return false;
    QDialog* dialog = d.get();
    const SizeControls size(dialog, kSizeIds, model);
    if (!size.found()) return false;
    const std::pair<int, const std::string*> texts[] = {
        {kIdType, &model.typeText}, {kIdTypeName, &model.typeName}, {kIdAppName, &model.appName}};
    for (const auto& [id, text] : texts)
        if (auto* label = item<QLabel>(dialog, id)) label->setText(ui::toQt(*text));

    // The controls show the model; the model reads them back before a button acts.
    const auto read = [&] { size.read(); };
    size.show();
    size.connect(read);
    onClick(dialog, kIdOriginal, dialog, [&] {
        // The size buttons replace only the model's texts. Reading first saves the display mode
        // picked so far, which show() would otherwise set back.
        read();
        model.showOriginalSize();
        size.show();
    });
    onClick(dialog, kIdCurrent, dialog, [&] {
        read();
        model.showCurrentSize();
        size.show();
    });
    onClick(dialog, fields::kIdOk, dialog, [&] {
        read();
        // When the model refuses, it has already shown its message, and the dialog stays open with
        // the user's entries.
        if (model.ok() == Outcome::Done) dialog->accept();
    });
    fields::connectCloseAndHelp(dialog, kHelpObjectProperties);
    d->adjustSize();
    // The centre is worked out from the dialog's final size, so this has to follow adjustSize().
    if (owner) d->move(owner->frameGeometry().center() - d->rect().center());
    size.width()->setFocus();
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::layout
