// The registry of kzscreens' entries and what an entry works with.
#include "programs/kzscreens/screen_registry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "app/main_frame.h"

namespace kz {

std::vector<ScreenEntry>& screenEntries() {
    static std::vector<ScreenEntry> entries;
    return entries;
}

ScreenRegistrar::ScreenRegistrar(std::string name, std::function<void(ScreenContext&)> open, bool sql) {
    screenEntries().push_back({std::move(name), std::move(open), sql});
}

bool ScreenContext::trigger(const std::string& objectName) {
    auto* action = frame.findChild<QAction*>(QString::fromStdString(objectName));
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

bool ScreenContext::grabModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || grabbed) return false;
    QApplication::processEvents();
    grabbed = modal->grab().save(QString::fromStdString(picturePath), "PNG");
    // A dialog that runs its own loop rather than through the dialog runner
    // is not answered by the test hook: it is cancelled here once pictured,
    // as a user would, unless something closed it first.
    QTimer::singleShot(0, modal, [modal] {
        if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible()) d->reject();
    });
    return grabbed;
}

bool ScreenContext::grab(QWidget* window) {
    if (!window || grabbed) return false;
    QApplication::processEvents();
    grabbed = window->grab().save(QString::fromStdString(picturePath), "PNG");
    return grabbed;
}

}  // namespace kz
