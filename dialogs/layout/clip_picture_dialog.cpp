/*
 * Runs the modal save window around a ClipPictureSave model. The model supplies the starting path
 * and the preview image, and each OK copies the edited text back before the model tries to save.
 * Only Outcome::Done closes the window as accepted; after another outcome it stays open with the
 * typed path.
 */
#include "dialogs/layout/clip_picture_dialog.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpClipPicture = 1061;
constexpr int kIdPath = 200, kIdImage = 201;

}  // namespace

// False also covers a template or path field that could not be had, so callers cannot tell that
// from Cancel.
bool runClipPictureSave(QWidget* owner, ClipPictureSave& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DClipImg", owner);
    if (!d) return false;
    QDialog* dialog = d.get();
    auto* path = item<QLineEdit>(dialog, kIdPath);
    if (!path) return false;
    path->setMaxLength(static_cast<int>(ClipPictureSave::kMaxPath));
    path->setText(ui::toQt(model.pathText));
    // The picture fitted into the Image box, its shape kept.
    if (auto* box = item<QGroupBox>(dialog, kIdImage))
        if (auto* shown = box->findChild<QLabel*>(QStringLiteral("image"))) {
            const QImage image(ui::toQt(model.imageFile()));
            if (!image.isNull())
                shown->setPixmap(QPixmap::fromImage(
                    image.scaled(shown->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    // The captured references stay valid because exec() returns before path and model go out of
    // scope.
    onClick(dialog, fields::kIdOk, dialog, [&] {
        model.pathText = ui::fromQt(path->text());
        if (model.ok() == Outcome::Done) dialog->accept();
    });
    onClick(dialog, fields::kIdCancel, dialog, [dialog] { dialog->reject(); });
    onClick(dialog, fields::kIdHelp, dialog, [dialog] { ui::showDialogHelp(dialog, kHelpClipPicture); });
    d->adjustSize();
    // Centring needs the final size, so this follows adjustSize().
    if (owner) d->move(owner->frameGeometry().center() - d->rect().center());
    path->setFocus();
    path->end(false);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::layout
