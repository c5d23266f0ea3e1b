// The session's start-up, end, set file commands and caption.
#include "launcher/launcher_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/launcher_text.h"
#include "launcher/set_file.h"
#include "launcher/set_log.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/files/unreadable_file.h"

namespace kz::launcher {

namespace {

// Puts the purge's question to the user as a launcher box; an answer other than Yes counts as a
// refusal.
class AskingPurge : public PurgeQuestion {
public:
    bool confirm(const std::string& question) override {
        return launcherMessage(kMsgQuestionYes, question, "File Purge") == kIdYes;
    }
};

}  // namespace

int launcherMessage(int type, const std::string& text, const std::string& caption, int iconType) {
    // The launcher offers no help from its boxes: none has a Help button.
    return showMessageCaptioned(type, text, caption, MessageLook{false, iconType});
}

// One shared view that the constructor points view_ at, so calls through view_ have a target
// before setView is called.
LauncherView& noLauncherView() {
    static LauncherView none;
    return none;
}

LauncherSession::LauncherSession(ItemRunner& runner, LauncherSettings& settings, LauncherClock& clock)
    : runner_(runner), settings_(settings), clock_(clock), view_(&noLauncherView()) {}

bool LauncherSession::startLibraries(bool xbaseReady, bool sqlReady) {
    if (!xbaseReady && !sqlReady) {
        launcherMessage(kMsgError,
                        "Unable to access K&Z  runtime files.\r\n\r\nTo use Batchstart Launcher, you must either "
                        "install \r\nThe runtime utilities, or copy the specific \r\nfiles needed. See the "
                        "documentation on\r\ndistributing reports for a list of these files. \r\n\r\nExiting "
                        "Batchstart Launcher.");
        return false;
    }
    // Set before NewSet, because NewSet refreshes the caption and the caption carries this note.
    // It is empty when both libraries are ready.
    EditionNote = xbaseReady && sqlReady ? "" : (sqlReady ? "SQL Only" : "Xbase Only");
    NewSet();
    // The File menu lists the recent sets of the stored settings from the start.
    view_->updateRecentMenu(recentMenuEntries());
    return true;
}

bool LauncherSession::applyCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return true;
    // Stored by its full path: the recent list must name one set once, and
    // name it still when the launcher starts in another folder.
    std::string path = args[0];
    std::error_code ec;
    // An empty argument or a failed lookup leaves the path as typed. Normalising works on the text
    // alone: "/a/b/../x.set" becomes "/a/x.set".
    if (const auto full = std::filesystem::absolute(path, ec); !ec && !path.empty())
        path = full.lexically_normal().string();
    // The word counts just when it is the second of exactly two; with a third word the set is
    // opened without it. Here the wish is merely recorded, for runOnStart to report.
    RunOnStart = args.size() == 2 && codepage::equalNoCase(trimText(args[1]), "/RUN");
    if (!OpenReportSet(path)) {
        launcherMessage(kMsgInformation | kMsgNoIcon, "Error in command line.");
        return false;
    }
    return true;
}

// The timer question comes first and is asked just when the schedule is armed. Refusing it ends
// the matter, so the user is not also asked about saving.
bool LauncherSession::queryClose() {
    if (timerArmed_ && launcherMessage(kMsgOkCancel, "Timer is set. Quit anyway?") != kIdOk) return false;
    return PromptSave();
}

void LauncherSession::end() {
    // 0 means that no report is held. The type goes along because the report must be released in
    // the library that chose it.
    if (runner_.ChosenReport != 0) runner_.CallEndReport(runner_.ChosenReport, runner_.ChosenReportType);
    lock_.close();
}

void LauncherSession::refreshCaption() { view_->setCaption(caption()); }

// Built up in a fixed order, for example "Daily.set - Batchstart Launcher (Read Only) - SQL Only".
// It must be refreshed after a change to the path, ReadOnlyMode or EditionNote.
std::string LauncherSession::caption() const {
    // The set's path is the file system's; the window shows ANSI text.
    std::string c = files::fromNativePath(FileNamePart(set.FilePath)) + " - " + kLauncherTitle;
    if (ReadOnlyMode) c += " (Read Only)";
    if (!EditionNote.empty()) c += " - " + EditionNote;
    return c;
}

std::vector<std::string> LauncherSession::recentMenuEntries() const {
    std::vector<std::string> out;
    int i = 0;
    for (const std::string& path : settings_.RecentSets) {
        // The list keeps the file system's paths; the menu shows ANSI text.
        const std::string name = files::fromNativePath(path);
        const std::string folder = FolderPart(name);
        // A set lying in the Report Set Path is shown by its bare name, others by a path shortened
        // to 40. The test for an empty folder keeps a path without a folder from matching a
        // setting that is empty too.
        const std::string shown = !folder.empty() && codepage::equalNoCase(folder, trimText(settings_.ReportSetPath))
                                      ? FileNamePart(name)
                                      : ShortenPath(name, 40);
        out.push_back("&" + std::to_string(++i) + " " + shown);
    }
    return out;
}

