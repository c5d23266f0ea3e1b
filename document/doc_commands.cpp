// The File menu commands of the document: Open, Save, Save As and the
// question before a changed report is closed.
#include <strings.h>

#include "platform/codepage/codepage.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "document/catalogue_step.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/pasted_pictures.h"
#include "document/repio.h"
#include "document/report_open.h"
#include "document/template_reports.h"

namespace fs = std::filesystem;

namespace kz {

namespace {

// "Creation of report libraries is no longer supported. ...  Save report
// using library extension?"
constexpr unsigned kStrSaveWithLibraryExtension = 7020;
constexpr unsigned kStrOpenTemplateLibrary = 1108;

// A library entry's name as a file name: leading blanks go; letters,
// digits, '.' and '_' stay and every other character becomes a blank.
std::string fileNameSafe(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool kept = kz::codepage::isAlpha(u) || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (out.empty() && !kept && c == ' ') continue;
        out += kept ? c : ' ';
    }
    return out;
}

// The question before a name with a library's extension and the one before
// a file is replaced carry the warning's icon.
constexpr kz::MessageLook kWarningIcon{true, kz::kMsgWarning};

bool hasLibraryExtension(const fs::path& path) {
    const std::string ext = path.extension().string();
    return strcasecmp(ext.c_str(), ".QV5") == 0 || strcasecmp(ext.c_str(), ".QX5") == 0;
}

}  // namespace

