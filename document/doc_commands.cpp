// The File menu commands of the document: Open, Save, Save As and the
// question before a changed report is closed.
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "document/catalogue_step.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/repio.h"

namespace fs = std::filesystem;

namespace kz {

Outcome CKzDoc::OnSaveReport() {
    if (!reportName.empty() && !pathName.empty()) {
        if (kz::doc::isCompoundFile(pathName)) {
            if (SaveReportFile(pathName) != Outcome::Done) return Outcome::Failed;
            kz::doc::catalogueStep().reportSaved(*this);
            modified = false;
            return Outcome::Done;
        }
        // A report kept in a library (or an old file) is not written back there.
        MessageDialog(kz::kMsgError, kz::messageText(kStrNoLibraryRewrite));
    } else {
        MakeReportId();
    }
    return OnSaveReportAs();
}

Outcome CKzDoc::OnSaveReportAs() {
    RepIO()->saved = false;
    for (;;) {
        kz::FileDialogRequest request;
        request.mode = kz::FileDialogRequest::Mode::Save;
        request.title = kz::messageText(kStrSaveAs);
        const bool sql = edition == kz::Edition::Sql;
        request.filter = kz::messageText(sql ? kStrSqlReportFileFilter : kStrReportFileFilter);
        request.defaultExtension = sql ? "KQD" : "KZD";
        request.initialDirectory = libraryDirectory;
        request.initialName = titleName;
        request.helpContext = 1114;
        const kz::FileDialogAnswer answer = kz::fileDialogs().ask(request);
        // Without a dialog nothing was chosen and nothing saved: a failure,
        // so that a close does not drop the report as if it were saved.
        if (!answer.shown) return Outcome::Failed;
        if (!answer.path || answer.path->empty()) return Outcome::Declined;
        const auto chosen = std::make_optional(kz::files::resolvePath(*answer.path));
        std::error_code ec;
        if (fs::exists(*chosen, ec) && !kz::doc::isCompoundFile(*chosen) && fs::file_size(*chosen, ec) > 0) {
            // A report library is refused: reports are no longer written into libraries.
            std::uint16_t format = 5;
            if (kz::LibraryFile* lib = library_.OpenLibraryFile(*chosen, kz::LibraryShare::DenyWrite,
                                                                kz::LibraryAccess::Read, &format, 512)) {
                library_.CloseLibraryFile(lib);
                MessageDialog(kz::kMsgError, kz::messageText(kStrNoLibraryRewrite));
                continue;
            }
        }
        if (fs::exists(*chosen, ec)) {
            const int replace = MessageDialog(
                kz::kMsgYesNoCancel, kz::messageText(kStrFileExists, {std::string_view(chosen->filename().string())}));
            if (replace == kz::kIdNo) continue;
            if (replace != kz::kIdYes) return Outcome::Declined;
        }
        MakeReportId();  // Save As always makes a new identifier
        if (SaveReportFile(*chosen) != Outcome::Done) return Outcome::Failed;
        titleLocked = false;
        kz::doc::catalogueStep().reportSaved(*this);
        return Outcome::Done;
    }
}

Outcome CKzDoc::OpenReportDialog() {
    kz::FileDialogRequest request;
    request.mode = kz::FileDialogRequest::Mode::Open;
    request.title = kz::messageText(kStrOpenReport);
    request.filter = kz::messageText(kStrOpenReportFilter);
    request.defaultExtension = "KZD";
    request.initialDirectory = libraryDirectory;
    request.initialName = std::string(paths.get(kz::kPathReportFile));
    request.helpContext = 1055;
    const kz::FileDialogAnswer answer = kz::fileDialogs().ask(request);
    if (!answer.shown) return Outcome::Failed;
    if (!answer.path || answer.path->empty()) return Outcome::Declined;
    if (SaveModified() != Outcome::Done) return Outcome::Declined;
    const std::string path = kz::files::fromNativePath(kz::files::resolvePath(*answer.path));
    if (kz::doc::isCompoundFile(path)) {
        paths.set(kz::kPathReportFile, path);
        return OpenReportFile(path);
    }
    // Not a report file: a library. The library dialog picks its entry (or
    // another report file); without one the library's only report opens.
    const doc::LibraryChoice choice = libraryChooser->choose(*this, path);
    switch (choice.kind) {
    case doc::LibraryChoice::Kind::Cancelled: return Outcome::Declined;
    case doc::LibraryChoice::Kind::Entry: return OpenLibraryReport(choice.library, choice.name);
    case doc::LibraryChoice::Kind::ReportFile:
        paths.set(kz::kPathReportFile, choice.name);
        return OpenReportFile(choice.name);
    case doc::LibraryChoice::Kind::NotShown: break;
    }
    const bool sql = edition == kz::Edition::Sql;
    std::uint16_t format = sql ? 8 : 5;
    kz::LibraryFile* lib =
        library_.OpenLibraryFile(path, kz::LibraryShare::DenyWrite, kz::LibraryAccess::Read, &format, 512);
    if (!lib) {
        const unsigned id =
            library_.lastError() == kz::LibraryError::CannotOpen ? kStrCannotOpenLibrary : kStrErrorOpeningReport;
        MessageDialog(kz::kMsgError, kz::messageText(id) + "\n" + path);
        return Outcome::Failed;
    }
    const bool accepted = sql ? (format == 8 || format == 2) : (format == 5 || format == 0);
    kz::LibraryDirNode* dir = accepted ? library_.ReadLibraryDirectory(lib) : nullptr;
    std::string name;
    const bool several = dir && dir->next;
    if (dir && !dir->next) name = dir->name;
    kz::LibraryEngine::FreeLibraryDirectory(dir);
    library_.CloseLibraryFile(lib);
    if (name.empty()) {
        MessageDialog(kz::kMsgError, several ? kz::messageText(kStrLibraryHoldsSeveral, {std::string_view(path)})
                                             : kz::messageText(kStrCannotOpenLibrary) + "\n" + path);
        return Outcome::Failed;
    }
    return OpenLibraryReport(path, name);
}

Outcome CKzDoc::SaveModified() {
    if (runActive || previewOpen) return Outcome::Declined;  // a run or the preview keeps the report
    if (!reportOpen) return Outcome::Done;
    if (!modified) return Outcome::Done;
    const std::string name = reportName.empty() ? kz::messageText(kStrUntitled) : titleName;
    switch (MessageDialog(kz::kMsgYesNoCancel, kz::messageText(kStrSaveChanges, {std::string_view(name)}))) {
    case kz::kIdYes: {
        const Outcome saved = OnSaveReport();
        // The report may go only once it is saved.
        if (saved == Outcome::Done && modified) return Outcome::Failed;
        return saved;
    }
    case kz::kIdNo: return Outcome::Done;
    default: return Outcome::Declined;
    }
}

}  // namespace kz
