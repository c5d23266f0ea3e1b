// kzscreens entries: the shell's dialogs behind File > New and File > Open
// (the new-report chooser, the master table, the report library).
#include <QApplication>
#include <cstdio>
#include <QAbstractButton>
#include <QTimer>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/splash_window.h"
#include "document/kz_doc.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

using kz::ui::TestHook;

void press(kz::DialogHost& h, const char* button) {
    auto& qt = dynamic_cast<kz::ui::QtDialogHost&>(h);
    if (auto* b = qt.dialog()->findChild<QAbstractButton*>(button)) b->click();
}

// The picture of the dialog that comes up next, taken once it shows.
void grabNext(kz::ScreenContext& c) {
    QTimer::singleShot(0, [&c] { c.grabModal(); });
}

// A report library of two reports beside the pictures.
std::string sampleLibrary(kz::ScreenContext& c) {
    const std::string library = c.workFolder + "/reports.qv5";
    kz::CKzDoc* doc = c.app.document();
    std::remove(library.c_str());
    kz::CKzDoc maker;
    maker.NewEmptyReport();
    maker.SaveLibraryReport(library, "Orders by city");
    maker.SaveLibraryReport(library, "Monthly sales");
    kz::setActiveDocument(doc);
    return library;
}

const kz::ScreenRegistrar fileNew("DFileNew", [](kz::ScreenContext& c) { c.command(32000); });

// The chooser with its open button, as the designer offers it at start-up
// once the title screen has gone.
const kz::ScreenRegistrar newOpen("DNewOpen", [](kz::ScreenContext& c) { kz::NewReportFromChooser(c.app, true); });

// The title screen, our own drawing with the user's name.
const kz::ScreenRegistrar splash("CSplashWnd", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::SplashTexts texts;
    texts.edition = "Xbase Edition";
    texts.user = c.app.userName;
    kz::SplashWindow window("*", texts, &c.frame);
    window.show();
    QApplication::processEvents();
    c.grabbed = window.grab().save(QString::fromStdString(c.picturePath), "PNG");
});

const kz::ScreenRegistrar masterOpen("DMasterOpen", [](kz::ScreenContext& c) {
    c.manual = true;
    // The chooser's Blank Report asks for the master table.
    TestHook::active()->answerDialog([&c](kz::DialogHost& h) {
        grabNext(c);
        press(h, "id202");
        return kz::kIdDlgCancel;
    });
    c.command(32000);
});

const kz::ScreenRegistrar libraryOpen("DRepRead", [](kz::ScreenContext& c) {
    c.manual = true;
    TestHook* hook = TestHook::active();
    hook->answerFile(sampleLibrary(c));
    hook->answerDialog([&c](kz::DialogHost&) {
        c.grabModal();
        return kz::kIdDlgCancel;
    });
    c.command(32001);
});

const kz::ScreenRegistrar copyName("DREPCOPYNAME", [](kz::ScreenContext& c) {
    c.manual = true;
    TestHook* hook = TestHook::active();
    const std::string library = sampleLibrary(c);
    const std::string target = c.workFolder + "/copies.qv5";
    std::remove(target.c_str());
    {
        kz::CKzDoc* doc = c.app.document();
        kz::CKzDoc maker;
        maker.NewEmptyReport();
        maker.SaveLibraryReport(target, "Kept");
        kz::setActiveDocument(doc);
    }
    hook->answerFile(library);
    hook->answerDialog([&c, hook, target](kz::DialogHost& h) {
        hook->answerFile(target);
        hook->answerDialog([&c](kz::DialogHost&) {
            c.grabModal();
            return kz::kIdDlgCancel;
        });
        press(h, "id205");
        return kz::kIdDlgCancel;
    });
    c.command(32001);
});

// A changed report of the library is saved back before Open File lists
// another library: the name dialog.
const kz::ScreenRegistrar librarySave("DRepSave", [](kz::ScreenContext& c) {
    c.manual = true;
    TestHook* hook = TestHook::active();
    const std::string library = sampleLibrary(c);
    kz::CKzDoc* doc = c.app.document();
    const std::string sample = doc ? std::string(doc->paths.get(kz::kPathReportFile)) : std::string();
    hook->answerFile(library);
    hook->answerDialog([](kz::DialogHost& h) {
        h.setCurrentIndex(200, 0);
        press(h, "id1");
        return kz::kIdDlgOk;
    });
    c.command(32001);
    if (doc) doc->modified = true;
    hook->answerFile(library);
    hook->answerMessage(kz::kIdNo);
    hook->answerDialog([hook, &c](kz::DialogHost& h) {
        hook->answerMessage(kz::kIdYes);
        hook->answerDialog([&c](kz::DialogHost&) {
            c.grabModal();
            return kz::kIdDlgCancel;
        });
        press(h, "id202");
        return kz::kIdDlgCancel;
    });
    c.command(32001);
    // The sample report again, for the entries that follow.
    if (doc && !sample.empty()) {
        doc->modified = false;
        doc->OpenReportFile(sample);
        c.frame.ReportChanged();
    }
});

}  // namespace
