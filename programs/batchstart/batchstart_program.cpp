#include "programs/batchstart/batchstart_program.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <cstdio>
#include <filesystem>

#include "batch/item_dialogs.h"
#include "batch/launcher_window.h"
#include "dialogs/launcher/small_windows.h"
#include "launcher/launcher_session.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/process/process.h"
#include "platform/profile/registry.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/window_services.h"
#include "runapi/binding/runtime_library.h"

namespace kz::batchstart {

namespace {

// The libraries, the runner and the session as the program holds them.
struct Launcher {
    registry::Store store;
    launcher::LauncherSettings settings = launcher::readLauncherSettings(store);
    runapi::RuntimeLibrary xbase{true};
    runapi::RuntimeLibrary sql{false};
    launcher::ItemRunner runner{xbase, sql};
    launcher::LauncherSession session{runner, settings};

    Launcher() {
        std::filesystem::path temp = std::filesystem::temp_directory_path();
        // Consolidation files go to the user's private folder, where no
        // other user can put a file of the same name first.
        if (const auto folder = files::privateWorkFolder()) temp = *folder;
        // What killed runs left there: the viewers' temporaries of the
        // consolidation files among them.
        files::sweepStaleWorkFiles();
        runner.setFolders(process::programFolder(), temp);
    }
    bool start() {
        const bool x = xbase.initRuntimeInstance() != 0;
        const bool s = sql.initRuntimeInstance() != 0;
        return session.startLibraries(x, s);
    }
    // SaveSettingsAndEnd.
    void end() {
        session.end();
        if (!launcher::writeLauncherSettings(store, settings))
            launcher::launcherMessage(kMsgWarning, "The settings could not be saved.");
        xbase.endRuntimeInstance();
        sql.endRuntimeInstance();
    }
};

}  // namespace

namespace {

// A word that reads as a switch rather than a set path: "-" or "--"
// switches, and a "/" switch ("/RUN", "/?") that names no file.
bool isSwitch(const std::string& word) {
    if (word.empty()) return true;
    if (word[0] == '-') return true;
    std::error_code ec;
    return word[0] == '/' && word.find('/', 1) == std::string::npos && !std::filesystem::exists(word, ec);
}

}  // namespace

bool isLauncherCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return true;
    if (args.size() > 2 || isSwitch(args[0])) return false;
    return args.size() == 1 || codepage::equalNoCase(args[1], "/RUN");
}

bool isUnattended(const std::vector<std::string>& args) {
    return args.size() == 2 && codepage::equalNoCase(args[1], "/RUN");
}

int runUnattended(const std::vector<std::string>& args) {
    // Nobody is there to answer: every message goes to standard error and
    // every question is answered No (or Cancel).
    setMessageHandler([](int type, std::string_view text) {
        const std::string_view caption = messageCaption();
        const std::string lines = messageLines(text);
        std::fprintf(stderr, "batchstart: %.*s%s%s\n", static_cast<int>(caption.size()), caption.data(),
                     caption.empty() ? "" : ": ", lines.c_str());
        if (type == kMsgQuestionYes || type == kMsgQuestionNo || type == kMsgYesNoCancel || type == kMsgYesNoHelp)
            return static_cast<int>(kIdNo);
        return type == kMsgOkCancel ? static_cast<int>(kIdCancel) : static_cast<int>(kIdOk);
    });
    Launcher l;
    // Nor does anybody answer a viewer's error box: the items run without
    // them, and what they would have said goes to the log.
    l.runner.setUnattended(true);
    if (!l.start()) return 2;
    const bool opened = l.session.applyCommandLine(args);
    int status = 1;
    if (opened && !l.session.set.isUntitled() && l.session.set.ItemCount() == 0)
        std::fprintf(stderr, "batchstart: %s: No reports to run\n", args[0].c_str());
    if (opened && l.session.set.ItemCount() > 0) {
        const launcher::SetRunOutcome out = l.session.RunSet();
        std::fprintf(stderr, "batchstart: %d of %d reports ran%s\n", out.ran - out.failed, l.session.set.ItemCount(),
                     out.cancelled ? "; the set was cancelled" : "");
        status = out.failed == 0 && !out.cancelled ? 0 : 1;
    }
    l.end();
    return status;
}

int runWithWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    Launcher l;
    batch::LauncherWindow* shown = nullptr;
    ui::installMessageHandler([&shown] { return static_cast<QWidget*>(shown); },
                              [] { return std::string(launcher::kLauncherTitle); });
    ui::QtFileDialogs dialogs([&shown] { return static_cast<QWidget*>(shown); });
    setFileDialogs(&dialogs);
    ui::installWaitCursor();
    batch::LauncherWindow window(l.session);
    batch::installItemDialogs(window, l.session);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // The splash shows first; the main window follows once its 1500 ms
    // are over and the libraries have started, whichever comes last.
    bool started = false, splashOver = false, mainShown = false;
    const auto showMain = [&] {
        if (mainShown) return;
        mainShown = true;
        shown = &window;
        // A saved minimised window opens normal.
        if (l.settings.WindowState == 2)
            window.showMaximized();
        else
            window.show();
        l.session.applyCommandLine(args);
    };
    QPointer<QDialog> splash = launcher::showLauncherSplash([&] {
        splashOver = true;
        if (started) showMain();
    });
    QApplication::processEvents();
    if (!l.start()) {
        if (splash) splash->close();
        l.end();
        setFileDialogs(nullptr);
        return 2;
    }
    started = true;
    if (splashOver) showMain();
    const int status = app.exec();
    l.settings.WindowState = window.isMaximized() ? 2 : (window.isMinimized() ? 1 : 0);
    l.end();
    setFileDialogs(nullptr);
    return status;
}

}  // namespace kz::batchstart
