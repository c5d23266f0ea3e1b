#pragma once
// The record model's groups of state (CKzComposite's compare, engine, run,
// chains and query members): the comparison settings, the engine's state
// during an operation or a pass, the run's position, the evaluation chains
// and the report's query.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/engine_errors.h"
#include "model/query_code.h"
#include "platform/files/xb_file.h"

namespace kz {

struct FieldEntry;
struct TableSlot;

// How texts, keys and numbers compare: the sort-order file (kzd.srt) and
// the number tolerance of the settings file.
struct ComparisonRules {
    std::int32_t dbCharsAnsi = 0;  // 1: tables hold ANSI text, no OEM conversion
    int oemCodePage = 437;         // the code page of tables' text when not ANSI
    std::int32_t identicalComparisons = 0;
    std::int32_t caseCombined = 1;  // expressions compare text without regard to case
    std::int32_t indexCaseCombined = 0;
    std::int32_t indexUsesSortOrder = 0;
    std::int32_t indexCompareWindows = 0;
    std::int32_t sortCaseCombined = 1;
    std::int32_t spaceDotChar = 183;  // stands for a blank in texts
    std::int32_t floatTolerance = 3;
    double floatRelTolerance = 0.0;
};

// The data engine's state during an operation or a pass.
struct EngineState {
    EngineError lastError = EngineError::Ok;  // engine code of the current operation
    TableSlot* errorTable = nullptr;          // slot of the last read error (failing related table)
    std::int32_t evalErrorKind = 0;
    FieldEntry* evalErrorField = nullptr;
    FieldEntry* blockingLinkField = nullptr;  // the link field a deletion stopped at
    std::int32_t maxMatchLength = 0;
    std::uint32_t masterRecordCount = 0;
    std::string passFileName;
    // File name (no folder) of the table whose last open failed; names the
    // table in the memo-file message.
    std::string failedOpenName;
    std::int32_t maxOpenFiles = 39;  // settings.openFileLimit()
    std::uint32_t evalMask = 0x9000;
    std::int32_t keepAllPrevious = 0;
    // Set while a pass evaluates nothing that reads the previous record's
    // values: reading a record then keeps none.
    bool previousUnread = false;
    std::int32_t settingEmpty = 0;
    std::uint32_t maxRecordLength = 0;
    std::uint32_t recordsRead = 0;  // records read in this pass
    std::int32_t cancelled = 0;     // set when the record callback asked to stop
    // The report's deleted-records setting: 0 reads records not marked
    // deleted (readUndeleted), 1 only marked ones (readDeleted), 2 both.
    bool readDeleted = false;
    bool readUndeleted = true;
    std::int32_t countAllMarked = 1;
    std::int32_t preTotalsChanged = 0;
    // Viewer only: a control-table record may read 512 bytes of a field.
    bool longFieldReads = false;
    // The viewer states a run error's link context in one line.
    bool viewerMessages = false;
};

// The report run's pass and the run position saved around a look-ahead.
struct RunPosition {
    std::int32_t runPass = 0;
    std::int32_t passNumber = 0;         // 0 none, 1 pre-pass, 2 chart pre-pass, 3 report pass
    std::int32_t runSwitch = 0;          // 1 while the records of a pass feed a report run
    std::int32_t recordCacheWanted = 0;  // the run keeps a record cache (save areas are made)
    std::int32_t positionSaved = 0;
    std::uint32_t deliveredRecords = 0;  // the delivered-records counter
    std::uint32_t replayCount = 0;
    std::int64_t cacheReadOffset = 0;
    std::int64_t cacheWriteOffset = 0;
    std::int32_t cacheReplay = 0;
    std::int32_t cacheFileMade = 0;
    XbFile recordCacheFile;
    std::string recordCacheName;
    struct SavedCounters {
        std::uint32_t delivered = 0, replay = 0;
        std::int64_t readOffset = 0;
        // The read positions of the pass files (components, totals, totals
        // index); -1 where the file was not open.
        std::int64_t passFiles[3] = {-1, -1, -1};
    } savedCounters;

