// Opening the item dialogs from the launcher window.
#include "batch/item_dialogs.h"

#include <memory>

#include "batch/launcher_window.h"
#include "dialogs/launcher/copy_settings_dialogs.h"
#include "dialogs/launcher/data_source_dialog.h"
#include "dialogs/launcher/destination_dialog.h"
#include "dialogs/launcher/launcher_settings_dialog.h"
#include "dialogs/launcher/master_table_dialogs.h"
#include "dialogs/launcher/pages_parameters_dialogs.h"
#include "dialogs/launcher/query_dialog.h"
#include "dialogs/launcher/relations_dialogs.h"
#include "dialogs/launcher/runner_item_access.h"
#include "dialogs/launcher/scope_dialog.h"
#include "dialogs/launcher/small_windows.h"
#include "dialogs/launcher/timer_dialog.h"
#include "launcher/launcher_session.h"

namespace kz::batch {
namespace {

using launcher::ItemDialog;
using launcher::LauncherSession;

// The schedule switched by the timer dialog: the session arms it; clearing
// empties the status box.
class SessionSchedule : public launcher::ScheduleSwitch {
public:
    // Keeps only a reference: the session must outlive the openers that share this object.
    explicit SessionSchedule(LauncherSession& session) : session_(session) {}
    void enableTimer(bool on) override { session_.EnableTimer(on); }
    // Goes through the session's view; when that is the launcher window, setting the status also
    // starts or stops its ticking to match the session.
    void clearStatus() override { session_.view().setTimerStatus("", false); }

private:
    LauncherSession& session_;
};

// False when there is no current item as well, so the choices below then fall to the SQL dialogs.
bool isXbase(const LauncherSession& s) { return s.set.current() != nullptr && s.set.current()->isXbase(); }

}  // namespace

// Fills the window's table of openers, one function for each dialog kind. Nothing opens here: the
// window calls an opener later with itself as parent and its session, and passes the returned bool
// on to whoever asked for the dialog.
void installItemDialogs(LauncherWindow& window, LauncherSession& session) {
    // Made once and shared: the openers that need it capture the pointer by value, which keeps the
    // object alive after this function returns.
    auto access = std::make_shared<launcher::RunnerItemAccess>(session.runner());
    auto schedule = std::make_shared<SessionSchedule>(session);
    // Holds the window by reference, which is enough because this helper is used only until the
    // function returns.
    const auto on = [&window](ItemDialog d, LauncherWindow::DialogOpener opener) {
        window.setDialogOpener(d, std::move(opener));
    };
    // Printer names and the export path are read when the dialog opens, so a change after
    // registration is still seen.
    on(ItemDialog::Output, [](QWidget* w, LauncherSession& s) {
        return launcher::runDestinationDialog(w, s.set, launcher::installedPrinterNames(), s.settings().ExportPath);
    });
    on(ItemDialog::PageSettings,
       [](QWidget* w, LauncherSession& s) { return launcher::runPageSettingsDialog(w, s.set); });
    on(ItemDialog::Parameters, [](QWidget* w, LauncherSession& s) { return launcher::runParametersDialog(w, s.set); });
    on(ItemDialog::Queries, [access](QWidget* w, LauncherSession& s) {
        return launcher::runQueryDialog(w, s.set, s.savedSettings, *access);
    });
    on(ItemDialog::Scope,
       [](QWidget* w, LauncherSession& s) { return launcher::runScopeDialog(w, s.set, s.savedSettings); });
    on(ItemDialog::DataSource, [access](QWidget* w, LauncherSession& s) {
        return launcher::runDataSourceDialog(w, s.set, s.savedSettings, *access);
    });
    // The item's kind is tested at each opening, since one window serves xBase and SQL items in
    // turn.
    on(ItemDialog::MasterInfo, [access](QWidget* w, LauncherSession& s) {
        return isXbase(s) ? launcher::runMasterInfoDialog(w, s.set, s.savedSettings, s.settings())
                          : launcher::runMasterInfoSqlDialog(w, s.set, s.savedSettings, *access);
    });
    on(ItemDialog::Relations, [access](QWidget* w, LauncherSession& s) {
        return isXbase(s) ? launcher::runRelationsDialog(w, s.set, s.savedSettings, s.settings())
                          : launcher::runJoinsDialog(w, s.set, s.savedSettings, *access);
    });
    on(ItemDialog::CopyScope, [access](QWidget* w, LauncherSession& s) {
        return launcher::runCopyScopeDialog(w, s.set, s.savedSettings, *access);
    });
    on(ItemDialog::CopyParameters,
       [](QWidget* w, LauncherSession& s) { return launcher::runCopyParametersDialog(w, s.set); });
    on(ItemDialog::Instructions,
       [](QWidget* w, LauncherSession& s) { return launcher::runInstructionsDialog(w, s.set); });
    // The dialog is handed the schedule switch, so it can arm the session's timer without knowing
    // the session.
    on(ItemDialog::Timer,
       [schedule](QWidget* w, LauncherSession& s) { return launcher::runTimerDialog(w, s.set, *schedule); });
    on(ItemDialog::FileSettings, [access](QWidget* w, LauncherSession& s) {
        return launcher::runLauncherSettingsDialog(w, s.settings(), s.set, *access);
    });
    // Answers true itself, because false is what the window reports for a dialog that has no
    // opener.
    on(ItemDialog::About, [](QWidget* w, LauncherSession&) {
        launcher::runAboutDialog(w);
        return true;
    });
}

}  // namespace kz::batch
