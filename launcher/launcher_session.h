#pragma once
// The launcher's session: the open report set with its file lock and
// read-only state, the file commands (new, open, save, save as, recent
// sets), showing and editing items, running items and the whole set with
// the set's log, the schedule, start-up and the end. Plain C++: questions
// and messages go through the message sink and the file dialogs of
// platform/dialogs, the window through LauncherView.
#include <string>
#include <vector>

#include "launcher/item_runner.h"
#include "launcher/launcher_clock.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_view.h"
#include "launcher/report_set.h"
#include "launcher/saved_report_settings.h"
#include "launcher/set_file_lock.h"

namespace kz::launcher {

inline constexpr const char* kLauncherTitle = "Batchstart Launcher";

// What a run of the set or of one item came to.
struct SetRunOutcome {
    int ran = 0;     // items run
    int failed = 0;  // items that failed
    bool cancelled = false;
    std::string logText;
};

class LauncherSession {
public:
    LauncherSession(ItemRunner& runner, LauncherSettings& settings, LauncherClock& clock = systemClock());

    void setView(LauncherView& view) { view_ = &view; }
    LauncherView& view() { return *view_; }

    // ---- start-up and end
    // Starts both run-time libraries: false when neither is there (the
    // message has been shown).
    bool startLibraries(bool xbaseReady, bool sqlReady);
    // The command line after the program name: a set path, optionally
    // followed by "/RUN" (any case) as its only other word. Opens the set;
    // with "/RUN" runs it. Answers false when the set could not be opened.
    bool applyCommandLine(const std::vector<std::string>& args);
    bool runOnStart() const { return RunOnStart; }
    // Closing the window: true when it may close (the timer question and
    // PromptSave answered).
    bool queryClose();
    // SaveSettingsAndEnd's work: the recent list goes into the settings,
    // the held report is ended, the set file unlocked.
    void end();

    // ---- the set and its file
    ReportSet set;
    bool ReadOnlyMode = false;
    bool OpenReadOnlyRequested = false;
    std::string EditionNote;
    bool RunOnStart = false;
    std::string LastSetFolder;
    bool RunInProgress = false;
    SavedReportSettings savedSettings;

    void NewSet();
    bool PromptSave();
    bool OpenReportSet(const std::string& path);
    bool SaveSet(const std::string& path);
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void openRecent(int index);
    std::string caption() const;
    // The recent list's menu entries: "&1 Daily.set"...
    std::vector<std::string> recentMenuEntries() const;
    const std::string& LogFile() const { return logFile_; }

    // ---- items
    void selectItem(int index);
    void FillBoxes(int index);
    void AddReportItem();
    void deleteSelected();
    void moveSelected(int step);
    void duplicateSelected();
    // A drag of the current item dropped on gap g of the list (gap 0 before
    // the first row).
    void dropAtGap(int gap);
    // The description box's text changed by the user.
    void setDescription(const std::string& text);
    void copyQueries();
    // The user asks for the items' passwords to be stored in the set file
    // (after the warning, which may be cancelled) or no longer stored.
    // Answers whether they are stored now.
    bool setStorePasswords(bool on);
    void copyPrinter();
    // A check box or menu command that opens an item dialog.
    void openItemDialog(ItemDialog dialog);

    // ---- runs
    SetRunOutcome RunSet();
    SetRunOutcome RunItem();
    void PreviewItem();
    void OpenLogFile();
    // After a run with errors: asks whether to view the log (or, under
    // /RUN, says where it is).
    void offerLog();
    void EditLog(const std::string& text);

    // ---- the schedule
    // Arms the schedule from TimerDate and TimerTime (false when they do
    // not read as a date and time) or disarms it.
    bool EnableTimer(bool on);
    bool timerArmed() const { return timerArmed_; }
    // One tick of the schedule clock: runs the set once when its time has
    // passed, else blinks the status. Answers whether the set ran.
    bool tick();

    ItemRunner& runner() { return runner_; }
    LauncherSettings& settings() { return settings_; }

private:
    void refreshCaption();
    void afterEdit(int current);
    std::string logPath() const;

    ItemRunner& runner_;
    LauncherSettings& settings_;
    LauncherClock& clock_;
    LauncherView* view_;
    SetFileLock lock_;
    bool timerArmed_ = false;
    bool timerBold_ = false;
    LocalTime scheduledAt_{};
    std::string logFile_;
};

// The message box of the launcher: titled "Batchstart Launcher" unless a
// caption is given; iconType names the message type whose icon it shows in
// place of the type's own (-1: its own).
int launcherMessage(int type, const std::string& text, const std::string& caption = kLauncherTitle, int iconType = -1);

}  // namespace kz::launcher
