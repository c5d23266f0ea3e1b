// "DRepSave": the name a report is stored under in a report library. The
// library's reports are offered in the name box's list; another library
// may be chosen; a name already in the library (in any case) is replaced
// only when the user says so.
#include <strings.h>

#include "dialogs/shell/library_dialogs.h"
#include "dialogs/shell/library_list.h"
#include "document/kz_doc.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "platform/ui/message_dialog.h"

namespace kz::shell {

namespace {

// Controls of "DRepSave".
constexpr int kName = 200;
constexpr int kLibraryName = 201;
constexpr int kOpenLibrary = 202;
constexpr std::size_t kMaxEntryName = 30;

constexpr unsigned kStrUntitled = 120;
constexpr unsigned kStrOpenReport = 229;
constexpr unsigned kStrSaveReport = 231;
constexpr unsigned kStrOverwriteReport = 232;
constexpr unsigned kStrLibraryFilter = 306;
constexpr unsigned kStrInvalidName = 697;
constexpr unsigned kStrInvalidLibrary = 752;
constexpr unsigned kHelpLibrarySave = 1032;
constexpr unsigned kHelpOpenLibrary = 1055;

std::string fileNameOf(const std::string& path) { return std::string(files::fileNamePart(path)); }

// The name first offered: the entry's own for a report of a library, the
// report file's name without its extension, else "Untitled".
std::string proposedName(const CKzDoc& doc) {
    if (!doc.pathName.empty() && !doc::isCompoundFile(doc.pathName)) return doc.titleName;
    if (doc.reportName.empty()) return messageText(kStrUntitled);
    std::string name = fileNameOf(doc.reportName);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

void fillNames(DialogHost& h, const LibraryList& list) {
    h.clearList(kName);
    for (const auto& entry : list.entries()) h.addListItem(kName, entry.name);
}

}  // namespace

bool LibraryOpenDialog::askSaveName(CKzDoc& doc, std::string& library, std::string& name) {
    LibraryList list(doc);
    std::string chosenLibrary = library;
    std::string chosenName;
    const std::string proposed = proposedName(doc);
    const int result = runDialog("DRepSave", [&](DialogHost& h, DialogEvent e, int id, std::intptr_t value) {
        if (e == DialogEvent::Init) {
            h.setItemLimit(kName, static_cast<int>(kMaxEntryName));
            h.setItemText(kLibraryName, fileNameOf(chosenLibrary));
            // A library that cannot be read leaves the name box empty.
            std::string error;
            if (!list.Fill(chosenLibrary, &error)) {
                showMessage(kMsgError, error);
                return true;
            }
            fillNames(h, list);
            h.setCurrentIndex(kName, -1);
            h.setItemText(kName, proposed);
            h.setFocusItem(kName);
            return true;
        }
        switch (id) {
        case kName: {
            // A report picked from the list shows its comment.
            if (value >= 0 && value < static_cast<std::intptr_t>(list.entries().size())) {
                const std::string& comment = list.entries()[static_cast<std::size_t>(value)].comment;
                showStatus(comment.empty() ? libraryStatusText(chosenLibrary) : comment);
            }
            return true;
        }
        case kOpenLibrary: {
            FileDialogRequest request;
            request.title = messageText(kStrOpenReport);
            request.filter = messageText(kStrLibraryFilter);
            request.defaultExtension = "KZD";
            request.initialDirectory = doc.libraryDirectory;
            request.helpContext = kHelpOpenLibrary;
            const FileDialogAnswer answer = fileDialogs().ask(request);
            const bool chosen =
                answer.path && !answer.path->empty() && strcasecmp(answer.path->c_str(), chosenLibrary.c_str()) != 0;
            if (chosen) {
                // Only a library the report can be written into is taken.
                LibraryFile* target = doc.OpenReportLibrary(*answer.path, doc::LibraryUse::Save, nullptr);
                if (!target) {
                    showMessage(kMsgError, messageText(kStrInvalidLibrary));
                    h.setFocusItem(kName);
                    return true;
                }
                doc.Library().CloseLibraryFile(target);
                std::string error;
                LibraryList other(doc);
                if (!other.Fill(*answer.path, &error)) {
                    showMessage(kMsgError, error);
                    h.setFocusItem(kName);
                    return true;
                }
                list = std::move(other);
                chosenLibrary = *answer.path;
                h.setItemText(kLibraryName, fileNameOf(chosenLibrary));
                fillNames(h, list);
                h.setCurrentIndex(kName, -1);
                h.setItemText(kName, proposed);
            }
            // No other library: what the user typed stays.
            h.setFocusItem(kName);
            return true;
        }
        case kIdDlgOk: {
            std::string typed = h.itemText(kName).substr(0, kMaxEntryName);
            while (!typed.empty() && typed.back() == ' ') typed.pop_back();
            if (typed.find_first_not_of(' ') == std::string::npos) {
                showMessage(kMsgError, messageText(kStrInvalidName));
                h.setFocusItem(kName);
                return true;
            }
            for (const auto& entry : list.entries()) {
                if (strcasecmp(entry.name.c_str(), typed.c_str()) != 0) continue;
                // A warning: the stored report is lost on Yes.
                MessageLook look;
                look.iconType = kMsgWarning;
                const int answer =
                    showMessageCaptioned(kMsgYesNoCancel, messageText(kStrOverwriteReport, {std::string_view(typed)}),
                                         messageText(kStrSaveReport), look);
                if (answer != kIdYes) {
                    h.setFocusItem(kName);
                    return true;
                }
                break;
            }
            chosenName = typed;
            h.endDialog(kIdDlgOk);
            return true;
        }
        case kIdDlgHelp: ui::showHelp(static_cast<int>(kHelpLibrarySave)); return true;
        default: return false;
        }
    });
    showStatus({});
    if (result != kIdDlgOk || chosenName.empty()) return false;
    library = chosenLibrary;
    name = chosenName;
    return true;
}

}  // namespace kz::shell
