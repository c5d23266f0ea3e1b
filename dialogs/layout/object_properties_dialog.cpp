#include "dialogs/layout/object_properties_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/formats/format_pages.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpObjectProperties = 1112;
constexpr int kIdSizeGroup = 1000, kIdWidth = 1001, kIdHeight = 1002, kIdWidthStep = 1003, kIdHeightStep = 1004;
constexpr int kIdOriginal = 1005, kIdCurrent = 1006, kIdZoom = 1008;
constexpr int kIdType = 1011, kIdTypeName = 1012, kIdAppName = 1013;

}  // namespace

bool runObjectProperties(QWidget* owner, ObjectProperties& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("7000", owner);
    if (!d) return false;
    QDialog* dialog = d.get();
    auto* width = item<QLineEdit>(dialog, kIdWidth);
    auto* height = item<QLineEdit>(dialog, kIdHeight);
    if (!width || !height) return false;
    if (auto* group = item<QGroupBox>(dialog, kIdSizeGroup)) group->setTitle(ui::toQt(model.sizeCaption()));
    const std::pair<int, const std::string*> texts[] = {
        {kIdType, &model.typeText}, {kIdTypeName, &model.typeName}, {kIdAppName, &model.appName}};
    for (const auto& [id, text] : texts)
        if (auto* label = item<QLabel>(dialog, id)) label->setText(ui::toQt(*text));
    formats::filterNumberEdit(width, '.');
    formats::filterNumberEdit(height, '.');

    // The controls show the model; the model reads them back before a button acts.
    const auto show = [&] {
        width->setText(ui::toQt(model.widthText));
        height->setText(ui::toQt(model.heightText));
        for (int m = 0; m < 3; ++m)
            if (auto* b = item<QRadioButton>(dialog, kIdZoom + m)) b->setChecked(model.mode == m);
    };
    const auto read = [&] {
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
        model.showOriginalSize();
        show();
    });
    onClick(dialog, kIdCurrent, dialog, [&] {
        read();
        model.showCurrentSize();
        show();
    });
    onClick(dialog, fields::kIdOk, dialog, [&] {
        read();
        if (model.ok() == Outcome::Done) dialog->accept();
    });
    onClick(dialog, fields::kIdCancel, dialog, [dialog] { dialog->reject(); });
    onClick(dialog, fields::kIdHelp, dialog, [dialog] { ui::showDialogHelp(dialog, kHelpObjectProperties); });
    d->adjustSize();
    if (owner) d->move(owner->frameGeometry().center() - d->rect().center());
    width->setFocus();
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::layout
