#pragma once
// String-table ids of the export texts (resources/strings/export.txt).

namespace kz {

enum ExportStringId : unsigned {
    kStrExportText = 128,
    kStrExportXbase = 309,
    kStrExportWorksheet = 310,
    kStrExportRichText = 334,
    kStrExportWordMerge = 335,
    kStrExportDataFile = 336,
    kStrExportHtml = 337,
    kStrExportViewerFile = 338,
    kStrExportToOpenTable = 1064,  // "Cannot export to master or related file"
    kStrExportResultSetTitle = 2627,
    kStrExportResultSet = 61206,
};

}  // namespace kz
