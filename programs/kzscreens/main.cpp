// kzscreens: starts the designer on a report with nobody at the screen and
// saves a picture of the main frame and of every dialog a registered entry
// opens, one PNG each named after the dialog's template. Ends with 1 when a
// dialog did not come up or a picture could not be written.
//   kzscreens [--sql] <report> <output folder>
//   kzscreens --kzicon <output folder>
//   kzscreens --batchstart <output folder>
//   kzscreens --kzwiz <output folder>
//   kzscreens --viewer <report> <output folder>
//   kzscreens --launcher <output folder>
// With --sql the SQL designer runs on a report of its edition and only the
// entries of its own dialogs are pictured (kqd-<template>.png); --kzicon
// pictures the shortcut maker's window and dialogs (kzicon-*.png); --batchstart
// the batch launcher's window with a set loaded (batchstart-*.png); --kzwiz
// the report wizard's windows (kzwiz-*.png); --viewer the viewer's prompts
// as kzdrun opens them over the report (kzdrun-<template>.png); --launcher
// the batch launcher's item dialogs (batchstart-frm*.png).
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/ui/test_hook.h"
#include "programs/kzscreens/batchstart_screens.h"
#include "programs/kzscreens/kzicon_screens.h"
#include "programs/kzscreens/kzwiz_screens.h"
#include "programs/kzscreens/viewer_screens.h"
#include "programs/kzscreens/launcher_screens.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// Runs one entry: the picture is taken of the first modal window that comes
// up, which the test hook then cancels.
bool runEntry(kz::ScreenContext& context, const kz::ScreenEntry& entry, const std::filesystem::path& folder) {
    context.picturePath = (folder / ((entry.sql ? "kqd-" : "") + entry.name + ".png")).string();
    context.grabbed = false;
    context.manual = false;
    kz::ui::TestHook hook;
    QTimer::singleShot(0, [&context] {
        if (!context.manual) context.grabModal();
    });
    entry.open(context);
    QApplication::processEvents();
    // What an entry drew or changed to open its dialog is not kept: the next
    // entry's command must not stop to ask whether to save it.
    if (kz::CKzDoc* doc = context.app.document()) doc->modified = false;
    if (!context.grabbed) std::fprintf(stderr, "kzscreens: %s did not open\n", entry.name.c_str());
    return context.grabbed;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--kzicon") {
        std::error_code made;
        std::filesystem::create_directories(argv[2], made);
        return kz::runKziconScreens(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--batchstart") {
        std::error_code made;
        std::filesystem::create_directories(argv[2], made);
        return kz::runBatchstartScreens(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--kzwiz") {
        std::error_code made;
        std::filesystem::create_directories(argv[2], made);
        return kz::runKzwizScreens(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "--viewer") {
        std::error_code made;
        std::filesystem::create_directories(argv[3], made);
        return kz::runViewerScreens(argv[2], argv[3]);
    }
    if (argc == 3 && std::string(argv[1]) == "--launcher") {
        std::error_code made;
        std::filesystem::create_directories(argv[2], made);
        return kz::runLauncherScreens(argv[2]) == 0 ? 0 : 1;
    }
    const bool sql = argc == 4 && std::string(argv[1]) == "--sql";
    if (argc != 3 && !sql) {
        std::fprintf(stderr, "usage: kzscreens [--sql] <report> <output folder>\n");
        return 2;
    }
    const char* report = argv[argc - 2];
    const std::filesystem::path folder = argv[argc - 1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    kz::CKzApp app({sql ? kz::Edition::Sql : kz::Edition::Xbase, kz::Role::Designer});
    if (!app.InitInstance({report}, 1)) return 1;
    int failures = 0;
    QTimer::singleShot(0, [&] {
        kz::CMainFrame& frame = *app.mainFrame();
        if (frame.FrameTimerActive(kz::CMainFrame::kTimerSplash)) frame.EndSplash();
        frame.RestorePlacement();
        QApplication::processEvents();
        const std::string framePicture = sql ? "kqd-CMainFrame.png" : "CMainFrame.png";
        if (!frame.grab().save(QString::fromStdString((folder / framePicture).string()), "PNG")) ++failures;
        kz::ScreenContext context(app, frame);
        context.workFolder = folder.string();
        auto entries = kz::screenEntries();
        entries.erase(std::remove_if(entries.begin(), entries.end(), [sql](const auto& e) { return e.sql != sql; }),
                      entries.end());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& entry : entries)
            if (!runEntry(context, entry, folder)) ++failures;
        std::printf("kzscreens: %zu pictures in %s, %d failed\n", entries.size() + 1, folder.c_str(), failures);
        // Nothing of the report changed: the frame closes without asking.
        if (kz::CKzDoc* doc = app.document()) doc->modified = false;
        frame.close();
    });
    app.Run();
    return failures == 0 ? 0 : 1;
}
