// kzscreens entry: the pivot-table export library's specification dialog,
// opened as a user opens it: File > Export, the "Pivot Table" line the
// settings file lists, OK. The dialog belongs to the library, so it is
// pictured and closed from a timer while it is up.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

#include "app/kz_app.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "programs/kzscreens/screen_registry.h"
#include "services/settings_file.h"

namespace {

using kz::ui::TestHook;

void openPivotSpecification(kz::ScreenContext& c) {
    c.manual = true;
    const kz::SettingsFile ini(c.app.settings().libraries().settingsFile());
    ini.writeString("Export", "Export1", "Pivot Table,kzxtab.so");
    // The library's dialog, once it is up: pictured, then cancelled.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&c, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->windowTitle() != "Pivot Table Specification") return;
        timer->stop();
        timer->deleteLater();
        c.grabModal();
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    timer->start(50);
    TestHook::active()->answerDialog([](kz::DialogHost& h) {
        QDialog* d = dynamic_cast<kz::ui::QtDialogHost&>(h).dialog();
        if (auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(d, 1003))) {
            const auto found = list->findItems("Pivot Table", Qt::MatchStartsWith);
            if (!found.isEmpty()) list->setCurrentItem(found.front());
        }
        if (auto* ok = qobject_cast<QAbstractButton*>(kz::ui::dialogItem(d, 1))) ok->click();
        return kz::kIdDlgCancel;
    });
    c.command(30060);
}

const kz::ScreenRegistrar kPivot("kzxtab101", openPivotSpecification);

}  // namespace
