#pragma once
// CKzExport: everything a report knows about exporting: the chosen export
// type, the options of each type, and the state of an export run under way.
// One per document, made with it at start-up.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/export_settings_store.h"
#include "export/delimited_options.h"
#include "export/export_types.h"
#include "export/html_options.h"
#include "services/work_blocks.h"

namespace kz {

class CKzDoc;
class CKzComposite;

// ReportPaths slots of the export files.
enum ExportPathSlot : std::size_t {
    kPathTextExport = 1,
    kPathRichTextExport = 3,
    kPathXbaseExport = 9,  // also the result set
    kPathWorksheetExport = 10,
    kPathWordMergeExport = 11,
    kPathDataFileExport = 12,
    kPathViewerFileExport = 14,
};

enum TextExportFlags : std::uint8_t {
    kTextAnsiCharset = 0x01,   // clear: the DOS (OEM) character set
    kTextBreakPerBand = 0x02,  // clear: a line break after every line
};

class CKzExport : public ExportSettingsStore {
public:
    explicit CKzExport(CKzDoc* document);
    CKzExport(const CKzExport&) = delete;
    CKzExport& operator=(const CKzExport&) = delete;

    // ResetToDefaults: the settings of a new report (field names on the
    // first line of both delimited types) and every export file name empty.
    // The document calls it for every new report and before reading one.
    void ResetToDefaults();
    // The document's seam: reset, read from and store into a report.
    void resetToDefaults() override { ResetToDefaults(); }
    Outcome readFromContent(const doc::ReportContent& content, ReportPaths& paths) override;
    void storeToContent(const ReportPaths& paths, doc::ReportContent& content) override;
    // ApplyDefaultExtension: gives the name the type's extension when it has
    // none; false when the file is one the report reads (the master table, a
    // related table, or one of their memo and index files), compared as
    // files (device and inode), not as names.
    bool ApplyDefaultExtension(std::string& fileName) const;
    // The default extension of the current type and file type.
    std::string_view DefaultExtension() const;
    // The output file of the current type: its path slot, or the HTML
    // options' file for the HTML export.
    std::string OutputFileName() const;
    void SetOutputFileName(std::string_view name);

    CKzDoc* document = nullptr;

    // ---- settings (stored with the report) -----------------------------
    std::int32_t viewerExportFlags = 1;       // bit 0: export embedded objects
    DelimitedExportOptions mergeFileOptions;  // type 7
    DelimitedExportOptions dataFileOptions;   // type 6
    HtmlExportOptions htmlOptions;
    std::int32_t selectedBandOnly = 1;  // 0: every field the report uses
    std::array<ExportTypeRow, kExportTypeCount> exportTypes;
    std::uint8_t exportType = 0;
    std::uint8_t xbaseExportBand = 60;
    std::uint8_t worksheetExportBand = 60;
    std::uint8_t textExportFlags = kTextAnsiCharset;
    std::int32_t textIgnoreMargins = 1;  // stored only: the text export passes margin 0
    std::string xbaseChosenFile;

    // ---- viewers: the list of picture files an export wrote ------------
    std::string imageListFile;
    int imageListCount = 0;

    // ---- run state (never stored) ---------------------------------------
    std::vector<int> resultSetFields;  // fields placed for a result-set export only
    bool recordOutputOpen = false;
    // The export type dialog's "Send Via MAPI": the export is mailed when
    // it has run. Cleared each time the dialog opens.
    bool mailViaMapi = false;
};

// The file an export's message names: its name, or words that say no name
// was given (a message about an empty name would name nothing).
std::string exportFileShown(std::string_view name);

}  // namespace kz
