// kzscreens --launcher: each of the batch launcher's item dialogs opened on
// a small set (an Xbase and an SQL item with relations, joins, parameters
// and a query), pictured, then closed as a user cancels it. Dialogs opened
// from another dialog (the relation and join edits) are reached through
// their parent's Edit button.
#include "programs/kzscreens/launcher_screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "dialogs/launcher/copy_settings_dialogs.h"
#include "dialogs/launcher/data_source_dialog.h"
#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/destination_dialog.h"
#include "dialogs/launcher/launcher_settings_dialog.h"
#include "dialogs/launcher/master_table_dialogs.h"
#include "dialogs/launcher/pages_parameters_dialogs.h"
#include "dialogs/launcher/query_dialog.h"
#include "dialogs/launcher/relations_dialogs.h"
#include "dialogs/launcher/scope_dialog.h"
#include "dialogs/launcher/small_windows.h"
#include "dialogs/launcher/timer_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"

namespace kz {

namespace {

using launcher::ReportSet;

// Waits for the form to come up while open() runs: a dialog on the way to
// it is prepared (an Edit pressed); the form is pictured and everything
// then cancelled.
bool picture(const std::filesystem::path& file, const char* form, const std::function<void()>& open,
             const std::function<void(QDialog*)>& prepare = {}) {
    // Both flags outlive a single tick: prepared keeps a parent from being prepared twice, and
    // grabbed turns later ticks into cancels and becomes the return value.
    bool grabbed = false, prepared = false;
    QTimer poll;
    // At interval 0 the timer fires on passes of the event loop, including the loop a modal dialog
    // runs inside open(), so the lambda gets control before open() has returned.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Looked up afresh on each tick, because the topmost dialog changes as one opens over
        // another or closes. With none visible yet, the next tick tries again.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible()) return;
        if (!grabbed && d->objectName() == QLatin1String(form)) {
            QApplication::processEvents();
            // A failed write leaves grabbed false, so the dialog is still closed but the entry
            // counts as failed.
            grabbed = d->grab().save(QString::fromStdString(file.string()), "PNG");
            d->reject();
        } else if (!grabbed && prepare && !prepared) {
            // Set before the call, so the parent is prepared once. A later tick that finds the
            // parent still on top cancels it, so prepare must have its click queued by then.
            prepared = true;
            prepare(d);
        } else {
            // Takes one dialog per tick, from the top down. For frmRelationEdit the edit is
            // pictured and rejected first, then the relations dialog ends up here and open() can
            // return.
            d->reject();
        }
    });
    poll.start();
    open();
    poll.stop();
    if (!grabbed) std::fprintf(stderr, "kzscreens: %s did not open\n", file.filename().c_str());
    return grabbed;
}

// The order of the items matters: xbase and sql in runLauncherScreens pick index 0 and 1. Tables
// differ from the saved settings there, such as orders2026.dbf against orders.dbf, so the two
// sources can be told apart.
ReportSet sampleSet() {
    ReportSet set;
    set.Items.resize(2);
    launcher::ReportItem& x = set.Items[0];
    x.ReportType = launcher::kTypeXbase;
    x.RI_REPORT = "/reports/orders.kzd";
    x.RI_PRINTER = 'T';
    x.RI_OUTFILE = "/exports/orders.txt";
    x.RI_SCOPE = 'O';
    x.RI_LOSCOPE = "A";
    x.RI_HISCOPE = "M";
    x.RI_QUERY = 'C';
    x.RI_FILTER = "CITY = \"Paris\" .AND.  Not AMOUNT >= 100";
    x.RI_COPIES = 2;
    x.RI_BEGPAGE = 2;
    x.RI_ENDPAGE = 3;
    x.RI_MASTER = "/data/orders2026.dbf";
    x.MasterIndex = "orders.cdx";
    x.MasterIndexTag = "BYDATE";
    x.MasterIndexType = 'D';
    x.Parameters[0] = {"Year", "2026"};
    x.Parameters[1] = {"Region", "North"};
    x.Relations[0] = {"CUST", "/data/cust2026.dbf", "/data/cust2026.cdx", "ID"};
    launcher::ReportItem& s = set.Items[1];
    s.ReportType = launcher::kTypeSql;
    s.RI_REPORT = "/reports/orders.kqd";
    s.RI_PRINTER = 'P';
    s.RI_QUERY = 'S';
    s.DataSource = "Sales";
    s.UserName = "clerk";
    s.Password = "secret";
    s.RI_MASTER = "orders";
    s.Joins[0] = {"C", "customers_2026"};
    set.CurrentItem = 0;
    set.TimerDate = "12/24/2026";
    set.TimerTime = "06:00 am";
    set.Instructions = "Run after the month's invoices are posted.||Send the worksheet to accounting.";
    set.DisplayInstructions = 'Y';
    return set;
}

// Gives the same four names for either item, reading no report and leaving the string argument
// untouched. The sample filter uses two of them, CITY and AMOUNT.
struct SampleFields : launcher::ItemReportAccess {
    std::vector<std::string> fieldNames(launcher::ReportItem&, std::string*) override {
        return {"CITY", "AMOUNT", "CUSTOMER", "ORDER_DATE"};
    }
};

// Does nothing when no button has the name; the awaited dialog then stays away and picture()
// returns false.
void clickNamed(QDialog* d, const char* name) {
    if (auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name))) b->click();
}

