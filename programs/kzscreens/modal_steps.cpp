/*
 * Steers nested modal dialogs through zero-delay timers that fire inside the dialogs' own event
 * loops, so a step must be queued before the call that opens its dialog.
 */
#include "programs/kzscreens/modal_steps.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/template_dialog.h"
#include "programs/kzscreens/screen_registry.h"

namespace kz {

// The timer keeps only the pointer, so name must stay valid until the dialog is up, as a string
// literal does.
void whenDialogUp(const char* name, std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != name) {
            whenDialogUp(name, std::move(act));
            return;
        }
        act(d);
    });
}

void pressButton(QDialog* d, int id) {
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(d, id))) b->click();
}

void cancelEveryDialog() {
    while (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget())) up->reject();
}

void pictureWhenUp(ScreenContext& c, const char* name) {
    whenDialogUp(name, [&c](QDialog*) {
        c.grabModal();
        cancelEveryDialog();
    });
}

}  // namespace kz
