// kzscreens entries: File > Export's dialogs - the export type list, each
// type's option dialog (opened by Edit on its line) and Mail Options
// (opened once Send Via MAPI is ticked, with a mail server set up).
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <string>

#include "app/kz_app.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "programs/kzscreens/screen_registry.h"
#include "services/doc_settings.h"
#include "services/settings_file.h"

namespace {

using kz::ui::TestHook;

QDialog* dialogOf(kz::DialogHost& h) { return dynamic_cast<kz::ui::QtDialogHost&>(h).dialog(); }

void press(kz::DialogHost& h, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(kz::ui::dialogItem(dialogOf(h), id))) b->click();
}

// Mail is offered once a server is named in the settings.
void offerMail(kz::ScreenContext& c) {
    const kz::SettingsFile ini(c.app.settings().libraries().settingsFile());
    ini.writeString("Mail", "SmtpServer", "smtp://localhost");
}

// The type list with the line picked and the button pressed; the dialog
// that opens is pictured.
void throughTypeList(kz::ScreenContext& c, const char* line, int button) {
    c.manual = true;
    offerMail(c);
    TestHook* hook = TestHook::active();
    hook->answerDialog([line, button](kz::DialogHost& h) {
        auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(dialogOf(h), 1003));
        const auto found =
            list ? list->findItems(QString::fromLatin1(line), Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (!found.isEmpty()) list->setCurrentItem(found.front());
        if (button == 1028) press(h, 1006);
        press(h, button);
        return kz::kIdDlgCancel;
    });
    hook->answerDialog([&c](kz::DialogHost&) {
        c.grabModal();
        return kz::kIdDlgCancel;
    });
    c.command(30060);
}

// A sheet opened by Edit on its line, pictured on the page; the type list
// is closed once the sheet is gone.
void sheetThroughTypeList(kz::ScreenContext& c, const char* line, int page) {
    c.manual = true;
    TestHook* hook = TestHook::active();
    hook->answerDialog([&c, line, page](kz::DialogHost& h) {
        auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(dialogOf(h), 1003));
        const auto found =
            list ? list->findItems(QString::fromLatin1(line), Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (!found.isEmpty()) list->setCurrentItem(found.front());
        QTimer::singleShot(0, [&c, page] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            // The HTML sheet's pages are left only with an export file named.
            if (auto* name = qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, 1145)))
                name->setText(QString::fromStdString(c.workFolder + "/orders.htm"));
            if (auto* tabs = d->findChild<QTabWidget*>()) tabs->setCurrentIndex(page);
            c.grabModal();
            d->reject();
        });
        press(h, 1);
        return kz::kIdDlgCancel;
    });
    c.command(30060);
}

// The preview of the viewer page, opened by its button on Object Tag.
void viewerPagePreview(kz::ScreenContext& c) {
    c.manual = true;
    TestHook* hook = TestHook::active();
    hook->answerDialog([](kz::DialogHost& h) {
        auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(dialogOf(h), 1003));
        const auto found = list ? list->findItems("ActiveX Viewer File", Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (!found.isEmpty()) list->setCurrentItem(found.front());
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            if (auto* tabs = d->findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
            if (auto* b = qobject_cast<QAbstractButton*>(kz::ui::dialogItem(d, 25465))) b->click();
            d->reject();
        });
        press(h, 1);
        return kz::kIdDlgCancel;
    });
    hook->answerDialog([&c](kz::DialogHost&) {
        c.grabModal();
        return kz::kIdDlgCancel;
    });
    c.command(30060);
}

const kz::ScreenRegistrar typeList("DEXPDLG", [](kz::ScreenContext& c) {
    offerMail(c);
    c.command(30060);
});
const kz::ScreenRegistrar text("IDD_TEXT_EXPORT", [](kz::ScreenContext& c) { throughTypeList(c, "Text", 1); });
const kz::ScreenRegistrar xbase("IDD_XBASE_EXPORT", [](kz::ScreenContext& c) { throughTypeList(c, "Xbase", 1); });
const kz::ScreenRegistrar sheet("IDD_WORKSHEET_EXPORT",
                                [](kz::ScreenContext& c) { throughTypeList(c, "Worksheet", 1); });
const kz::ScreenRegistrar delimited("IDD_CSV_EXPORT",
                                    [](kz::ScreenContext& c) { throughTypeList(c, "Text Data File", 1); });
const kz::ScreenRegistrar rtf("IDD_RTF_EXPORT",
                              [](kz::ScreenContext& c) { throughTypeList(c, "Rich Text Format (RTF)", 1); });
const kz::ScreenRegistrar mailOptions("10074", [](kz::ScreenContext& c) { throughTypeList(c, "Text", 1028); });

const kz::ScreenRegistrar htmlLocation("10055", [](kz::ScreenContext& c) { sheetThroughTypeList(c, "HTML", 0); });
const kz::ScreenRegistrar htmlBackground("10053", [](kz::ScreenContext& c) { sheetThroughTypeList(c, "HTML", 1); });
const kz::ScreenRegistrar htmlBorder("10054", [](kz::ScreenContext& c) { sheetThroughTypeList(c, "HTML", 2); });
const kz::ScreenRegistrar viewerInput("24464",
                                      [](kz::ScreenContext& c) { sheetThroughTypeList(c, "ActiveX Viewer File", 0); });
const kz::ScreenRegistrar viewerTag("25464",
                                    [](kz::ScreenContext& c) { sheetThroughTypeList(c, "ActiveX Viewer File", 1); });
const kz::ScreenRegistrar viewerPreview("10057", viewerPagePreview);

}  // namespace
