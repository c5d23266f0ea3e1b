// kzscreens --viewer: pictures of the viewer's prompts, each opened as
// kzdrun opens it, by a run of the sample report from a control file whose
// keys ask for it: the destination (RI_PRINTER=?), the scope (RI_SCOPE=?)
// and a run-time value (a key whose value starts with "?"). Each prompt is
// cancelled once pictured, which cancels its run. The viewer's print
// dialog follows, shown over the viewer's choices.
#include "programs/kzscreens/viewer_screens.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>

#include "app/kz_app.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "viewer/print_dialog.h"
#include "viewer/printer_catalog.h"

namespace kz {

namespace {

// Answers the next dialog run by template: its picture is taken, then it is
// cancelled.
void pictureNextDialog(ui::TestHook& hook, const std::filesystem::path& file, bool& grabbed) {
    hook.answerDialog([file, &grabbed](DialogHost&) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QApplication::processEvents();
            grabbed = modal->grab().save(QString::fromStdString(file.string()), "PNG");
        }
        return static_cast<int>(kIdDlgCancel);
    });
}

// One run of the viewer on a control file of these keys.
bool pictureRun(const std::filesystem::path& folder, const char* name, const std::string& keys) {
    const std::filesystem::path file = folder / (std::string("kzdrun-") + name + ".png");
    const std::filesystem::path control = folder / (std::string("kzdrun-") + name + ".txt");
    std::ofstream(control) << keys;
    bool grabbed = false;
    {
        ui::TestHook hook;
        pictureNextDialog(hook, file, grabbed);
        CKzApp viewer({Edition::Xbase, Role::Viewer});
        if (viewer.InitInstance({control.string()})) viewer.RunViewer();
    }
    std::filesystem::remove(control);
    if (!grabbed) std::fprintf(stderr, "kzscreens: %s did not open\n", file.filename().c_str());
    return grabbed;
}

}  // namespace

int runViewerScreens(const std::string& report, const std::filesystem::path& folder) {
    const std::string reportKey = "RI_REPORT=" + report + "\n";
    int failures = 0, pictures = 0;
    const auto entry = [&](const char* name, const std::string& keys) {
        ++pictures;
        if (!pictureRun(folder, name, reportKey + keys)) ++failures;
    };
    entry("PRTDEST", "RI_PRINTER=?\n");
    entry("DSCOPE", "RI_SCOPE=?\n");
    entry("DRIPARAM", "CITY=?City to print\n");

    // The print dialog of the viewers' template.
    ++pictures;
    bool grabbed = false;
    const std::filesystem::path file = folder / "kzdrun-RuntimePrintDlg.png";
    {
        ui::TestHook hook;
        pictureNextDialog(hook, file, grabbed);
        ui::installDialogHandler({});
        viewer::CupsPrinterCatalog catalog;
        viewer::PrintChoices choices;
        if (const auto printer = catalog.defaultPrinter()) {
            choices.device = printer->name;
            choices.port = printer->port;
        }
        bool modified = false;
        viewer::showPrintDialog(viewer::PrintDialogKind::Viewer, choices, catalog, &modified);
    }
    if (!grabbed) {
        std::fprintf(stderr, "kzscreens: %s did not open\n", file.filename().c_str());
        ++failures;
    }
    std::printf("kzscreens: %d pictures of the viewer in %s, %d failed\n", pictures, folder.c_str(), failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace kz
