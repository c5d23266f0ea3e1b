// kzscreens entries: the program's settings dialogs and Insert > Text
// File, opened from the designer's menus.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <optional>

#include "platform/ui/test_hook.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

const kz::ScreenRegistrar toolbars("DToolBar", [](kz::ScreenContext& c) { c.command(30202); });

const kz::ScreenRegistrar sortOrder("DSort", [](kz::ScreenContext& c) { c.command(30620); });

const kz::ScreenRegistrar fileSettings("134", [](kz::ScreenContext& c) { c.command(32022); });

// The folder browser of File Settings' first Browse button.
const kz::ScreenRegistrar browseFolder("BrowseFolder", [](kz::ScreenContext& c) {
    // The first window to turn modal is File Settings, not the folder browser, so the runner must
    // not picture it.
    c.manual = true;
    kz::ui::TestHook::active()->answerFile(std::nullopt);
    // Queued before the command, because c.command stays in the settings dialog's loop until that
    // dialog closes.
    QTimer::singleShot(0, [&c] {
        auto* settings = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!settings) return;
        // Queued before the click for the same reason: click returns only when the browser has
        // closed. The timer fires inside the browser's loop, and grabModal both pictures and
        // cancels it.
        QTimer::singleShot(0, [&c] { c.grabModal(); });
        if (auto* browse = settings->findChild<QAbstractButton*>("id1129")) browse->click();
        // Closes File Settings too, so that c.command returns.
        settings->reject();
    });
    c.command(32022);
});

const kz::ScreenRegistrar preferences("DRRPref", [](kz::ScreenContext& c) { c.command(32020); });

const kz::ScreenRegistrar defaults("DGlobDef", [](kz::ScreenContext& c) { c.command(32018); });

const kz::ScreenRegistrar textFile("DTextFile", [](kz::ScreenContext& c) { c.command(30430); });

}  // namespace
