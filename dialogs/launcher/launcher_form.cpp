// Loading the launcher's forms and showing its messages.
#include "dialogs/launcher/launcher_form.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/template_dialog.h"

namespace kz::launcher {

std::unique_ptr<QDialog> loadLauncherForm(std::string_view name, QWidget* owner) {
    std::unique_ptr<QDialog> form = ui::loadDialogTemplate(name, owner);
    if (!form) return form;
    form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    form->adjustSize();
    // CenterForm: the middle of the screen, whatever the owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    return form;
}

int launcherBox(int type, std::string_view text, std::string_view caption) {
    return showMessageCaptioned(type, text, caption);
}

}  // namespace kz::launcher
