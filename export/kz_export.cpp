/*
 * Holds a report's export settings and tells whether an output name leads to a file the report
 * reads. The export type selects both the default extension and the place of the output name: the
 * HTML options for HTML, a document path slot for other types that have one. A name first gets its
 * extension; the file it then leads to is compared with the record model's tables, memo and index
 * files.
 */
#include "export/kz_export.h"

#include <sys/stat.h>

#include <optional>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "export/export_strings.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/text_helpers.h"

namespace kz {

namespace {

// Both numbers are needed, as an inode number is unique only within its device.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
    // stat follows symbolic links, so a link to a table yields the table's own identity.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> identityOfStored(std::string_view stored) {
    if (stored.empty()) return std::nullopt;
    auto found = files::findExisting(stored);
    return found ? identityOf(*found) : std::nullopt;
}

// Every file the record model holds for its tables: the tables, the memo
// and index files beside them and the named index files.
std::vector<FileIdentity> openTableFiles(const CKzComposite& model) {
    std::vector<FileIdentity> out;
    // A name that leads to no existing file adds nothing, so every extension below can simply be
    // tried.
    const auto add = [&out](std::string_view stored) {
        if (auto id = identityOfStored(stored)) out.push_back(*id);
    };
    for (int i = 0; i < kMaxTables; ++i) {
        const TableSlot* slot = model.Slot(i);
        if (!slot || slot->path.empty()) continue;
        add(slot->path);
        for (const char* ext : {"dbt", "fpt", "smt", "dbv", "mdx", "cdx"})
            add(files::replaceExtension(slot->path, ext));
        // The cast matters where char is signed: there the byte 0xFF reads as -1 and would never
        // equal 0xFF.
        if (!slot->indexPath.empty() && static_cast<unsigned char>(slot->indexPath[0]) != 0xFF) add(slot->indexPath);
    }
    return out;
}

}  // namespace

CKzExport::CKzExport(CKzDoc* doc) : document(doc), exportTypes(makeExportTypeTable()) {
    // Until the first new or read report resets them, the delimited types
    // start without field names.
    mergeFileOptions.flags = 0;
    dataFileOptions.flags = 0;
}

// The fresh HTML options also empty that export's file name, which has no slot in the loop below.
void CKzExport::ResetToDefaults() {
    viewerExportFlags = 1;
    mergeFileOptions = DelimitedExportOptions{};
    dataFileOptions = DelimitedExportOptions{};
    htmlOptions = HtmlExportOptions{};
    selectedBandOnly = 1;
    exportType = 0;
    xbaseExportBand = 60;
    worksheetExportBand = 60;
    textExportFlags = kTextAnsiCharset;
    textIgnoreMargins = 1;
    xbaseChosenFile.clear();
    resultSetFields.clear();
    recordOutputOpen = false;
    if (document) {
        for (std::size_t slot : {kPathTextExport, kPathRichTextExport, kPathXbaseExport, kPathWorksheetExport,
                                 kPathWordMergeExport, kPathDataFileExport, kPathViewerFileExport})
            document->Paths().clear(slot);
    }
}

// The file type counts only for types 6 and 7, each with its own options: file type 3 gives SDF
// for type 6 but TXT for type 7.
std::string_view CKzExport::DefaultExtension() const {
    switch (exportType) {
    case 0: return "TXT";
    case 1:
    case 10: return "DBF";
    case 2: return "XLS";
    case 5: return "RTF";
    case 6:
        switch (dataFileOptions.fileType) {
        case 1: return "CSV";
        case 3: return "SDF";
        default: return "TXT";
        }
    case 7: return mergeFileOptions.fileType == 1 ? "CSV" : "TXT";
    case 8: return "HTM";
    case 9: return "pdi";
    default: return "TXT";
    }
}

// The extension goes on before the check, which needs the final name: with type 1, "orders" may be
// free while "orders.DBF" is an open table. The caller's string stays changed even when the answer
// is false.
bool CKzExport::ApplyDefaultExtension(std::string& fileName) const {
    setFileExt(fileName, DefaultExtension(), false);
    const CKzComposite* model = document ? document->RecordModel() : nullptr;
    if (!model) return true;
    const auto target = identityOf(files::resolvePath(fileName));
    if (!target) return true;  // a file that does not exist yet is none of the open ones
    for (const FileIdentity& id : openTableFiles(*model))
        if (id == *target) return false;
    return true;
}

std::string CKzExport::OutputFileName() const {
    if (exportType == static_cast<std::uint8_t>(ExportType::Html)) return htmlOptions.exportFile;
    const auto facts = exportTypeFacts(normalisedExportType(exportType));
    if (!facts || !facts->pathSlot || !document) return {};
    return std::string(document->Paths().get(*facts->pathSlot));
}

// Must pick the same place as OutputFileName, or a name set here would not be read back. Without a
// slot or a document the name is dropped silently.
void CKzExport::SetOutputFileName(std::string_view name) {
    if (exportType == static_cast<std::uint8_t>(ExportType::Html)) {
        htmlOptions.exportFile = std::string(name);
        return;
    }
    const auto facts = exportTypeFacts(normalisedExportType(exportType));
    if (facts && facts->pathSlot && document) document->Paths().set(*facts->pathSlot, name);
}

std::string exportFileShown(std::string_view name) {
    return name.empty() ? messageText(kStrNoExportFileName) : std::string(name);
}

}  // namespace kz
