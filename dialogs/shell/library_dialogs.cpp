/*
 * Lets the user pick a report from a library, and from the same dialog delete or copy entries,
 * change to another library or choose a report file. choose() keeps a LibraryList and a
 * LibraryChoice, which the dialog's handler updates event by event. After a delete or a new
 * reading of a library, showList and then showEntryInfo bring the controls up to date; the second
 * reads the selection that the first has set. Taking an entry or a report file fills in the choice
 * and ends the dialog, and closing it otherwise gives Cancelled.
 */
#include "dialogs/shell/library_dialogs.h"

#include <strings.h>

#include "dialogs/shell/library_list.h"
#include "document/kz_doc.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "platform/ui/message_dialog.h"

namespace kz::shell {

namespace {

// Controls of "DRepRead".
constexpr int kList = 200;
constexpr int kLibraryName = 201;
constexpr int kOpenFile = 202;
constexpr int kDelete = 203;
constexpr int kCopy = 205;
constexpr int kSaved = 208;
constexpr int kUserId = 209;
// Controls of "DREPCOPYNAME".
constexpr int kCopyName = 200;
constexpr int kCopyFrom = 201;
constexpr int kCopyTo = 202;
constexpr int kMaxEntryName = 30;

constexpr unsigned kStrOpenReport = 229;
constexpr unsigned kStrOpenFilter = 228;
constexpr unsigned kStrDeleteReport = 234;
constexpr unsigned kStrDeleteCaption = 235;
constexpr unsigned kStrCopyReportTo = 316;
constexpr unsigned kStrLibraryFilter = 306;
constexpr unsigned kStrSameLibrary = 632;
constexpr unsigned kStrLibraryWord = 233;
constexpr unsigned kStrInvalidName = 697;
constexpr unsigned kStrInvalidLibrary = 752;
constexpr unsigned kStrOpenCaption = 34;
constexpr unsigned kStrSaveChanges = 92;
constexpr unsigned kStrUntitled = 120;
constexpr unsigned kHelpLibraryOpen = 1031;
constexpr unsigned kHelpCopyName = 1067;

std::string fileNameOf(const std::string& path) { return std::string(files::fileNamePart(path)); }

// Compares the text alone, without regard to case; it serves for whole paths and for extensions.
bool sameFile(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The list, its selection and the buttons that need an entry.
void showList(DialogHost& h, const LibraryList& list, int select) {
    h.clearList(kList);
    for (const auto& entry : list.entries()) h.addListItem(kList, entry.name);
    const bool any = !list.entries().empty();
    // A negative select means no preference and picks the first entry. An empty list gets -1, no
    // selection, and the buttons that need an entry are turned off.
    h.setCurrentIndex(kList, any ? (select >= 0 ? select : 0) : -1);
    for (int id : {kIdDlgOk, kDelete, kCopy}) h.enableItem(id, any);
}

// The selected entry's save and user in the dialog, its comment (else the
// library) on the status bar.
void showEntryInfo(DialogHost& h, const LibraryList& list, LibraryOpenDialog& dialog) {
    const int index = h.currentIndex(kList);
    // An index out of range, as after the last entry is deleted, blanks both fields so that no
    // details of a former entry remain.
    const bool valid = index >= 0 && index < static_cast<int>(list.entries().size());
    h.setItemText(kSaved, valid ? list.entries()[index].saved : std::string());
    h.setItemText(kUserId, valid ? list.entries()[index].userId : std::string());
    const std::string comment = valid ? list.entries()[index].comment : std::string();
    dialog.showStatus(comment.empty() ? libraryStatusText(list.library()) : comment);
}

// Before another library or file is chosen, a changed report may be saved:
// false when the user cancelled (or the save did not happen).
bool savedBeforeChange(CKzDoc& doc, LibraryOpenDialog& dialog, const std::string& library) {
    // With no open report or no changes there is nothing to ask, and the status bar is left alone.
    if (!doc.reportOpen || !doc.modified) return true;
    dialog.showStatus(libraryStatusText(library));
    const std::string name = doc.reportName.empty() ? messageText(kStrUntitled) : doc.titleName;
    const int answer = showMessageCaptioned(kMsgYesNoCancel, messageText(kStrSaveChanges, {std::string_view(name)}),
                                            messageText(kStrOpenCaption));
    dialog.showStatus({});
    if (answer == kIdCancel) return false;
    if (answer == kIdNo) return true;
    // Yes lets the caller go on only if the save reports Done and the report is no longer marked
    // as modified.
    return doc.SaveReport(false) == Outcome::Done && !doc.modified;
}

// The library to copy into: asked until it is another library that can be
// written; empty when the user cancelled.
std::string askCopyTarget(CKzDoc& doc, LibraryOpenDialog& dialog, const std::string& source) {
    for (;;) {
        FileDialogRequest request;
        request.title = messageText(kStrCopyReportTo);
        request.filter = messageText(kStrLibraryFilter);
        // A QX5 source proposes QX5 for the copy, in upper or lower case; other sources propose
        // QV5.
        request.defaultExtension = sameFile(std::string(files::extensionPart(source)), "QX5") ? "QX5" : "QV5";
        request.initialDirectory = doc.libraryDirectory;
        request.helpContext = 1066;
        const FileDialogAnswer answer = fileDialogs().ask(request);
        // No path and an empty path both count as cancelled.
        if (!answer.path || answer.path->empty()) return {};
        if (sameFile(*answer.path, source)) {
            dialog.showStatus(messageText(kStrLibraryWord) + ": " + *answer.path);
            showMessage(kMsgError, messageText(kStrSameLibrary));
            continue;
        }
        // Opened for saving only to find out whether that works, and closed again at once. The
        // copy itself later gets just the path.
        if (LibraryFile* target = doc.OpenReportLibrary(*answer.path, doc::LibraryUse::Save, nullptr)) {
            doc.Library().CloseLibraryFile(target);
            return *answer.path;
        }
        showMessage(kMsgError, messageText(kStrInvalidLibrary));
    }
}

void copyEntry(CKzDoc& doc, LibraryOpenDialog& dialog, LibraryList& list, int index) {
    // The index is -1 when nothing is selected.
    if (index < 0 || index >= static_cast<int>(list.entries().size())) return;
    const std::string sourceName = list.entries()[index].name;
    // The report being copied is named on the status bar while its
    // destination is asked for.
    dialog.showStatus(sourceName);
    const std::string target = askCopyTarget(doc, dialog, list.library());
    if (target.empty()) return;
    runDialog("DREPCOPYNAME", [&](DialogHost& h, DialogEvent e, int id, std::intptr_t) {
        if (e == DialogEvent::Init) {
            h.setItemLimit(kCopyName, kMaxEntryName);
            h.setItemText(kCopyName, sourceName);
            h.setItemText(kCopyFrom, fileNameOf(list.library()));
            h.setItemText(kCopyTo, fileNameOf(target));
            return true;
        }
        if (id == kIdDlgOk) {
            // Cut to 30 first and then stripped of trailing blanks, so a blank left at the cut
            // goes too. A name of blanks alone ends up empty and is refused below, with the dialog
            // still open. Leading blanks stay.
            std::string name = h.itemText(kCopyName).substr(0, kMaxEntryName);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (name.empty()) {
                showMessage(kMsgError, messageText(kStrInvalidName));
                return true;
            }
            // index still fits: the list has not been filled again since it was checked at the
            // top.
            h.endDialog(list.Copy(index, target, name) ? 1 : 0);
            return true;
        }
        if (id == kIdDlgHelp) {
            ui::showHelp(static_cast<int>(kHelpCopyName));
            return true;
        }
        return false;
    });
}

}  // namespace

doc::LibraryChoice LibraryOpenDialog::choose(CKzDoc& doc, const std::string& library) {
    LibraryList list(doc);
    doc::LibraryChoice choice;
    choice.library = library;
    // Turns true at Init. Until then the handler declines other events, since the controls have
    // not been filled.
    bool filled = false;
    // A library that cannot be read opens no dialog.
    std::string error;
    if (!list.Fill(library, &error)) {
        showMessage(kMsgError, error);
        choice.kind = doc::LibraryChoice::Kind::Cancelled;
        return choice;
    }
    // OK or a double click takes the selected entry.
    auto take = [&](DialogHost& h) {
        const int index = h.currentIndex(kList);
        // Without a valid selection nothing happens and the dialog stays open.
        if (index < 0 || index >= static_cast<int>(list.entries().size())) return;
        choice.kind = doc::LibraryChoice::Kind::Entry;
        // The choice carries storedName, not the name that the list shows.
        choice.name = list.entries()[index].storedName;
        h.endDialog(kIdDlgOk);
    };
    const int result = runDialog("DRepRead", [&](DialogHost& h, DialogEvent e, int id, std::intptr_t value) {
        if (e == DialogEvent::Init) {
            h.setItemText(kLibraryName, fileNameOf(library));
            filled = true;
            // Preselects by the open report's name; if the search gives a negative index, showList
            // takes the first entry.
            showList(h, list, list.FindPrefix(doc.reportName));
            showEntryInfo(h, list, *this);
            h.setFocusItem(kList);
            return true;
        }
        if (!filled) return false;
        switch (id) {
        case kList:
            // Other notices from the list, such as a new selection, only refresh the details.
            if (value == kListDoubleClick) {
                take(h);
            } else {
                showEntryInfo(h, list, *this);
            }
            return true;
        case kIdDlgOk: take(h); return true;
        case kDelete: {
            const int index = h.currentIndex(kList);
            if (index < 0) return true;
            // A reference into the list, used for the question only, before Delete changes the
            // entries.
            const std::string& name = list.entries()[index].name;
            if (showMessageCaptioned(kMsgQuestionNo, messageText(kStrDeleteReport, {std::string_view(name)}),
                                     messageText(kStrDeleteCaption)) != kIdYes)
                return true;
            std::string error;
            if (!list.Delete(index, &error)) showMessage(kMsgError, error);
            // Selects the entry that moved up into the gap, or the one before it when the last was
            // deleted: of three entries, deleting index 2 selects 1. Deleting a sole entry gives
            // -1 and an empty list.
            showList(h, list, index < static_cast<int>(list.entries().size()) ? index : index - 1);
            showEntryInfo(h, list, *this);
            return true;
        }
        case kCopy: copyEntry(doc, *this, list, h.currentIndex(kList)); return true;
        case kOpenFile: {
            if (!savedBeforeChange(doc, *this, list.library())) return true;
            // A save may have written into this library: its list is read again.
            std::string ignored;
            // If this reading fails, the controls are not refreshed, no message appears and the
            // file is asked for all the same.
            if (list.Fill(list.library(), &ignored)) {
                showList(h, list, list.FindPrefix(doc.reportName));
                showEntryInfo(h, list, *this);
            }
            FileDialogRequest request;
            request.title = messageText(kStrOpenReport);
            request.filter = messageText(kStrOpenFilter);
            request.defaultExtension = "KZD";
            request.initialDirectory = doc.libraryDirectory;
            request.helpContext = 1055;
            const FileDialogAnswer answer = fileDialogs().ask(request);
            // Cancelling, or choosing the library already shown, returns to the dialog.
            if (!answer.path || answer.path->empty() || sameFile(*answer.path, list.library())) return true;
            // A report file ends the dialog and opens at once; another
            // library is listed in place of this one.
            LibraryList other(doc);
            std::string error;
            // A name that is neither a report library nor a template library is taken as a report
            // file. name then holds its full path, while library still names the one listed.
            if (!doc::isReportLibraryName(*answer.path) && !doc::isTemplateLibraryName(*answer.path)) {
                choice.kind = doc::LibraryChoice::Kind::ReportFile;
                choice.name = *answer.path;
                h.endDialog(kIdDlgOk);
                return true;
            }
            // Filled apart from list, so a library that cannot be read leaves the present list and
            // its display in place.
            if (!other.Fill(*answer.path, &error)) {
                showMessage(kMsgError, error);
                return true;
            }
            list = std::move(other);
            // Must change along with the list, or a later OK would pair an entry with the library
            // it did not come from.
            choice.library = *answer.path;
            h.setItemText(kLibraryName, fileNameOf(*answer.path));
            showList(h, list, -1);
            showEntryInfo(h, list, *this);
            return true;
        }
        case kIdDlgHelp: ui::showHelp(static_cast<int>(kHelpLibraryOpen)); return true;
        default: return false;
        }
    });
    if (result == -1) return {};  // no dialog could be shown
    // take() and the report file branch both end with kIdDlgOk. Any other result overrides the
    // kind, though library may by then name one opened in the dialog.
    if (result != kIdDlgOk) choice.kind = doc::LibraryChoice::Kind::Cancelled;
    return choice;
}

}  // namespace kz::shell
