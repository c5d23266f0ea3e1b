/*
 * Maps an export type code to what a run needs of it: driver module, style, path slot and default
 * extension. It also builds the rows from which the types on offer are picked. DoExport normalises
 * the stored code first, then lets the style decide between the record and the page run.
 */
#include "export/export_types.h"

#include "export/export_strings.h"
#include "services/work_blocks.h"

namespace kz {

namespace {

// ReportPaths slots of the export files.
constexpr std::size_t kSlotText = 1;
constexpr std::size_t kSlotRichText = 3;
constexpr std::size_t kSlotXbase = 9;
constexpr std::size_t kSlotWorksheet = 10;
constexpr std::size_t kSlotWordMerge = 11;
constexpr std::size_t kSlotDataFile = 12;
constexpr std::size_t kSlotViewerFile = 14;

}  // namespace

// Any code outside 0 to 10, the 100 + n entry codes included, gives none, and DoExport then stops
// with kStrCannotStartJob.
std::optional<ExportTypeFacts> exportTypeFacts(int type) {
    using S = ExportStyle;
    switch (type) {
    case 0: return ExportTypeFacts{S::Page, "kztxtx", kSlotText, "TXT", false};
    case 1: return ExportTypeFacts{S::Record, "kzdbfx", kSlotXbase, "DBF", true};
    case 2: return ExportTypeFacts{S::Record, "kzwksx", kSlotWorksheet, "XLS", true};
    // DoExport turns 3 and 4 into 2 before asking; a caller passing the raw code gets TXT and no
    // column descriptions.
    case 3:
    case 4: return ExportTypeFacts{S::Record, "kzwksx", kSlotWorksheet, "TXT", false};
    case 5: return ExportTypeFacts{S::Page, "kzrtfx", kSlotRichText, "RTF", false};
    case 6: return ExportTypeFacts{S::Record, "kzcsvx", kSlotDataFile, "CSV", true};
    case 7: return ExportTypeFacts{S::Record, "kzcsvx", kSlotWordMerge, "CSV", true};
    case 8: return ExportTypeFacts{S::Page, "kzhtml", std::nullopt, "HTM", false};
    case 9: return ExportTypeFacts{S::Page, "kzviewx", kSlotViewerFile, "pdi", false};
    case 10: return ExportTypeFacts{S::Record, "kzdbfx", kSlotXbase, "DBF", true};
    default: return std::nullopt;
    }
}

// Each row's index equals its type code. Rows 3 and 4 have name id 0, which keeps them from being
// offered.
std::array<ExportTypeRow, kExportTypeCount> makeExportTypeTable() {
    return {{
        {0, kStrExportText, 0},
        {1, kStrExportXbase, 0},
        {2, kStrExportWorksheet, 0},
        {3, 0, 0},
        {4, 0, 0},
        {5, kStrExportRichText, 0},
        {6, kStrExportDataFile, 0},
        {7, kStrExportWordMerge, 0},
        {8, kStrExportHtml, 0},
        {9, kStrExportViewerFile, 0},
        {10, kStrExportResultSet, 0},
    }};
}

}  // namespace kz