    RunPosition() = default;
    RunPosition(const RunPosition&) = delete;
    RunPosition& operator=(const RunPosition&) = delete;
    // The record cache goes with the run state that made it.
    ~RunPosition() { removeRecordCache(); }
    // Closes the record cache file and removes it when this run made it.
    void removeRecordCache();
};

// The evaluation chains (built by the evaluation-order code), linked by the
// entries' evalNext; each table's own chain starts at its slot's fieldChain.
struct EvaluationChains {
    FieldEntry* tableFreeChain = nullptr;
    FieldEntry* afterTablesChain = nullptr;
    std::array<FieldEntry*, 8> levelChains{};
    FieldEntry* pageChain = nullptr;
    FieldEntry* reportChain = nullptr;
    // The user-defined entries the last build could not order, in list order.
    std::vector<FieldEntry*> unordered;
    // While a field definition is being prepared (designer only): every
    // table class the build changes, with the value before, so that a
    // cancelled definition can put them back.
    struct Change {
        FieldEntry* entry = nullptr;
        std::uint8_t tableSlot = 0;
    };
    bool logChanges = false;
    std::vector<Change> changeLog;
};

// The master table's scope: a record-number range, or a key range on the
// master table's index. Key buffers are empty when absent; a text bound
// holds its key text up to a terminating zero (key length + 1 bytes), a
// number, date or date-time bound of an index with binary keys holds a
// double in its first 8 bytes and the number's text from offset 8 (29
// bytes in all).
struct ScopeState {
    char type = 0;  // 0 record numbers; 'C' 'N' 'D' 'A' (date-time) key scopes
    std::vector<std::uint8_t> lowKey;
    std::vector<std::uint8_t> highKey;
    std::int32_t lowRecord = 1;
    std::int32_t highRecord = 0x7FFFFFFF;
};

// The master record scan's position between calls and its switches.
struct ScanState {
    TableSlot* currentTable = nullptr;  // the walk's cursor (the master at the start of a pass)
    TableSlot* lastTable = nullptr;     // the last table the walk processed
    bool continuing = false;            // the call goes on after a rejected record
    bool firstRecordDone = false;       // the table-free chain was evaluated in this pass
    bool recordDelivered = false;       // a record was accepted since the switch was cleared
    // The scan meets a skipped look-up after the record was accepted:
    // reported once per run as an inconsistency.
    bool skipInconsistencyShown = false;
};

// The pass files of the record delivery: the components file that a
// pre-pass writes and later passes replay, and the last delivery's result.
struct DeliveryState {
    XbFile componentsReader;
    XbFile componentsWriter;
    std::string componentsName;
    // What the replay read ahead of the components reader: the bytes from
    // readAheadStart on (none when negative). The file does not change
    // while it is replayed; opening or closing it drops them.
    std::vector<std::uint8_t> readAhead;
    std::int64_t readAheadStart = -1;
    // Component records the pre-pass made and has not yet written: they go
    // to the file a block at a time, and all of them before the file is
    // replayed or the pass ends.
    std::vector<std::uint8_t> pendingWrite;
    // The component record being written, kept from record to record.
    std::vector<std::uint32_t> words;
    EngineError lastDelivery = EngineError::Ok;
    bool plainSort = false;  // the run's sort is the plain record sort
    // The sorted-records file the record sort made last, and the bytes each
    // of its records carries after its words: a byte telling whether the
    // master record's excerpt (model/table_source.h) follows (nonzero), and
    // the excerpt. The replay of that file hands the excerpt to the source.
    std::string sortedName;
    std::size_t sortedExcerpt = 0;
    std::size_t replayExcerpt = 0;  // that size for the file being replayed, 0 for others
    // The record being replayed: its words, then its excerpt.
    std::vector<std::uint8_t> replayRecord;
    const std::uint8_t* excerpt = nullptr;  // in replayRecord while its record is replayed
};

// One item of a totals level's list: a pre-processed total kept at that
// level and the size of its value.
struct TotalsListItem {
    FieldEntry* entry = nullptr;
    std::int32_t size = 0;
};

// One level of the pre-processed totals file (0 the report, 1 to 8 the
// groups): its sort and group key fields, its totals and its block.
struct TotalsLevel {
    FieldEntry* sortField = nullptr;
    std::uint16_t sortDirection = 1;
    std::uint16_t sortFieldSize = 0;
    FieldEntry* groupKeyField = nullptr;
    std::uint16_t groupDirection = 1;
    std::uint16_t groupFieldSize = 0;
    std::uint8_t levelFlags = 0;
    std::vector<TotalsListItem> totals;  // in the order of the level's blocks
    std::int32_t firstRecord = 0;
    std::int32_t blockSize = 0;
    std::int64_t blockPosition = 0;  // -1 for the innermost level
};

// What a table was when a totals file was written from it.
struct TableStamp {
    std::string path;
    std::int64_t size = -1;
    std::int64_t modified = 0;  // nanoseconds
    std::uint32_t recordCount = 0;
    bool operator==(const TableStamp&) const = default;
};

// The pre-processed totals: the levels (nine once a totals pass made
// them), the innermost level, the totals file and its sorted index.
struct TotalsState {
    std::vector<TotalsLevel> levels;
    int topLevel = 0;
    XbFile file;
    XbFile indexFile;
    std::string fileName;
    std::string indexPath;  // the sorted totals index (the document's path 8)
    bool filterUsesTotals = false;
    bool fileMade = false;
    bool sortedFileMade = false;
    std::array<std::int32_t, 8> groupLevel{-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t reloadCount = 0;  // calls of GetTotalsReloadLevel in this pass
    bool passComplete = false;     // the last totals pass reached the end of the records
    // Blocks take the entries' current values, not the previous record's:
    // a pass that puts each group's values in place before its blocks.
    bool writesCurrentValues = false;
    // The totals may be added per group in one scan of the tables, where
    // the pass allows it (cleared, the records are always read in group
    // order).
    bool oneScanAllowed = true;
    std::vector<TableStamp> stamps;  // the tables the totals file was written from
    std::string basis;               // CKzComposite::TotalsBasis() when it was written
};

// The walk over the relation tree: the depth reached (-1 before the first
// step) and the table at each depth.
struct TreeWalk {
    int depth = -1;
    std::array<TableSlot*, 100> stack{};
};

// The report's query: its stored code (model/query_code.h) and what the
// check and the encoding of query lines leave behind.
struct QueryState {
    QueryCode code;
    bool changed = false;  // an encoding replaced the code with another
    bool usesComputedFields = false;
    int deferredWarning = 0;           // 0, or the warning status 24 or 25 of the last check
    int lowestPreprocessedLevel = -1;  // -1: no totals are pre-processed
    std::string rangeLow, rangeHigh;   // the two strings of the last range checked
};

}  // namespace kz
