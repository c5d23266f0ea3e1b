#pragma once
// String-table ids of the report document's texts (resources/strings/document.txt).

namespace kz {

enum DocumentStringId : unsigned {
    kStrPrinted = 16,
    kStrRecordsPrinted = 22,
    kStrPage = 49,
    kStrSaveChanges = 92,
    kStrUntitled = 120,
    kStrLastSaved = 143,
    kStrEntryId = 226,
    kStrLastSavedUnknown = 227,
    kStrSaveReport = 231,
    kStrSaveAs = 237,            // the Save As dialog's title
    kStrReportFileFilter = 85,   // the Save As dialog's filter
    kStrOpenReportFilter = 228,  // the Open dialog's filter
    kStrOpenReport = 229,        // the Open dialog's title
    kStrLibraryHoldsSeveral = 62040,
    kStrCopyReportTo = 316,
    kStrNoMemoryField = 650,
    kStrNoMemoryInstant = 651,
    // The descriptions of the system fields.
    kStrAboutMasterTable = 321,
    kStrAboutDate = 322,
    kStrAboutTime = 323,
    kStrAboutPage = 324,
    kStrAboutRecordNumber = 325,
    kStrAboutQuery = 8325,
    kStrAboutReportName = 8326,
    kStrUserDefinedPaper = 1095,
    kStrInvalidParameter = 1147,
    kStrCannotOpenScript = 1148,
    kStrCannotWriteWizardInput = 1009,
    kStrCannotCreateBandLine = 1149,
    kStrReadingReport = 721,
    kStrInvalidRevision = 722,
    kStrErrorOpeningReport = 723,
    kStrCannotOpenLibrary = 724,
    kStrWritingReport = 735,
    kStrFileExists = 824,
    kStrLibraryDropsObjects = 825,
    kStrFileInUse = 1174,
    kStrNoLibraryRewrite = 2631,
    kStrCopyOf = 2649,
    kStrErrorReadingReport = 62001,
    kStrInvalidReportType = 62002,
    kStrLibraryInformationLoss = 62003,
    kStrRecordTooLong = 62004,
    kStrUnrecognisedTypes = 62005,
    kStrSaveFailed = 62006,
    kStrReadFailed = 62007,
    kStrInUseCopyFailed = 62008,
    kStrFieldMissing = 62010,
    kStrTotalCannotEvaluate = 62011,
    kStrTotalConditionEdit = 62012,
    kStrCalculationEdit = 62013,
    kStrParameterEdit = 62014,
    kStrRelationEdit = 62015,
    kStrFieldMissingInFile = 62016,
    kStrQueryEdit = 62017,
    kStrIndexDiscrepancy = 62018,
    kStrSavedTagMissing = 688,  // "Saved tag name is missing: '%s' of '%s'"
    // Export entries: the total name suffixes "xCT" to "xVR" (4150 + kind)
    // and the failure to find a free name.
    kStrExportTotalSuffix = 4150,
    kStrNoUniqueName = 63002,
    kStrSqlReportFileFilter = 62030,  // the SQL edition's Save As filter
    // File dialog filters a setting may replace.
    kFilterTextTables = 206,
    kFilterTextTablesAlt = 1192,
    kFilterTextIndexes = 207,
};

}  // namespace kz
