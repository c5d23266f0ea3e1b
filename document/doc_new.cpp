// New reports, wizard-script master tables and opening report libraries.
#include <cctype>
#include <filesystem>

#include "platform/dialogs/message_sink.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/new_report.h"
#include "document/repio.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "platform/profile/profile.h"

namespace kz::doc {

std::string makeMasterAliasUnique(std::string_view alias) {
    std::string a(alias);
    if (a.size() < 8) return a + "_";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (int pos = 7; pos >= 1; --pos) {
            if (a[static_cast<std::size_t>(pos)] != letter) {
                a[static_cast<std::size_t>(pos)] = letter;
                return a;
            }
        }
    }
    return a;
}

namespace {

// The lines of a new blank report: five page-header lines, a record line
// and two page-footer lines, the rest free.
void setDefaultBandLines(CKzDoc& doc) {
    for (auto& line : doc.bandLines) line = BandLine{};
    for (int i = 0; i < 8; ++i)
        doc.bandLines[static_cast<std::size_t>(i)].band = i < 5    ? kBandPageHeader
                                                          : i == 5 ? kBandRecord
                                                                   : kBandPageFooter;
    doc.UpdateLastBandLine();
}

// Whether the file carries the name of a report or template library of the
// document's edition.
bool hasLibraryName(const CKzDoc& doc, const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (doc.edition != kz::Edition::Sql) return isReportLibraryName(name) || isTemplateLibraryName(name);
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".QV6" || ext == ".QV3" || ext == ".QX6";
}

}  // namespace

Outcome newReportSaveAsked(CKzDoc& doc, NewReportMode mode, const std::string& masterPath) {
    CKzComposite* model = doc.RecordModel();
    doc.scriptMenuActions = 0;
    // The data source was chosen for this report: it stays connected.
    doc.DropReport(true);
    doc.content = ReportContent{};
    doc.fieldPlacements.clear();
    doc.entryLayouts.clear();
    // The functions a new report's calculations may call.
    if (!doc.RefreshUdfs()) return Outcome::Failed;
    // Closing emptied the record model: the new master table opens alone.
    if (model) {
        if (!masterPath.empty()) {
            std::string path = masterPath;
            int slot = -1;
            const kz::EngineError code = model->source().openTable(path, slot, true, nullptr);
            if (code != kz::EngineError::Ok) {
                // A code without a text of its own is said by the caller,
                // which has the data layer's word on it.
                if (const std::string why = model->GetEngineErrorText(code); !why.empty())
                    doc.MessageDialog(kz::kMsgError, kz::formatMessage("%s: %s", {std::string_view(masterPath),
                                                                                  std::string_view(why)}));
                return Outcome::Failed;
            }
        } else {
            // Without a master table the report dictionary still gives the
            // report its report-wide calculations.
            doc.reloadReportDictionary();
        }
    }
    doc.paths.set(kz::kPathMasterTable, masterPath);
    // Nothing of the last report's run settings is carried over: its
    // sorted records and its parameters' prompts go with it.
    doc.DiscardSortFile();
    doc.entryParameters.clear();
    doc.NewEmptyReport();
    doc.reportLibraryEntry = -1;
    bool made = true;
    switch (mode) {
    case NewReportMode::Instant:
        if (model && doc.BuildInstantReport() == Outcome::Done) break;
        [[fallthrough]];
    case NewReportMode::Blank:
        if (model) made = doc.AddSystemFields();
        // A blank report starts with the lines a user fills: without a
        // line in use there is nothing to design on.
        if (doc.bandLines[0].band == kBandFree) setDefaultBandLines(doc);
        break;
    case NewReportMode::FromScript: {
        if (!model) return Outcome::Failed;
        ModelScriptHost host(doc, *model);
        ScriptResult result;
        made = doc.ReadReportScript(host, &result) == Outcome::Done;
        if (made) doc.scriptMenuActions = result.menuActions;
        break;
    }
    }
    if (!made) {
        doc.CloseReport(true);
        return Outcome::Failed;
    }
    doc.UpdateLastBandLine();
    doc.reportOpen = true;
    doc.modified = true;  // every new report counts as modified
    return Outcome::Done;
}

}  // namespace kz::doc

using namespace kz::doc;

namespace kz {

Outcome CKzDoc::NewReport(NewReportMode mode, const std::string& masterPath) {
    if (reportOpen)
        if (const Outcome kept = SaveModified(); kept != Outcome::Done) return kept;
    return doc::newReportSaveAsked(*this, mode, masterPath);
}

bool CKzDoc::ReadScriptMasterTable(const std::filesystem::path& script, std::string* master) {
    // The script is named as names are kept (ANSI); its text may be a Linux
    // editor's UTF-8.
    const std::filesystem::path file = kz::files::resolvePath(script.string());
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrCannotOpenScript) + "\n" + script.string());
        return false;
    }
    const std::string value =
        kz::codepage::ansiFromOutside(kz::profile::getStringAt(file, "Report", "MasterTable", {}, kz::kPathBufferSize));
    if (value.empty()) return false;
    if (master) *master = value;
    paths.set(kz::kPathMasterTable, value);
    paths.set(kz::kPathWizardScript, script.string());
    return true;
}

kz::LibraryFile* CKzDoc::OpenReportLibrary(const std::filesystem::path& path, LibraryUse use, bool* oldFormat) {
    if (path.empty()) return nullptr;
    std::uint16_t format = 5;
    const bool saving = use == LibraryUse::Save;
    auto access = use == LibraryUse::Read ? kz::LibraryAccess::Read : kz::LibraryAccess::ReadWrite;
    // The name is kept as names are (ANSI); the file system knows the file
    // by its UTF-8 name.
    const std::filesystem::path file = kz::files::resolvePath(path.string());
    // In the designer a file of no bytes named as a library opens as a new,
    // empty library (its header is written); the viewer writes nothing and
    // refuses it, and an empty file of another name is left as it is.
    std::error_code ec;
    if (use == LibraryUse::Read && !viewerMode && hasLibraryName(*this, file) &&
        std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
        access = kz::LibraryAccess::ReadWrite;
    kz::LibraryFile* lib = library_.OpenLibraryFile(file, kz::LibraryShare::DenyWrite, access, &format, 512);
    if (!lib) {
        const unsigned id =
            library_.lastError() == kz::LibraryError::CannotOpen ? kStrCannotOpenLibrary : kStrErrorOpeningReport;
        MessageDialog(kz::kMsgError, kz::messageText(id) + "\n" + path.filename().string());
        return nullptr;
    }
    const bool old = format == 0;
    if (oldFormat) *oldFormat = old;
    RepIO()->oldFormatLibrary = old;
    if (format == 5 || (old && !saving)) return lib;
    // Another format, or a library of the previous format for saving: refused quietly.
    library_.CloseLibraryFile(lib);
    return nullptr;
}

}  // namespace kz