// The click is queued rather than made at once, because it opens a dialog whose event loop would
// otherwise run inside the poll's tick. With d as context, it is dropped if the dialog is
// destroyed first.
void editFirstRow(QDialog* d, const char* list) {
    if (auto* l = d->findChild<QListWidget*>(QString::fromLatin1(list))) l->setCurrentRow(0);
    QTimer::singleShot(0, d, [d] { clickNamed(d, "cmdEdit"); });
}

}  // namespace

int runLauncherScreens(const std::filesystem::path& folder) {
    ui::installMessageHandler([] { return QApplication::activeWindow(); },
                              [] { return std::string(launcher::kLauncherCaption); });
    ui::installDialogHandler([] { return QApplication::activeWindow(); });
    ReportSet set = sampleSet();
    launcher::SavedReportSettings saved;
    saved.MasterTable = "/data/orders.dbf";
    saved.MasterIndex = "/data/orders.ndx";
    saved.LowScope = "A";
    saved.HighScope = "Z";
    saved.Filter = "AMOUNT > 0";
    saved.DataSource = "Sales";
    saved.Relations = {{"CUST", "/data/cust.dbf", "/data/cust.cdx", "ID"}, {"PROD", "/data/prod.dbf", "", ""}};
    saved.Joins = {{"C", "customers"}, {"E", "employees"}};
    launcher::LauncherSettings settings;
    settings.DataPath = "/data";
    settings.ExportPath = "/exports";
    SampleFields fields;
    launcher::ScheduleSwitch schedule;
    // Both selectors run inside open, after entry has copied the set, so the choice is undone with
    // the rest and each entry starts at item 0.
    const auto xbase = [&] { set.CurrentItem = 0; };
    const auto sql = [&] { set.CurrentItem = 1; };
    const std::vector<std::string> printers = {"Office", "Warehouse", launcher::kPdfPrinter};
    int failures = 0, pictures = 0;
    // The form name is both the object name waited for and part of the file name: frmTimer gives
    // batchstart-frmTimer.png.
    const auto entry = [&](const char* form, const std::function<void()>& open,
                           const std::function<void(QDialog*)>& prepare = {}) {
        ++pictures;
        // The dialogs work on the shared set, so it is copied whole and put back afterwards. The
        // saved settings, launcher settings and schedule are not restored between entries.
        const ReportSet before = set;
        if (!picture(folder / ("batchstart-" + std::string(form) + ".png"), form, open, prepare)) ++failures;
        set = before;
    };
    entry("frmDestination", [&] { xbase(), launcher::runDestinationDialog(nullptr, set, printers, "/exports"); });
    entry("frmTimer", [&] { launcher::runTimerDialog(nullptr, set, schedule); });
    entry("frmFileSettings", [&] { launcher::runLauncherSettingsDialog(nullptr, settings, set, fields); });
    entry("frmPageSettings", [&] { xbase(), launcher::runPageSettingsDialog(nullptr, set); });
    entry("frmParameters", [&] { xbase(), launcher::runParametersDialog(nullptr, set); });
    entry("frmCopyScope", [&] { xbase(), launcher::runCopyScopeDialog(nullptr, set, saved, fields); });
    entry("frmCopyParameters", [&] { xbase(), launcher::runCopyParametersDialog(nullptr, set); });
    entry("frmInstructions", [&] { launcher::runInstructionsDialog(nullptr, set); });
    entry("frmAbout", [&] { launcher::runAboutDialog(nullptr); });
    entry("frmQuery", [&] { xbase(), launcher::runQueryDialog(nullptr, set, saved, fields); });
    entry("frmScope", [&] { xbase(), launcher::runScopeDialog(nullptr, set, saved); });
    entry("frmMasterInfo", [&] { xbase(), launcher::runMasterInfoDialog(nullptr, set, saved, settings); });
    entry("frmMasterInfoSQL", [&] { sql(), launcher::runMasterInfoSqlDialog(nullptr, set, saved, fields); });
    entry("frmRelations", [&] { xbase(), launcher::runRelationsDialog(nullptr, set, saved, settings); });
    // The relations dialog does not bear the awaited name, so picture() hands it to prepare, which
    // opens the edit from its first row.
    entry(
        "frmRelationEdit", [&] { xbase(), launcher::runRelationsDialog(nullptr, set, saved, settings); },
        [](QDialog* d) { editFirstRow(d, "lstRelationAliases"); });
    entry("frmJoins", [&] { sql(), launcher::runJoinsDialog(nullptr, set, saved, fields); });
    entry(
        "frmJoinEdit", [&] { sql(), launcher::runJoinsDialog(nullptr, set, saved, fields); },
        [](QDialog* d) { editFirstRow(d, "lstJoinAliases"); });
    entry("frmDataSource", [&] { sql(), launcher::runDataSourceDialog(nullptr, set, saved, fields); });
    // The splash is modeless: pictured once it has laid itself out.
    ++pictures;
    // It cannot go through entry, because picture() looks only at the active modal window.
    QDialog* splash = launcher::showLauncherSplash({});
    QApplication::processEvents();
    if (splash == nullptr ||
        !splash->grab().save(QString::fromStdString((folder / "batchstart-frmSplash.png").string()), "PNG"))
        ++failures;
    if (splash != nullptr) splash->close();
    // The first number counts attempts, not files written: 18 entries and the splash make 19 even
    // when some failed.
    std::printf("kzscreens: %d pictures of the launcher's dialogs in %s, %d failed\n", pictures, folder.c_str(),
                failures);
    return failures;
}

}  // namespace kz
