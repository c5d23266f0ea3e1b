#pragma once
// String-table ids of the export dialogs' texts
// (resources/strings/export_dialogs.txt and export.txt).

namespace kz::exportdlg {

enum ExportDialogStringId : unsigned {
    kStrClose = 69,                   // "Cl&ose"
    kStrExportButton = 315,           // "Export"
    kStrCannotOpenFile = 620,         // "Cannot open file: %s"
    kStrNoPrinters = 635,             // "No printers installed or no default printer"
    kStrWordMergeCaption = 815,       // "Word Merge File"
    kStrDataFileCaption = 816,        // "Text Data File"
    kStrSeparatorRequired = 1092,     // "A Separator must be supplied"
    kStrErrorLoadingLibrary = 1120,   // "Error Loading DLL: %s"
    kStrErrorLoadingExport = 1121,    // "Error Loading Export DLL"
    kStrNoInteractiveEntry = 1124,    // "Could not locate Designer entry point in export DLL"
    kStrAddressFileTitle = 2615,      // "Specify file of e-mail addresses"
    kStrTextFilesFilter = 2616,       // "Text Files (*.txt)"
    kStrSelectSendToField = 2617,     // "Please select a field from the Send To field list"
    kStrSpecifyExportFile = 2619,     // "Specify Export File"
    kStrWorksheetFilesFilter = 2620,  // "Worksheet Files (*.xls)"
    kStrTabFilesFilter = 2621,        // "Tab-separated Files (*.txt)"
    kStrXbaseFilesFilter = 2622,      // "Xbase Database Files (*.dbf)"
    kStrDatabaseFilesFilter = 2625,   // "Database Format (*.dbf)"
    kStrRichTextFilesFilter = 2626,   // "Rich Text Format (*.rtf)"
    kStrExportResultSetTitle = 2627,  // "Export Result Set"
    kStrSelectBurstField = 61207,     // "Please select a burst field from the Burst Field dropdown list."
};

}  // namespace kz::exportdlg
