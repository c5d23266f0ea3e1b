#pragma once
// String-table ids of the record model's and the data engine's texts
// (resources/strings/xbase.txt, and the engine error texts kept with the
// expression language's and the shell's texts).

namespace kz {

enum ModelStringId : unsigned {
    // ---- the texts of the engine error codes (engineErrorTextId)
    kStrEngInternalSetup = 1427,
    kStrEngComponentsCreate = 1428,
    kStrEngCacheCreate = 1429,
    kStrEngTotalLinkScan = 1430,
    kStrEngPreTotalTotalLevel = 1431,
    kStrEngPreTotalCombination = 1432,
    kStrEngComponentsRead = 1433,
    kStrEngTotalsCreate = 1434,
    kStrEngRecordScopeEmptyTable = 1435,
    kStrEngPreTotalUnassigned = 1436,
    kStrEngTotalsOpen = 1437,
    kStrEngTotalsRead = 1441,
    kStrEngTotalsIndexRead = 1442,
    kStrEngSortGroupSync = 1444,
    kStrEngTotalsWrite = 1445,
    kStrEngTotalsIndexWrite = 1446,
    kStrEngGroupScanFailure = 1447,
    kStrEngInvalidIndex = 1448,
    kStrEngCannotOpenIndex = 1449,
    kStrEngKeyTypeMismatch = 1450,
    kStrEngLookupFailure = 1451,
    kStrEngMemoReadError = 1452,
    kStrEngCannotOpenText = 1453,
    kStrEngNotDatabase = 1454,
    kStrEngNullableKey = 1455,
    kStrEngEncrypted = 1456,
    kStrEngNoWorksheetData = 1457,
    kStrEngCannotOpenMemo = 1458,  // "Cannot open memo file for" (the table's name follows)
    kStrEngCannotOpenTable = 1459,
    kStrEngNoSupportedFields = 1460,
    kStrEngUnknownFieldType = 1461,
    kStrEngTotalsIndexCreate = 1462,
    kStrEngInvalidFilter = 1463,
    kStrEngCacheRead = 1464,
    kStrEngCannotReadIndex = 1465,
    kStrEngScanFailure = 1466,
    kStrEngCacheError = 1467,
    kStrEngCacheWrite = 1468,
    kStrEngComponentsWrite = 1469,
    kStrEngDuplicateAlias = 1470,
    kStrEngMatchLength = 1471,  // "... between 1 and %d"
    kStrEngInvalidLowScope = 1472,
    kStrEngInvalidHighScope = 1473,
    kStrEngScopeLowAboveHigh = 1474,
    kStrEngRecordScopeRange = 1475,  // "... between 1 and %lu"
    kStrEngInvalidAlias = 1476,
    kStrEngLinkFieldDelete = 1478,          // "Cannot delete linking field '%s'"
    kStrEngCannotReadNamedDatabase = 1509,  // the default text: "Cannot read %s database"
    kStrEngCannotReadDatabase = 1510,       // the default text without a name
    kStrEngIndexBlockSize = 606,
    kStrEngNoMemory = 619,
    kStrEngNoFileHandles = 754,
    kStrEngUnsupportedTotalsSort = 681,
    kStrEngRunningTotalSort = 682,
    kStrEngQueryRunningTotal = 923,
    kStrEngQueryHighestPreTotal = 924,

    // ---- run errors and their context
    kStrContainerCannotOpen = 620,  // "Cannot open file: %s"
    kStrContainerReadError = 783,   // "Error reading file %s"
    // ---- relations as list lines and sentences (1305 to 1349, in order)
    kStrRelApprox = 1305,
    kStrRelScan,
    kStrRelLookup,
    kStrRelArrow,
    kStrRelRecno,
    kStrRelBlank,
    kStrRelSkip,
    kStrRelTerminate,
    kStrRelOneChar,
    kStrRelChars,
    kStrRelFull,
    kStrRelForEach,
    kStrRelRecordUse,
    kStrRelThe,
    kStrRelCharacterTo,
    kStrRelCharactersTo,
    kStrRelFieldTo,
    kStrRelLookUpThe,
    kStrRelScanThe,
    kStrRelPartially,
    kStrRelMatching,
    kStrRelOrNext,
    kStrRelTable,
    kStrRelRecord,
    kStrRelRecords,
    kStrRelUsingThe,
    kStrRelIndexFile,
    kStrRelRecordNumberLink,
    kStrRelIndexTag,
    kStrRelNoRecordFound,
    kStrRelUseOne,
    kStrRelBlankWord,
    kStrRelTableRecord,
    kStrRelSkipWord,
    kStrRelScanOf,
    kStrRelTableEnd,
    kStrRelTheTable,
    kStrRelTerminateWord,
    kStrRelTheReport,
    kStrRelScanWord,
    kStrRelBefore,
    kStrRelAfter,
    kStrRelSentenceEnd,
    kStrRelNoRecordsInGroup,
    kStrRelContinue,                  // 1349
    kStrFatalError = 627,             // the fatal error box
    kStrRunErrorContext = 1365,       // "%s\nLink field: %s%s\nRelated file alias: %s\nData: "
    kStrRunErrorContextLine = 1371,   // the viewer's one line: "%s from %s%s%s into %s"
    kStrRunErrorRecordNumber = 1372,  // " record %ld"
    kStrEvaluateStackOverflow = 1388,
    kStrCannotFindFile = 1389,
    kStrSortFileCreate = 1398,  // "Cannot create sort temporary file"

    // ---- the dependants dialog
    kStrWillBeRemovedWhen = 1353,
    kStrUsersWillBeEdited = 1355,
    kStrCallParentheses = 1358,
    kStrKindCalculation = 1359,
    kStrKindTotal = 1360,
    kStrKindData = 1361,
    kStrKindUserFunction = 1362,
    kStrChartsNeedCorrections = 1650,

    // ---- the record sort's status titles
    kStrStatusSorting = 212,
    kStrStatusMerging = 213,
    kStrStatusSortingTotals = 214,
    kStrStatusTotaling = 215,
    kStrStatusMergingTotals = 216,
    kStrStatusReading = 1160,
    kStrMergeFilesRemaining = 219,

    // ---- the evaluation order's message
    kStrKindWordTotal = 1152,
    kStrKindWordCalculation = 1153,
    kStrKindWordField = 1154,
    kStrEvaluationOrderUnknown = 1155,  // "must be edited.  Unable to determine evaluation order"

    // ---- scope bounds shown as text
    kStrScopeBeginningOfFile = 1288,
    kStrScopeEndOfFile = 1289,
    kStrScopeLowestInFile = 1290,
    kStrScopeHighestInFile = 1291,
    kStrScopeOpenBound = 1292,  // "%c%c %s %c%c"

    // ---- the record scan
    kStrSkipAfterAccept = 63001,  // a skipping look-up found no record after its record was accepted

    // ---- the report dictionary
    kStrDictOpen = 3570,
    kStrDictRead = 3571,
    kStrDictFormat = 3572,
    kStrDictIndex = 3574,  // "Invalid report dictionary index file %s"
    // ---- names
    kStrDefaultAlias = 594,  // the alias of a table whose name has no letter
};

}  // namespace kz
