// kzwiz: the report wizard. The designer starts it with the input file it
// wrote (the master table's fields and sample records), the script to
// write and the master table; the wizard leads the user through a
// columnar, grouped or label report and writes the script. Its exit
// status tells the designer whether a finished script waits for it. The
// wizard ends with its designer: when the designer is gone (however it
// ended) or the wizard is asked to end, it removes its work files and ends.
#include <QApplication>
#include <QLocale>
#include <unistd.h>

#include "platform/gdi/screen_metrics.h"
#include "platform/process/process.h"
#include "platform/process/process_watch.h"
#include "platform/ui/message_dialog.h"
#include "programs/kzwiz/designer_watch.h"
#include "programs/kzwiz/wizard_windows.h"
#include "services/library_manager.h"
#include "wizard/end_wizard.h"

int main(int argc, char** argv) {
    // From the first moment, a request to end is heard rather than obeyed
    // at once, so that the work files go with the wizard.
    kz::process::terminationRequests();
    QApplication app(argc, argv);
    kz::kzwiz::WizardWindows* windows = nullptr;
    kz::ui::installMessageHandler([] { return static_cast<QWidget*>(nullptr); },
                                  [&windows] { return windows ? windows->state().wizardTitle : std::string(); });
    const kz::CExplicitLibraryManager locations(kz::ProgramKind{}, kz::CExplicitLibraryManager::runningProgramFolder());
    kz::wiz::StartupEnvironment env;
    env.appDir = locations.programFolder();
    env.labelsFile = locations.GetLabelsIniPath();
    env.screenDpi = kz::gdi::screenMetrics().pixelsPerInchX;
    const QLocale locale;
    env.decimalSeparator = locale.decimalPoint().toStdString();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    kz::kzwiz::WizardWindows wizard(args, env);
    windows = &wizard;
    QObject::connect(&wizard, &kz::kzwiz::WizardWindows::finished, &app, [](int code) { QApplication::exit(code); });
    const pid_t parent = ::getppid();
    // Heard from before start-up: a refusal box of the start-up (an input
    // file that cannot be read) waits for nobody once the wizard is asked
    // to end.
    kz::kzwiz::DesignerWatch watch;
    bool started = false;
    QObject::connect(&watch, &kz::kzwiz::DesignerWatch::ended, &app, [&wizard, &started] {
        wizard.endWithoutAsking();
        // At once: a box open over a step or over the start-up runs no further.
        ::_exit(started ? wizard.exitCode() : kz::wiz::kExitFailed);
    });
    if (!wizard.start()) return wizard.ended() ? wizard.exitCode() : kz::wiz::kExitFailed;
    started = true;
    // The designer named in the input file, else the program that started
    // the wizard (none when that is gone already).
    const int designer = wizard.state().designerProcess > 0 ? wizard.state().designerProcess : parent > 1 ? parent : 0;
    watch.watchDesigner(designer);
    return app.exec();
}