// Drops the current set without asking, so callers holding edits go through PromptSave first, as
// FileOpen and openRecent do. OpenReportSet also uses it to clear the way for the set it reads.
void LauncherSession::NewSet() {
    // The schedule is disarmed before the set is emptied, so it cannot fire for the set that
    // follows; its date and time survive as texts and must be armed anew.
    EnableTimer(false);
    const std::string date = set.TimerDate, time = set.TimerTime, instructions = set.Instructions;
    const char display = set.DisplayInstructions;
    clearSet(set);
    // The schedule and the instructions stay for the next set.
    set.TimerDate = date;
    set.TimerTime = time;
    set.Instructions = instructions;
    set.DisplayInstructions = display;
    ReadOnlyMode = false;
    view_->fillReportList(set);
    FillBoxes(-1);
    lock_.close();
    refreshCaption();
    view_->enableControls();
    // Cleared last, so that nothing done above while emptying the set and filling the window
    // leaves it marked as changed.
    set.Changed = false;
}

// True means the caller may go on and drop the set: nothing was changed, the changes were saved,
// or the user answered No. Cancel gives false.
bool LauncherSession::PromptSave() {
    if (!set.Changed) return true;
    const int answer =
        launcherMessage(kMsgYesNoCancel, "Save changes to " + shownName(FileNamePart(set.FilePath)) + "?");
    if (answer == kIdYes) {
        FileSave();
        // FileSave answers nothing, and its dialog may be cancelled or its write fail. SaveSet
        // clears Changed just on success, so the flag tells whether the edits are on disk.
        return !set.Changed;
    }
    return answer == kIdNo;
}

bool LauncherSession::OpenReportSet(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        launcherMessage(kMsgInformation, shownName(path) + "\r\nFile not found.");
        return true;
    }
    // A folder, a device, a pipe or a file too large is there but is no
    // set: said as it is.
    if (const auto cause = files::unreadableFileCause(path, files::kWholeFileLimit)) {
        launcherMessage(kMsgInformation, *cause);
        return true;
    }
    // The checks above come before this on purpose: a path that is missing or unreadable leaves
    // the current set, its lock and its schedule alone. From here on the old set is gone.
    NewSet();
    if (settings_.AutoPurgeLog) {
        AskingPurge ask;
        std::string error;
        // A purge that stops without an error text, is passed over silently; in either case
        // opening goes on.
        if (!PurgeTextFile(LogFileName(path), settings_.AutoPurgeLimit, settings_.AutoPurgeDownTo, &ask, &error) &&
            !error.empty())
            launcherMessage(kMsgWarning, "Error in Purge Text File.\r\r" + error);
    }
    // The lock is tried before the text is read, so the set is read under it. It is taken even
    // when read-only was asked for; that wish just sets the mode. A refused lock does not stop the
    // opening, but forces read-only.
    if (lock_.OpenAndLockFile(path)) {
        ReadOnlyMode = OpenReadOnlyRequested;
    } else {
        launcherMessage(kMsgInformation, lock_.refusal() == SetFileLock::Refusal::Taken
                                             ? "This file is locked or currently open by another user.\rOpening "
                                               "read-only."
                                             : "This file cannot be written.\rOpening read-only.");
        ReadOnlyMode = true;
    }
    std::string why;
    const auto text = files::readRegularFile(path, files::kWholeFileLimit, &why);
    // Read into a set of its own, so that a failure halfway leaves the empty set made by NewSet
    // and not a half-filled one.
    ReportSet read;
    read.FilePath = path;
    SetReadResult r = text ? readSetText(*text, read) : SetReadResult{};
    // The set reader's own error goes first; the reason the file could not be read fills in when
    // there is none.
    if (r.error.empty()) r.error = why;
    if (r.outcome == SetReadResult::Outcome::Unrecognized) {
        launcherMessage(kMsgInformation, "Unrecognized file format.");
        refreshCaption();
        return true;
    }
    // Said before the outcome is tested, so the user learns of the old format even when the
    // reading then fails.
    if (r.isOldFormat()) launcherMessage(kMsgInformation, oldFormatMessage(r.versionText), "Open Report Set");
    if (r.outcome != SetReadResult::Outcome::Read) {
        launcherMessage(kMsgWarning, r.error.empty() ? "Error opening file." : "Error opening file.\r\n" + r.error);
        // The session goes back to an empty, writable set with no file locked. This is the one
        // path that answers false, which applyCommandLine turns into its own message.
        lock_.close();
        ReadOnlyMode = false;
        refreshCaption();
        return false;
    }
    set = std::move(read);
    set.Changed = false;
    if (!r.notes.empty()) {
        std::string cut = "Some values are longer than the launcher takes and were cut:";
        // Keeps the box to a readable height: 13 notes give ten lines and "and 3 more".
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < r.notes.size() && i < kShown; ++i) cut += "\r\n" + r.notes[i];
        if (r.notes.size() > kShown) cut += "\r\nand " + std::to_string(r.notes.size() - kShown) + " more";
        launcherMessage(kMsgInformation, cut);
    }
    view_->fillReportList(set);
    if (set.ItemCount() > 0) selectItem(0);
    refreshCaption();
    // Done just after a successful read, so a file that could not be opened does not enter the
    // recent list.
    UpdateFileListArray(settings_.RecentSets, path);
    view_->updateRecentMenu(recentMenuEntries());
    view_->enableControls();
    set.Changed = false;
    // Comes last, when the list, the controls and the caption already show the new set.
    if (set.DisplayInstructions == 'Y') view_->openDialog(ItemDialog::Instructions);
    return true;
}

