#pragma once
// Engine error codes: what the data engine and the record model answer (Ok,
// or what went wrong); many operations also leave the code in the model's
// engine.lastError. The numbers are the system's own error codes (stored,
// compared and shown by callers all over the system), so they never change.
#include <cstdint>
#include <iosfwd>

namespace kz {

enum class EngineError : std::int32_t {
    Ok = 0,
    InternalSetup = 1,     // "Internal file setup error"
    LookupFailure = 3073,  // a related look-up found no record
    Stopped = 3074,        // silent: the callback or the user stopped the read
    NoMoreRecords = 3075,  // silent: end of the table, scope or record-number scope
    ScanFailure = 3076,
    RecordRejected = 3077,  // status: the query or filter rejected the record
    TableReadError = 3079,  // a read error on a table file
    NoFileHandle = 3080,    // no file handle could be freed
    CalcFailed = 3081,      // a calculation failed
    GroupScanFailure = 3082,
    NotDatabase = 3090,  // header unreadable or inconsistent
    CannotOpenTable = 3091,
    UnknownFieldType = 3092,
    CannotOpenMemo = 3093,
    NoFileHandles = 3094,  // "Insufficient file handles"
    NoWorksheetData = 3095,
    Encrypted = 3096,
    NotRaised3097 = 3097,  // silent; not raised by this system
    NoSupportedFields = 3098,
    CannotOpenIndex = 3106,
    InvalidIndex = 3107,
    KeyTypeMismatch = 3108,
    CannotReadIndex = 3110,
    IndexKind5 = 3111,
    IndexKind8 = 3112,  // silent
    DuplicateAlias = 3113,
    MatchLength = 3114,
    IndexBlockSize = 3115,
    IndexTagMissing = 3116,  // a related table's saved tag is not in its index file
    TotalLinkScan = 3117,
    NullableKey = 3118,
    RelatedIndexOpen = 3119,
    NoMemory = 3121,  // "Insufficient memory"
    QueryCompile = 3122,
    InvalidFilter = 3123,
    InvalidAlias = 3124,
    LinkFieldDelete = 3126,
    MemoReadError = 3169,  // "Cannot read memo file"
    CannotOpenText = 3170,
    PassFileMissing = 3171,
    CacheSaveTwice = 3172,
    CacheCreate = 3173,
    CacheRestore = 3174,
    CacheWrite = 3175,
    CacheRead = 3176,
    ComponentsCreate = 3177,
    ComponentsWrite = 3178,
    TotalsOpen = 3185,
    TotalsIndexRead = 3186,
    ComponentsRead = 3187,
    TotalsSortSetup = 3188,  // silent
    TotalsIndexCreate = 3189,
    SortGroupSync = 3190,
    PreTotalUnassigned = 3191,
    UnsupportedTotalsSort = 3192,
    TotalsCreate = 3193,
    PreTotalTotalLevel = 3194,
    QueryRunningTotal = 3195,
    QueryHighestPreTotal = 3196,
    PreTotalCombination = 3197,
    SortRunningTotal = 3198,
    GroupRunningTotal = 3199,
    TotalsRead = 3200,
    TotalsWrite = 3201,
    TotalsIndexWrite = 3202,
    InvalidLowScope = 3217,
    InvalidHighScope = 3218,
    ScopeLowAboveHigh = 3219,
    RecordScopeRange = 3220,
    // A user statement's result-name list names a column with nothing, or
    // two alike: the SQL layer says which (no text here).
    MissingResultName = 3239,
    DuplicateResultName = 3240,
};

// The code's number, as stored and shown.
constexpr std::int32_t engineErrorNumber(EngineError code) { return static_cast<std::int32_t>(code); }

// True for the codes that show nothing: Stopped, NoMoreRecords,
// NotRaised3097, IndexKind8 and TotalsSortSetup.
bool isSilentEngineError(EngineError code);

// The string-table id of a code's own text, or 0 for a silent code and for
// one whose layer says its own text (the result names). Codes
// without a text of their own answer the default text's id
// (kStrEngCannotReadNamedDatabase, "Cannot read %s database").
unsigned engineErrorTextId(EngineError code);

// Writes the code's number (test and log output).
std::ostream& operator<<(std::ostream& out, EngineError code);

}  // namespace kz
