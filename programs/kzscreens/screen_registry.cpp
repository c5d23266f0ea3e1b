// The registry of kzscreens' entries and what an entry works with.
#include "programs/kzscreens/screen_registry.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include "app/main_frame.h"

namespace kz {

std::vector<ScreenEntry>& screenEntries() {
    static std::vector<ScreenEntry> entries;
    return entries;
}

ScreenRegistrar::ScreenRegistrar(std::string name, std::function<void(ScreenContext&)> open) {
    screenEntries().push_back({std::move(name), std::move(open)});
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
    return grabbed;
}

}  // namespace kz