bool LauncherSession::SaveSet(const std::string& path) {
    // The set's own file stays locked through the save: the new file is
    // locked before it takes the name. Another file must be free.
    const bool ours = lock_.holds(path);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // The lock test is skipped for the session's own file, whose lock is no obstacle. Write
    // permission is tested for an existing file in both cases; a new name skips both tests.
    if (exists && ((!ours && SetFileLock::lockedByOther(path)) || ::access(path.c_str(), W_OK) != 0)) {
        launcherMessage(kMsgInformation, "Unable to open file. It may be read-only or in use by someone else.");
        return false;
    }
    std::string error;
    if (!saveSetFile(set, path, &error, &lock_)) {
        launcherMessage(kMsgWarning, "The report set " + shownName(path) + " could not be saved: " + error +
                                         ".\r\nThe file is as it was before.");
        return false;
    }
    // Path, recent list and flags change just after the file is written. After a failure the set
    // keeps its old name and stays marked as changed, so PromptSave asks again.
    set.FilePath = path;
    UpdateFileListArray(settings_.RecentSets, path);
    view_->updateRecentMenu(recentMenuEntries());
    set.Changed = false;
    // A set opened read-only and saved under another name can be edited and saved normally from
    // here on.
    ReadOnlyMode = false;
    refreshCaption();
    return true;
}

void LauncherSession::FileOpen() {
    if (!PromptSave()) return;
    // Cleared before the dialog, so a cancelled dialog does not leave an earlier read-only wish
    // standing.
    OpenReadOnlyRequested = false;
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = "Open Report Set";
    request.filter = "Report Sets (*.set,*.kzs)|*.set;*.kzs|All files (*.*)|*.*|";
    request.defaultExtension = "set";
    request.initialDirectory = LastSetFolder.empty() ? settings_.ReportSetPath : LastSetFolder;
    request.helpContext = 330;
    request.checkBoxText = "Open as &read-only";
    const FileDialogAnswer answer = fileDialogs().ask(request);
    if (!answer.path) return;
    OpenReadOnlyRequested = answer.checkBoxChecked;
    LastSetFolder = FolderPart(*answer.path);
    // The dialog names the file as names are stored; the set is kept by
    // the file system's path.
    OpenReportSet(files::resolvePath(*answer.path).string());
}

void LauncherSession::FileSave() {
    if (ReadOnlyMode) {
        if (launcherMessage(kMsgOkCancel,
                            shownName(FileNamePart(set.FilePath)) +
                                " is read only.\r\n\r\nWould you like to save it under a different name?",
                            kLauncherTitle, kMsgInformation) == kIdOk)
            FileSaveAs();
        return;
    }
    std::error_code ec;
    // A named set whose file has since been deleted or moved goes to Save As instead of being
    // created again unasked.
    if (!set.isUntitled() && !set.FilePath.empty() && std::filesystem::is_regular_file(set.FilePath, ec))
        SaveSet(set.FilePath);
    else
        FileSaveAs();
}

void LauncherSession::FileSaveAs() {
    // The dialog is given names as names are kept (ANSI).
    const PathParts parts = SplitPath(files::fromNativePath(set.FilePath));
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = "Save As";
    request.filter = "Report Sets (*.set)|*.set|All files (*.*)|*.*|";
    request.defaultExtension = "set";
    request.initialDirectory = parts.folder.empty() ? settings_.ReportSetPath : parts.folder;
    request.initialName = parts.baseName + "." + parts.extension;
    const FileDialogAnswer answer = fileDialogs().ask(request);
    if (!answer.path) return;
    const std::string chosen = files::resolvePath(*answer.path).string();
    // Remembered before the replace question, so the next open dialog starts in this folder even
    // if the user declines to replace.
    LastSetFolder = FolderPart(*answer.path);
    std::error_code ec;
    if (std::filesystem::exists(chosen, ec) && launcherMessage(kMsgYesNoCancel, "Replace existing file?") != kIdYes)
        return;
    SaveSet(chosen);
}

void LauncherSession::openRecent(int index) {
    if (index < 0 || index >= static_cast<int>(settings_.RecentSets.size())) return;
    if (!PromptSave()) return;
    // Must be a copy: OpenReportSet moves this entry to the top of the same list, which would
    // leave a reference pointing at another entry or at freed text.
    const std::string path = settings_.RecentSets[static_cast<std::size_t>(index)];
    OpenReportSet(path);
}

}  // namespace kz::launcher
