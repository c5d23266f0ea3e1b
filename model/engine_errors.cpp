/*
 * Turns engine error codes into what a caller can show: whether a code is silent, which
 * string-table id holds its text, and its number on a stream. The text look-up asks the silent
 * test first, so the list of silent codes is kept in one place. Everything here is a pure function
 * of the code, with no shared state and no order of calls to keep.
 */
#include "model/engine_errors.h"

#include <ostream>

#include "model/model_strings.h"

namespace kz {

bool isSilentEngineError(EngineError code) {
    switch (code) {
    case EngineError::Stopped:
    case EngineError::NoMoreRecords:
    case EngineError::NotRaised3097:
    case EngineError::IndexKind8:
    case EngineError::TotalsSortSetup: return true;
    // Ok lands here too, so false does not mean that something failed.
    default: return false;
    }
}

unsigned engineErrorTextId(EngineError code) {
    using E = EngineError;
    // Must come before the switch: the silent codes have no case below, so without this test
    // Stopped (3074), for one, would reach the default and get its text.
    if (isSilentEngineError(code)) return 0;
    switch (code) {
    case E::InternalSetup: return kStrEngInternalSetup;
    case E::LookupFailure: return kStrEngLookupFailure;
    case E::ScanFailure: return kStrEngScanFailure;
    case E::GroupScanFailure: return kStrEngGroupScanFailure;
    case E::NotDatabase: return kStrEngNotDatabase;
    case E::CannotOpenTable: return kStrEngCannotOpenTable;
    case E::UnknownFieldType: return kStrEngUnknownFieldType;
    case E::CannotOpenMemo: return kStrEngCannotOpenMemo;
    case E::NoFileHandles: return kStrEngNoFileHandles;
    case E::NoWorksheetData: return kStrEngNoWorksheetData;
    case E::Encrypted: return kStrEngEncrypted;
    case E::NoSupportedFields: return kStrEngNoSupportedFields;
    case E::CannotOpenIndex: return kStrEngCannotOpenIndex;
    case E::InvalidIndex: return kStrEngInvalidIndex;
    case E::KeyTypeMismatch: return kStrEngKeyTypeMismatch;
    case E::CannotReadIndex: return kStrEngCannotReadIndex;
    case E::DuplicateAlias: return kStrEngDuplicateAlias;
    case E::MatchLength: return kStrEngMatchLength;
    case E::IndexBlockSize: return kStrEngIndexBlockSize;
    case E::TotalLinkScan: return kStrEngTotalLinkScan;
    case E::NullableKey: return kStrEngNullableKey;
    case E::NoMemory: return kStrEngNoMemory;
    case E::InvalidFilter: return kStrEngInvalidFilter;
    case E::InvalidAlias: return kStrEngInvalidAlias;
    case E::LinkFieldDelete: return kStrEngLinkFieldDelete;
    case E::MemoReadError: return kStrEngMemoReadError;
    case E::CannotOpenText: return kStrEngCannotOpenText;
    // Shares its id with CacheRestore, as SortRunningTotal does with GroupRunningTotal, so an id
    // cannot be turned back into one code.
    case E::CacheSaveTwice: return kStrEngCacheError;
    case E::CacheCreate: return kStrEngCacheCreate;
    case E::CacheRestore: return kStrEngCacheError;
    case E::CacheWrite: return kStrEngCacheWrite;
    case E::CacheRead: return kStrEngCacheRead;
    case E::ComponentsCreate: return kStrEngComponentsCreate;
    case E::ComponentsWrite: return kStrEngComponentsWrite;
    case E::TotalsOpen: return kStrEngTotalsOpen;
    case E::TotalsIndexRead: return kStrEngTotalsIndexRead;
    case E::ComponentsRead: return kStrEngComponentsRead;
    case E::TotalsIndexCreate: return kStrEngTotalsIndexCreate;
    case E::SortGroupSync: return kStrEngSortGroupSync;
    case E::PreTotalUnassigned: return kStrEngPreTotalUnassigned;
    case E::UnsupportedTotalsSort: return kStrEngUnsupportedTotalsSort;
    case E::TotalsCreate: return kStrEngTotalsCreate;
    case E::PreTotalTotalLevel: return kStrEngPreTotalTotalLevel;
    case E::QueryRunningTotal: return kStrEngQueryRunningTotal;
    case E::QueryHighestPreTotal: return kStrEngQueryHighestPreTotal;
    case E::PreTotalCombination: return kStrEngPreTotalCombination;
    case E::SortRunningTotal: return kStrEngRunningTotalSort;
    case E::GroupRunningTotal: return kStrEngRunningTotalSort;
    case E::TotalsRead: return kStrEngTotalsRead;
    case E::TotalsWrite: return kStrEngTotalsWrite;
    case E::TotalsIndexWrite: return kStrEngTotalsIndexWrite;
    case E::InvalidLowScope: return kStrEngInvalidLowScope;
    case E::InvalidHighScope: return kStrEngInvalidHighScope;
    case E::ScopeLowAboveHigh: return kStrEngScopeLowAboveHigh;
    case E::RecordScopeRange: return kStrEngRecordScopeRange;
    // These need their own cases although they return 0 like the silent codes: they are not
    // silent, and the default would give them a text.
    case E::MissingResultName:
    case E::DuplicateResultName: return 0;
    // Ok and the status RecordRejected also end here, as do TableReadError and QueryCompile, so a
    // nonzero id is no proof of an error. A code newly added to the enum gets this text until it
    // has its own case.
    default: return kStrEngCannotReadNamedDatabase;
    }
}

// Goes through the number because a scoped enum does not convert to an integer by itself;
// CannotOpenTable prints as 3091 on a stream with decimal output.
std::ostream& operator<<(std::ostream& out, EngineError code) { return out << engineErrorNumber(code); }

}  // namespace kz
