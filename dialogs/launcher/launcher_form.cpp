// Loading the launcher's forms and showing its messages.
#include "dialogs/launcher/launcher_form.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

#include "platform/dialogs/message_look.h"
#include "platform/ui/template_dialog.h"

namespace kz::launcher {

// Turns a named template into a form ready to run: the read-only boxes are greyed, the size is
// fitted and the form is centred on the screen. The caller owns the result and has to test it for
// null before looking up controls. Message boxes go through launcherBox, which fixes the look they
// share.
std::unique_ptr<QDialog> loadLauncherForm(std::string_view name, QWidget* owner) {
    std::unique_ptr<QDialog> form = ui::loadDialogTemplate(name, owner);
    if (!form) return form;
    for (QLineEdit* box : form->findChildren<QLineEdit*>())
        if (box->isReadOnly()) showReadOnly(box);
    for (QPlainTextEdit* box : form->findChildren<QPlainTextEdit*>()) {
        if (!box->isReadOnly()) continue;
        showReadOnly(box);
        // The text area paints on its viewport, a widget of its own, so the grey and the
        // click-only focus are set on both.
        showReadOnly(box->viewport());
    }
    form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Sized before centring, because centerForm works from the form's width and height.
    form->adjustSize();
    centerForm(form.get());
    return form;
}

void showReadOnly(QWidget* box) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    box->setFocusPolicy(Qt::ClickFocus);
}

void centerForm(QWidget* form) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
}

int launcherBox(int type, std::string_view text, std::string_view caption, int iconType) {
    return showMessageCaptioned(type, text, caption, MessageLook{false, iconType});
}

}  // namespace kz::launcher
