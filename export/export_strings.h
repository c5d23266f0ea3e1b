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
    kStrOverwriteFile = 181,  // "Overwrite file %s?"
    kStrExportCaption = 315,
    kStrCannotCreateOutput = 620,  // "Cannot open file: %s"
    kStrNoMemoryForOutput = 626,   // the run's text (run/pass/run_strings.h)
    kStrCannotLoadDriver = 628,    // "Error retrieving printer information"
    kStrNoPrinters = 635,
    kStrCannotStartJob = 641,
    kStrNoFieldsToExport = 1065,
    kStrErrorWritingExport = 1066,  // "Error creating or writing to %s"
    kStrNoMasterTable = 1113,
    kStrOutputReadOnly = 1161,
    kStrResultSetName = 61205,
    kStrSelectBurstLevel = 61207,  // "Please select a burst field from the Burst Field dropdown list."
    kStrSelectSendToField = 2617,  // "Please select a field from the Send To field list"
    kStrMailNotSent = 61842,       // "Failed to send mail message."
    kStrNoExportFileName = 62120,  // "(no file name)"
};

}  // namespace kz
