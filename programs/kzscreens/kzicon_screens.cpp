// kzscreens --kzicon: pictures of the shortcut maker's window and of the
// dialogs it opens, each opened as a user opens it: the report choice of
// the run-time library, its message boxes, the About box, and the viewer's
// test-pattern prompt DRUNTEST, which a test run can show.
#include "programs/kzscreens/kzicon_screens.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "programs/kzicon/shortcut_maker.h"
#include "programs/kzicon/shortcut_window.h"
#include "viewer/run_prompts.h"

namespace kz {

namespace {

// Takes the picture of the first modal window that comes up while open()
// runs, then closes it as a user cancels it.
bool pictureModal(const std::filesystem::path& file, const std::function<void()>& open) {
    bool grabbed = false;
    ui::TestHook hook;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QApplication::processEvents();
        grabbed = modal->grab().save(QString::fromStdString(file.string()), "PNG");
        QTimer::singleShot(0, modal, [modal] {
            if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible()) d->reject();
        });
    });
    open();
    QApplication::processEvents();
    if (!grabbed) std::fprintf(stderr, "kzscreens: %s did not open\n", file.filename().c_str());
    return grabbed;
}

void click(QWidget& window, const char* name) {
    if (auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(name))) b->click();
}

}  // namespace

int runKziconScreens(const std::filesystem::path& folder) {
    kzicon::ShortcutMaker maker(QCoreApplication::applicationDirPath().toStdString());
    kzicon::ShortcutWindow* shown = nullptr;
    ui::installMessageHandler([&shown] { return static_cast<QWidget*>(shown); },
                              [] { return std::string("K&Z Report Shortcut Maker"); });
    ui::installDialogHandler([&shown] { return static_cast<QWidget*>(shown); });
    maker.start();
    kzicon::ShortcutWindow window(maker);
    shown = &window;
    window.show();
    QApplication::processEvents();
    int failures = 0, pictures = 1;
    if (!window.grab().save(QString::fromStdString((folder / "kzicon-Form1.png").string()), "PNG")) ++failures;
    auto entry = [&](const char* name, const std::function<void()>& open) {
        ++pictures;
        if (!pictureModal(folder / name, open)) ++failures;
    };
    entry("kzicon-FileOpen.png", [&] { click(window, "ReportCommand"); });
    // The boxes as typed values bring them up.
    entry("kzicon-InvalidGroup.png", [&] {
        maker.setGroup("");
        window.refresh();
        click(window, "CreateIcon");
    });
    entry("kzicon-ViewerMissing.png", [&] {
        maker.setGroup("KZD Reports");
        maker.setReportText("SALES.KZD");
        maker.setProgramDir(folder.string());
        window.refresh();
        // Answered No once pictured: nothing is written.
        if (ui::TestHook* hook = ui::TestHook::active()) hook->answerMessage(kIdNo);
        click(window, "CreateIcon");
    });
    entry("kzicon-About.png", [&] {
        if (auto* about = window.findChild<QAction*>(QStringLiteral("MenuHelpAbout"))) about->trigger();
    });
    entry("kzicon-DRUNTEST.png", [] { viewer::promptTestPattern(); });
    std::printf("kzscreens: %d pictures of the shortcut maker in %s, %d failed\n", pictures, folder.c_str(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace kz