Outcome CKzDoc::OnSaveReport() {
    // A pasted picture gets its file first: a cancel there saves nothing.
    if (kz::doc::SaveClipboardImages(*this) != Outcome::Done) return Outcome::Declined;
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
    if (kz::doc::SaveClipboardImages(*this) != Outcome::Done) return Outcome::Declined;
    RepIO()->saved = false;
    kz::FileDialogRequest request;
    fs::path chosenBefore;
    request.mode = kz::FileDialogRequest::Mode::Save;
    request.title = kz::messageText(kStrSaveAs);
    const bool sql = edition == kz::Edition::Sql;
    request.filter = kz::messageText(sql ? kStrSqlReportFileFilter : kStrReportFileFilter);
    request.defaultExtension = sql ? "KQD" : "KZD";
    request.initialDirectory = libraryDirectory;
    // A report from a library offers its entry's name, made a safe file name.
    request.initialName = titleLocked ? fileNameSafe(titleName) : titleName;
    request.helpContext = 1114;
    for (bool again = false;; again = true) {
        if (again) {
            // A name refused below is offered again where it was chosen,
            // as the dialog stood when it was left.
            request.initialDirectory = kz::files::fromNativePath(chosenBefore.parent_path());
            request.initialName = kz::files::fromNativePath(chosenBefore.filename());
        }
        const kz::FileDialogAnswer answer = kz::fileDialogs().ask(request);
        // Without a dialog nothing was chosen and nothing saved: a failure,
        // so that a close does not drop the report as if it were saved.
        if (!answer.shown) return Outcome::Failed;
        if (!answer.path || answer.path->empty()) return Outcome::Declined;
        const auto chosen = std::make_optional(kz::files::resolvePath(*answer.path));
        chosenBefore = *chosen;
        std::error_code ec;
        // A new name with a library's extension is allowed after a warning.
        if (hasLibraryExtension(*chosen) && !fs::exists(*chosen, ec) &&
            kz::showMessageCaptioned(kz::kMsgQuestionNo, kz::messageText(kStrSaveWithLibraryExtension), {},
                                     kWarningIcon) != kz::kIdYes)
            continue;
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
            const std::string existing = kz::files::fromNativePath(chosen->filename());
            const int replace = kz::showMessageCaptioned(kz::kMsgYesNoCancel,
                                                         kz::messageText(kStrFileExists, {std::string_view(existing)}),
                                                         kz::messageText(kStrSaveReport), kWarningIcon);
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

Outcome CKzDoc::SaveReport(bool saveAs) {
    if (reportName.empty() || pathName.empty()) return OnSaveReportAs();
    if (!kz::doc::isCompoundFile(pathName)) {
        // A report of a library that can be written goes back into it.
        if (kz::LibraryFile* lib = OpenReportLibrary(pathName, kz::doc::LibraryUse::Save, nullptr)) {
            library_.CloseLibraryFile(lib);
            return SaveToLibraryDialog(true);
        }
    }
    return saveAs ? OnSaveReportAs() : OnSaveReport();
}

Outcome CKzDoc::SaveToLibraryDialog(bool askName) {
    // A library entry names its pictures' files as a report file does.
    if (kz::doc::SaveClipboardImages(*this) != Outcome::Done) return Outcome::Declined;
    std::string library = pathName.string();
    std::string name = askName ? titleName : reportName;
    if (askName && !libraryChooser->askSaveName(*this, library, name)) return Outcome::Declined;
    // Embedded documents have no place in a library entry: saved without
    // them only when the user says so, as the report keeps them.
    if (!embedded.empty() && kz::showMessageCaptioned(kz::kMsgYesNoCancel, kz::messageText(kStrLibraryDropsObjects),
                                                      kz::messageText(kStrSaveReport)) != kz::kIdYes)
        return Outcome::Declined;
    if (SaveLibraryReport(library, name) != Outcome::Done) return Outcome::Failed;
    if (askName) {
        openLock_.release();
        pathName = library;
        reportName = name;
        titleName = name;
        titleLocked = true;
        paths.set(kz::kPathReportFile, library);
    }
    modified = false;
    return Outcome::Done;
}

Outcome CKzDoc::OpenReportDialog() {
    kz::FileDialogRequest request;
    request.mode = kz::FileDialogRequest::Mode::Open;
    request.filter = kz::messageText(kStrOpenReportFilter);
    request.helpContext = 1055;
    // For a new report from a template: template libraries, in their
    // folder, nothing suggested.
    if (templateMode) {
        request.title = kz::messageText(kStrOpenTemplateLibrary);
        request.defaultExtension = "QX5";
        request.initialDirectory = kz::doc::templateFolder();
    } else {
        request.title = kz::messageText(kStrOpenReport);
        request.defaultExtension = "KZD";
        request.initialDirectory = libraryDirectory;
        request.initialName = std::string(paths.get(kz::kPathReportFile));
    }
    const kz::FileDialogAnswer answer = kz::fileDialogs().ask(request);
    if (!answer.shown) return Outcome::Failed;
    if (!answer.path || answer.path->empty()) return Outcome::Declined;
    // A template's caller asked about the changed report before the dialog.
    if (!templateMode && SaveModified() != Outcome::Done) return Outcome::Declined;
    return kz::doc::OpenReportPath(*this, kz::files::fromNativePath(kz::files::resolvePath(*answer.path)));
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

namespace kz::doc {

Outcome OpenReportPath(CKzDoc& doc, const std::string& path) {
    // The name is ANSI; the file system knows the file by its UTF-8 name.
    if (const fs::path file = kz::files::resolvePath(path); kz::doc::isCompoundFile(file)) {
        doc.paths.set(kz::kPathReportFile, path);
        return doc.OpenReportFile(file);
    }
    // Not a report file: a library. The library dialog picks its entry (or
    // another report file); without one the library's only report opens.
    const LibraryChoice choice = doc.libraryChooser->choose(doc, path);
    switch (choice.kind) {
    case LibraryChoice::Kind::Cancelled: return Outcome::Declined;
    case LibraryChoice::Kind::Entry: return doc.OpenLibraryReport(choice.library, choice.name);
    case LibraryChoice::Kind::ReportFile:
        doc.paths.set(kz::kPathReportFile, choice.name);
        return doc.OpenReportFile(kz::files::resolvePath(choice.name));
    case LibraryChoice::Kind::NotShown: break;
    }
    const bool sql = doc.edition == kz::Edition::Sql;
    std::uint16_t format = sql ? 8 : 5;
    kz::LibraryFile* lib = doc.Library().OpenLibraryFile(kz::files::resolvePath(path), kz::LibraryShare::DenyWrite,
                                                         kz::LibraryAccess::Read, &format, 512);
    if (!lib) {
        const unsigned id =
            doc.Library().lastError() == kz::LibraryError::CannotOpen ? kStrCannotOpenLibrary : kStrErrorOpeningReport;
        doc.MessageDialog(kz::kMsgError, kz::messageText(id) + "\n" + path);
        return Outcome::Failed;
    }
    const bool accepted = sql ? (format == 8 || format == 2) : (format == 5 || format == 0);
    kz::LibraryDirNode* dir = accepted ? doc.Library().ReadLibraryDirectory(lib) : nullptr;
    std::string name;
    const bool several = dir && dir->next;
    if (dir && !dir->next) name = dir->name;
    kz::LibraryEngine::FreeLibraryDirectory(dir);
    doc.Library().CloseLibraryFile(lib);
    if (name.empty()) {
        doc.MessageDialog(kz::kMsgError, several ? kz::messageText(kStrLibraryHoldsSeveral, {std::string_view(path)})
                                                 : kz::messageText(kStrCannotOpenLibrary) + "\n" + path);
        return Outcome::Failed;
    }
    return doc.OpenLibraryReport(path, name);
}

}  // namespace kz::doc
