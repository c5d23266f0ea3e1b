#pragma once
// Engine error codes. Every routine of the data engine and of the record
// model answers 0 for success or one of these codes (many also leave the
// code in the record model's last-error word). The numbers are stored and
// compared by callers all over the system, so they never change.
#include <cstdint>

namespace kz {

enum EngineError : std::int32_t {
    kEngOk = 0,
    kEngInternalSetup = 1,     // "Internal file setup error"
    kEngLookupFailure = 3073,  // a related look-up found no record
    kEngStopped = 3074,        // silent: the callback or the user stopped the read
    kEngNoMoreRecords = 3075,  // silent: end of the table, scope or record-number scope
    kEngScanFailure = 3076,
    kEngRecordRejected = 3077,  // status: the query or filter rejected the record
    kEngTableReadError = 3079,  // a read error on a table file
    kEngNoFileHandle = 3080,    // no file handle could be freed
    kEngCalcFailed = 3081,      // a calculation failed
    kEngGroupScanFailure = 3082,
    kEngNotDatabase = 3090,  // header unreadable or inconsistent
    kEngCannotOpenTable = 3091,
    kEngUnknownFieldType = 3092,
    kEngCannotOpenMemo = 3093,
    kEngNoFileHandles = 3094,  // "Insufficient file handles"
    kEngNoWorksheetData = 3095,
    kEngEncrypted = 3096,
    kEngSilent3097 = 3097,
    kEngNoSupportedFields = 3098,
    kEngCannotOpenIndex = 3106,
    kEngInvalidIndex = 3107,
    kEngKeyTypeMismatch = 3108,
    kEngCannotReadIndex = 3110,
    kEngIndexKind5 = 3111,
    kEngIndexKind8 = 3112,  // silent
    kEngDuplicateAlias = 3113,
    kEngMatchLength = 3114,
    kEngIndexBlockSize = 3115,
    kEngIndexKind9 = 3116,
    kEngTotalLinkScan = 3117,
    kEngNullableKey = 3118,
    kEngRelatedIndexOpen = 3119,
    kEngNoMemory = 3121,  // "Insufficient memory"
    kEngQueryCompile = 3122,
    kEngInvalidFilter = 3123,
    kEngInvalidAlias = 3124,
    kEngLinkFieldDelete = 3126,
    kEngMemoReadError = 3169,  // "Cannot read memo file"
    kEngCannotOpenText = 3170,
    kEngPassFileMissing = 3171,
    kEngCacheSaveTwice = 3172,
    kEngCacheCreate = 3173,
    kEngCacheRestore = 3174,
    kEngCacheWrite = 3175,
    kEngCacheRead = 3176,
    kEngComponentsCreate = 3177,
    kEngComponentsWrite = 3178,
    kEngTotalsOpen = 3185,
    kEngTotalsIndexRead = 3186,
    kEngComponentsRead = 3187,
    kEngTotalsSortSetup = 3188,  // silent
    kEngTotalsIndexCreate = 3189,
    kEngSortGroupSync = 3190,
    kEngPreTotalUnassigned = 3191,
    kEngUnsupportedTotalsSort = 3192,
    kEngTotalsCreate = 3193,
    kEngPreTotalTotalLevel = 3194,
    kEngQueryRunningTotal = 3195,
    kEngQueryHighestPreTotal = 3196,
    kEngPreTotalCombination = 3197,
    kEngSortRunningTotal = 3198,
    kEngGroupRunningTotal = 3199,
    kEngTotalsRead = 3200,
    kEngTotalsWrite = 3201,
    kEngTotalsIndexWrite = 3202,
    kEngInvalidLowScope = 3217,
    kEngInvalidHighScope = 3218,
    kEngScopeLowAboveHigh = 3219,
    kEngRecordScopeRange = 3220,
};

// True for the codes that show nothing: 3074, 3075, 3097, 3112 and 3188.
bool isSilentEngineError(std::int32_t code);

// The string-table id of a code's own text, or 0 for a silent code. Codes
// without a text of their own answer the default text's id (1509).
unsigned engineErrorTextId(std::int32_t code);

}  // namespace kz
