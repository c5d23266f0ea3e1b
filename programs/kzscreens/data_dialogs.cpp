// kzscreens entries: the Database menu's dialogs, each opened by its menu
// command over the sample report (a report of its master table alone, so
// Relations starts with the Relate dialog of a new relation).
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "programs/kzscreens/screen_registry.h"

namespace {

// Pictures the dialog of the template once it is up over the others, then
// cancels every dialog up.
void pictureWhenUp(kz::ScreenContext& c, const char* name) {
    QTimer::singleShot(0, [&c, name] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != name) {
            pictureWhenUp(c, name);
            return;
        }
        c.grabModal();
        while (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget())) up->reject();
    });
}

const kz::ScreenRegistrar masterTable("Database", [](kz::ScreenContext& c) { c.command(30600); });

const kz::ScreenRegistrar relate("DRelate", [](kz::ScreenContext& c) {
    c.manual = true;
    pictureWhenUp(c, "DRelate");
    c.command(30610);
});

const kz::ScreenRegistrar groupOrder("DGroup", [](kz::ScreenContext& c) { c.command(30630); });

}  // namespace
