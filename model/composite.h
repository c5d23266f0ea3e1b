#pragma once
// The record model of a report: the open tables, the field list, the
// engine's state during a pass and the settings the engine reads. One per
// document; emptied and refilled between reports, never re-created. The
// tables are read through its table source (the xBase data engine, later
// the SQL edition); the expression language hangs its own state on it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/data_services.h"
#include "model/engine_errors.h"
#include "model/engine_settings.h"
#include "model/expression_services.h"
#include "model/field_entry.h"
#include "model/master_change.h"
#include "model/memo_header.h"
#include "model/memo_readers.h"
#include "model/model_callbacks.h"
#include "model/model_host.h"
#include "model/model_state.h"
#include "model/record_query.h"
#include "model/relation_change.h"
#include "model/report_order.h"
#include "model/run_hooks.h"
#include "model/table_change.h"
#include "model/table_slot.h"
#include "model/table_source.h"
#include "model/text_file.h"
#include "platform/files/xb_file.h"

namespace kz {

struct MasterTableRequest;  // model/master_request.h
struct DateTimeTextSettings;

inline constexpr int kMaxTables = 100;

// CKzComposite: the record model of one report (its tables, field list,
// value buffers, evaluation chains and run position), see above.
class CKzComposite {
public:
    CKzComposite();
    explicit CKzComposite(const EngineSettings& settings);
    ~CKzComposite();
    CKzComposite(const CKzComposite&) = delete;
    CKzComposite& operator=(const CKzComposite&) = delete;

    // ---- owner, settings and the services the model reaches
    // The document (noModelHost() until one is connected), and the routines
    // installed for a while (see model_callbacks.h).
    ModelHost* host = &noModelHost();
    FieldDeletionHandler* fieldDeletionHandler = &noFieldDeletionHandler();
    // The handler of the document that holds the model, in place whenever
    // no other is installed: clearing the tables puts it back. Shared, so
    // that a model outliving its document never calls a handler gone.
    std::shared_ptr<FieldDeletionHandler> ownerDeletionHandler;
    RecordCallback* recordCallback = &noRecordCallback();
    EngineSettings settings;
    DatabaseContainerService* container = &noDatabaseContainer();
    ReportDictionaryService* dictionary = &noReportDictionary();
    // What a report run gives the model while it feeds the run, and the
    // report's query (both installed by their owners; see run_hooks.h and
    // record_query.h).
    RunHooks* runHooks = &noRunHooks();
    RecordQuery* recordQuery = &noRecordQuery();

    // ---- groups of state (model_state.h)
    ComparisonRules compare;
    EngineState engine;
    RunPosition run;
    EvaluationChains chains;
    QueryState query;
    TreeWalk walk;
    ScopeState scope;
    ScanState scan;
    DeliveryState delivery;
    TotalsState totals;

    // ---- where the tables are read from
    // The model's table source; a model without one opens no table.
    TableSource& source() const { return *source_; }
    // Puts in the source, once, when the model is made (tables open so far
    // are closed first).
    void setSource(std::unique_ptr<TableSource> source);

    // ---- tables
    std::array<std::unique_ptr<TableSlot>, kMaxTables> tables;
    std::int32_t tableCount = 0;
    FieldEntry* firstNewField = nullptr;  // first entry made by the open in progress
    std::int32_t openingSlot = -1;

    // ---- field list (index = position; the vector makes a lookup O(1))
    std::vector<std::unique_ptr<FieldEntry>> fields;
    FieldEntry* fieldList() const { return fields.empty() ? nullptr : fields.front().get(); }
    std::uint32_t fieldCount() const { return static_cast<std::uint32_t>(fields.size()); }
    std::vector<std::uint8_t> recordText;  // longest record + 1, during a pass
    bool fieldIndexArrayBuilt = false;

    // ---- layout order of report objects
    ObjectHead* orderHead = nullptr;
    ObjectHead* orderTail = nullptr;

    // ---- the expression language's services and state in this model
    // (installed by the language on its first use; owned by the model)
    ExpressionServices& expressions() const { return expressions_ ? *expressions_ : noExpressionServices(); }
    ExpressionServices* installedExpressions() const { return expressions_.get(); }
    void setExpressions(std::unique_ptr<ExpressionServices> services) { expressions_ = std::move(services); }

    // ================= field list
    FieldEntry* AddFieldEntry();
    FieldEntry* GetFieldEntry(std::int64_t index) const;
    std::int32_t GetFieldIndex(const FieldEntry* entry) const;
    void BuildFieldIndexArray();
    void FreeFieldIndexArray();
    std::uint32_t GetFieldValueSize(const FieldEntry& entry) const;
    std::uint32_t GetFieldBufferSize(const FieldEntry& entry) const;
    FieldEntry* DuplicateFieldEntry(FieldEntry& entry);
    void RefreshDuplicateNames();
    // options: 1 plain, 2 skip all renumbering, 4 skip duplicates and derived calculations.
    std::uint32_t DeleteFieldEntry(FieldEntry* entry, int options);
    std::uint32_t CountMarkedFields() const;
    // Clears the work marks of the field list (or of definitionList) and of
    // every user-defined function.
    void ClearFieldMarks(bool useDefinitionList = false);
    void PurgeMarkedFields();
    // Renumbers a stored field index after entry `deleted` went away.
    static std::int32_t RenumberFieldIndex(std::int32_t index, std::int32_t deleted);
    std::int32_t scopeLowField = -1;
    std::int32_t scopeHighField = -1;
    // The entries of a user-defined function's definition while it is
    // being edited (a second list, linked by `next`); null otherwise.
    FieldEntry* definitionList = nullptr;
    // The dependants list: the marked entries (of the field list, or of
    // definitionList when useDefinitionList) and functions, each named with
    // its kind. ShowFieldDependents heads it with what will be removed;
    // ShowFieldUsers with the field that they use, leaving out one entry and
    // one function (by id; kNoFunction none, and then the field list is
    // read, else definitionList). Both show it and answer 1 (0 when memory
    // is short).
    DependentsList ListFieldDependents(const std::string& heading, const FieldEntry* excludedEntry,
                                       int excludedFunction, bool useDefinitionList);
    int ShowFieldDependents(std::string_view what);
    int ShowFieldUsers(std::string_view name, const FieldEntry* excludedEntry, int excludedFunction);

    // ================= tables
    int AddTableSlot();
    // Closes the slot's files (through the source) and frees it.
    void FreeTableSlot(int slot);
    TableSlot* Slot(int slot) const { return slot >= 0 && slot < kMaxTables ? tables[slot].get() : nullptr; }
    int SlotIndex(const TableSlot* slot) const;
    static void ReplaceFileExtension(std::string& path, std::string_view extension);
    void MakeDefaultAlias(const std::string& path, std::string& alias) const;
    static void MakeAliasIdentifier(std::string& text);
    static std::string GetBaseFileName(const std::string& path);

    // ================= record decoding
    // Empties an eligible entry's current value (no record, or a null value).
    void ClearFieldValue(FieldEntry& entry);
    static bool IsInvalidNumberText(const char* text);
    void KeepPreviousTableValues(int slotIndex);
    void KeepPreviousChainValues(FieldEntry* first);
    static int KeyToJulianDate(const char* text8, double& out);
    static int JulianDateToKey(double julian, char out[9]);
    static void DateTimeToJulianDate(std::int32_t day, double micros, double& out);
    static void JulianDateToDateTime(double julian, std::int32_t& day, double& micros);

    // ================= value buffers and record access
    // Makes what a pass over the data needs (value buffers, look-up tables,
    // index page caches, key and null-flag buffers, the memo readers' cache)
    // and starts it with every table unread; Ok, or NoMemory with nothing
    // left allocated.
    EngineError PrepareRecordAccess(int rewind);
    // Frees all that PrepareRecordAccess made, in the reverse order of need:
    // call stacks, index pages, look-ups, values, memo readers, buffers.
    void EndRecordAccess();
    // The memo text reader's chunk cache of the pass (null outside one).
    std::unique_ptr<MemoReaders> memoReaders;
    void FreeMemoReaders() { memoReaders.reset(); }
    void FreeFieldValueBuffers(std::uint32_t count);
    void SetFieldValueEmpty(FieldEntry& entry);
    void SetFieldValuesEmpty();
    void KeepPreviousValue(FieldEntry& entry);
    static void CopyMemoHeader(const std::uint8_t* fromValue, std::uint8_t* toValue);
    void NotifyChartsOfField(FieldEntry& entry);
    void NotifyChartsOfAllFields();
    EngineError AllocMemoValueBuffers(FieldEntry& entry);
    void FreeMemoValueBuffers(FieldEntry& entry);
    void ResetMemoValues();
    bool HasMemoFields() const;

    // ================= saved run position, save areas
    EngineError AllocFieldSaveArea(FieldEntry& entry);
    void FreeFieldSaveArea(FieldEntry& entry);
    EngineError AllocSlotWorkBlock(TableSlot& slot);
    void FreeSlotWorkBlock(TableSlot& slot);
    EngineError SaveRunPosition();
    EngineError RestoreRunPosition();
    void QualifyDuplicateFieldNames(int slot);

    // ================= marks of dependent fields
    EngineError PropagateFieldMarks(bool cascade, bool stopAtLinkField);
    void MarkDependentFields() { PropagateFieldMarks(false, false); }
    EngineError MarkDependentFieldsCheckLinks() { return PropagateFieldMarks(false, true); }
    EngineError MarkDependentFieldsAndTables(bool cascade) { return PropagateFieldMarks(cascade, !cascade); }

    // ================= engine errors
    std::string GetEngineErrorText(EngineError code);
    void ShowEngineError(EngineError code);
    int ShowEngineErrorFor(const std::function<int(std::string_view)>& ownerBox, EngineError code);
    // Whether trying the next candidate file is pointless: true for every
    // code but the table, index and text file that could not be opened.
    static bool IsUnrecoverableOpenError(EngineError code);
    int ShowRunError(EngineError code);
    // RunErrorText: the words ShowRunError shows for an error met while
    // records are read (the failing table, the link context, the fatal
    // error's words and number); empty when it shows nothing.
    std::string RunErrorText(EngineError code);
    void ShowSortStatus(int phase, bool hasSortField, const std::function<void(std::string_view)>& setTitle);

    // ================= layout order of report objects
    std::int32_t GetObjectPositionKey(const ObjectHead& object) const;
    void SortObjectsByPosition(bool withBackLinks);
    void InsertObjectInOrder(ObjectHead* object);
    void UnlinkObjectFromOrder(ObjectHead* object);
    void LinkObjectOrderBackwards();

    // ================= space-dot helpers (the record model's character)
    std::size_t TrimmedLength(const char* text) const;
    std::size_t TrimRight(char* text) const;
    const char* SkipBlanks(const char* text) const;
    char* ReplaceSpaceDots(char* text) const;

    // ================= evaluation order (evaluation_order.cpp)
    // BuildEvaluationOrder: settles every entry's table class and
    // dependency attributes and threads the entries into the evaluation
    // chains (a table-free chain, one per table, one after the tables, one
    // per group level, page and report). Answers the first user-defined
    // entry that found no place (a circular definition), null when all are
    // ordered; leaves no work marks behind.
    FieldEntry* BuildEvaluationOrder();
    // The next entry ready to be evaluated: of the wanted class (-2 after
    // the tables, -1 of no table, else the tables of that relation level),
    // or of any class at the group level levelKey; null when none is ready.
    FieldEntry* FindNextEvaluable(int classWanted, bool anyClass, int levelKey);
    // The chain of a group level (0 to 7), the page (254) or the report (255).
    void BuildLevelEvaluationList(int level);
    // Spreads a useFlags bit from the calculations that have it to the
    // fields they read, and from related tables' fields to their link fields.
    void PropagateUseBit(std::uint32_t mask);
    // Whether every field the entry's code (a total: its condition) reads is
    // marked 0x10, and the first field of every table it names.
    bool DependenciesMarked(const FieldEntry& entry);
    // The class that places an entry in the chains: a table slot, or 252,
    // 254, 255.
    int EvaluationClass(const FieldEntry& entry) const;
    // The message about an entry that found no place in the evaluation
    // order, and the error box that shows it.
    std::string EvaluationOrderErrorText(const FieldEntry& entry) const;
    void ShowEvaluationOrderError(const FieldEntry& entry);
    // Evaluates a calculation's code into its value buffer: 0, or the
    // interpreter's error kind (kept with the entry as the first failure of
    // the record, and 3081 in lastError).
    int EvaluateCalculation(FieldEntry& entry);
    // Whether the entry may be used at a group level (0 to 7, 254 page, 255
    // report): a total kept at that level or deeper, or no total at all.
    bool IsTotalAvailableAtLevel(int level, const FieldEntry& entry) const;
    // The level of the pre-processed totals read first: 255 once a report
    // total is among them, else the smallest group level; -1 when none.
    int GetLowestPreprocessedTotalLevel() const;
    // The first total reached from an entry along sourceIndex (the entry
    // itself when it is one); null when the chain ends first.
    FieldEntry* FollowToTotal(const FieldEntry* entry) const;
    // The slot whose fields stand in for the fields of a table being
    // replaced (their table class 240), -1 when no table is replaced.
    int replacingSlot = -1;

    // ================= relation tree (relation_tree.cpp)
    // The walk over the master table and its scan-related tables, depth
    // first: reset, then each step the next table (null at the end).
    void ResetRelationTreeWalk() { walk.depth = -1; }
    TableSlot* NextTableInRelationTree();
    // Steps the walk to the next table of that relation level (null at the end).
    TableSlot* NextTableAtLevel(int level);
    bool IsTableVisited(const TableSlot& slot) const { return (slot.state & kStVisited) != 0; }
    // Gives every related table's link field the used mark.
    void MarkLinkFieldsUsed();
    // Links the master and every scan-related table it reaches into the
    // relation tree (children in the order of the previous build, new ones
    // after them in slot order); look-up tables keep no links.
    void BuildRelationTree();
    // The master or the scan-related table above a related table.
    TableSlot* GetTreeParent(TableSlot* slot) const;
    // The next table to link under parent after previousChild (null: the first).
    TableSlot* NextTreeChild(TableSlot* previousChild, TableSlot* parent) const;
    // The related tables' slot numbers by relation level, then slot; the
    // rest of the list 255.
    void ListTablesByLevel(std::array<std::uint8_t, kMaxTables>& out) const;
    // The relation level of every related table from its link field: 0, or
    // 1 when some table cannot be reached from the master table.
    int ComputeTableLevels();
    // Removes a related table's relation: its index, link and flags; a link
    // field kept only for the relation goes when no relation uses it.
    void UnlinkTable(int slot);
    // The tables of scan groups (tables with a sibling in the tree).
    bool HasNoSiblingTables() const;
    bool HasSiblingTable(int slot) const;
    // Aliases and slots of the tables that have a sibling, in slot order;
    // answers the position of slot among them, -1 when it is not there.
    int ListSiblingTables(int slot, std::vector<std::string>& aliases, std::vector<int>& slots) const;
    // The changed bit of a table for the current composite record
    // (current), or latched for the previous one; 0 for no such slot.
    std::uint32_t TestTableStateBit(int slot, bool current) const;
    // The first of a table's siblings in the tree (the table itself when it
    // has no previous sibling).
    TableSlot* FirstSibling(TableSlot* slot) const;
    // The master or scan-related table whose records drive a table, found
    // through the link fields.
    TableSlot* FindRootTable(TableSlot* slot) const;
    // Whether a field's value may differ from the previous record's.
    bool FieldMayHaveChanged(const FieldEntry& entry) const;
    // Clears the no-match bit of every scan-related table.
    void ClearFreeTableMarks();

    // ================= sort keys and the group order (sort_keys.cpp)
    // BuildSortKeys: the run's sort keys: the sort fields, a total replaced
    // by the group field of its level, duplicates removed and the group
    // fields appended, at most eight (keys ends with a null). Answers -1
    // when the keys are ready, 0 when the sort fields are totals that name
    // no group, 1 on failure with the code in lastError (3190, 3192, 3198,
    // 3199).
    int BuildSortKeys(std::array<FieldEntry*, kMaxSortFields + 1>& keys,
                      std::array<std::uint16_t, kMaxSortFields>& directions);
    // Set while the keys are built when a sort field is a total or derived
    // from totals.
    bool sortByTotals = false;
    // The report's group and sort order (from the host).
    ReportOrder Order() const { return host->reportOrder(); }
    bool IsSortField(int fieldIndex) const;
    bool IsGroupField(int fieldIndex) const;
    bool HasTotalOfField(int fieldIndex) const;
    bool HasDuplicateOfField(int fieldIndex) const;
    // Clears the break bit of every defined group.
    void ClearGroupFlags() { host->clearGroupBreaks(); }

    // ================= the master table's scope (scope.cpp)
    // The record-number scope 1 to the end, the scope index closed.
    void ResetScope();
    // Closes the scope index and frees both bounds (the scope type 0);
    // answers 1.
    int CloseScopeIndex();
    // Opens an index file and tag as the master table's scope index (the
    // scope type becomes its key type): Ok or the engine code.
    EngineError OpenScopeIndex(const std::string& path, const std::string& tagName);
    // Makes both bound buffers for the scope type with their open defaults
    // (the record-number scope for type 0): Ok or NoMemory.
    EngineError AllocScopeValues();
    // The open ends of a scope of binary keys: the blank number and the
    // largest finite double.
    static double GetScopeLowDefault();
    static double GetScopeHighDefault();
    static bool IsScopeLowDefault(double value) { return value == GetScopeLowDefault(); }
    static bool IsScopeHighDefault(double value) { return value == GetScopeHighDefault(); }
    // A bound from its linked field's value (nothing for field -1).
    void LoadScopeBoundFromField(int fieldIndex, bool high);
    // RewindToScopeStart: positions a pass at the scope start (tables
    // unread, linked bounds loaded, the master index or record number just
    // before the first record inside the scope, the pass files at their
    // start); 0, or 1 after a file error.
    int RewindToScopeStart();
    // A typed number as a text key of keyLength characters with the
    // decimals (leading zeros, the sign in front): 0, or 1 when it is no
    // number or does not fit the key.
    static int NormalizeNumericScopeValue(std::string& text, int keyLength, int decimals);
    // After a report with a numeric scope is read: the bounds' texts as
    // the keys' numbers.
    void ConvertNumericScopeTexts();
    // A bound as the report shows it; empty for an open bound, or "<<
    // Lowest in file >>" and the like with style 1.
    std::string FormatScopeValue(bool high, int style) const;
    // The number text with its first point as the report's decimal separator.
    std::string UseLocaleDecimalPoint(std::string text) const;
    // Whether the scope index keeps its keys as text (an NTX index).
    bool ScopeHasTextKeys() const { return Slot(0) && (Slot(0)->state & kStTextKeys); }

    // ================= opening the master table (master_open.cpp)
    // Opens the document's master table (the host's path, or `path` when
    // given; written back as opened) into slot 0: without keep a fresh
    // table state first. With no master table the report dictionary is read
    // again. A failure is shown unless quiet or under /X, and leaves no slot
    // 0; under /X a success answers at once, else the relation tree and the
    // read positions are made and, unless quiet, the dictionary updated.
    EngineError OpenMasterTable(bool quiet, bool keep, std::string* path = nullptr);

    // ================= pass set-up and teardown (model_reset.cpp)
    // Starts a pass with every table unread: the scan's counters zero, each
    // table's read state cleared (its index kind and record-cache bits
    // kept), its record to be decoded, the related tables on no record, the
    // master the scan's cursor.
    void ResetTablePositions();
    // Seeks the totals file and the components file back to their start;
    // false after a file error.
    bool RewindPassFiles();

    // ================= saved values and table flags (saved_values.cpp)
    // Copies every entry's current value into its previous-value buffer (a
    // memo its header only; duplicates share their source's), leaving the
    // pre-processed totals alone while the pass follows them.
    void SaveCurrentValues();
    // The complement: the pre-processed totals' values into their previous
    // buffers, only while the pass follows them.
    void SavePreprocessedValues();
    // Whether a pass replays records in the order of the pre-processed
    // totals (sorted by them, or filtered on them, in pass 2 or 3).
    bool PreprocessedTotalsSorted() const;
    // Latches each table's changed bit for the previous composite record.
    void LatchTableFlags();
    // The next decode of every table keeps no previous values (after a
    // rejected record, whose values must not become the previous ones).
    void MarkAllTablesSkipKeep();
    // Marks the related tables linked by a partial key.
    void UpdatePartialMatchFlags();
    // Whether a total's condition holds for the current record (no
    // condition: true); an evaluation error answers false with 3081 kept.
    bool TotalConditionHolds(FieldEntry& total);
    // Re-evaluates the calculations that rest on the page number for both
    // value sets, the current record's and the previous one's (swapped in
    // for the second round), when the page number changed; every buffer
    // and the delivered counter end where they were.
    void EvaluateWithSavedValues();
    // Gives a saved-value buffer (auxWord) to every entry that a
    // calculation of a group or the report level, or one that keeps a saved
    // value itself, reads directly or through other calculations: such a
    // calculation is evaluated again on the closing group's last record
    // (at a break, or on a new page), which only saved values still hold.
    void MarkLevelChainReads();
    // Evaluates the page-number calculations of the free, table and
    // after-tables chains; true when there is none. With savedSet (the
    // saved values swapped in) only those that keep a saved value.
    bool EvaluatePreviousCalculations(bool savedSet = false);

    // ================= master record scan (master_scan.cpp)
    // mfrdnext: reads the next composite record of the pass: the master
    // table steps within its scope, the scan-related tables are enumerated
    // depth first, look-ups are sought as the evaluation meets them, and the
    // query or filter tests the record. Answers Ok (accepted), RecordRejected
    // (call again, passing it as previous), NoMoreRecords, Stopped, or an
    // engine code with the failing table kept.
    EngineError mfrdnext(RecordCallback* callback, EngineError previous);
    // Calls mfrdnext until a record is accepted or the pass ends.
    EngineError ReadUntilAccepted(RecordCallback* callback);
    // The table above one in the relation tree (the master for the master).
    TableSlot* ScanParent(TableSlot* t) const;
    // Whether the scan evaluates an entry now: in the evaluation mask, and
    // one that reads the previous record only while a run is fed.
    bool InEvaluationMask(const FieldEntry& e) const;
    // A duplicate memo in the mask takes its source's memo header.
    void CopyDuplicateMemo(FieldEntry& e);
    // Seeks a related table's record for its link value and decodes it;
    // NoMatch leaves the decode to the no-match action.
    MatchStatus SeekAndDecode(TableSlot& t);
    // A scan group is done for the record above it: its chain reads as
    // empty (calculations cleared, look-ups blank).
    void EmptyGroupChain(TableSlot& t);
    // EvaluateBlankRecord: the record a viewer's run without records prints
    // its title and summary with: every field blank (the tables read as
    // having no record), the calculations evaluated over the blanks.
    void EvaluateBlankRecord();
    // An accepted record feeds the run: the record hook, the totals (page
    // level last), the page-break decision and the look-ups of unchanged
    // tables. Ok or the hook's or look-up's code.
    EngineError DeliverToRun(TableSlot* last);
    // The one record of a report without a master table (its entries of no
    // table evaluated): the calculations after the tables, then the run's
    // record hook. Ok or the hook's code.
    EngineError DeliverTablelessRecord();

    // ================= record delivery (record_delivery.cpp)
    // GetNextRecord: the next composite record of a pass: replayed from the
    // record cache or the components file when one is open (in the order of
    // the pre-processed totals when the pass follows them), else read from
    // the tables, a pre-pass writing each record's positions into a new
    // components file. Ok, NoMoreRecords, Stopped or an engine code; never
    // RecordRejected.
    EngineError GetNextRecord(RecordCallback* callback);
    // Prepares a pass's work files: the components file of that name to
    // replay (empty: none), the totals index; Ok, PassFileMissing or
    // TotalsIndexCreate.
    EngineError OpenComponentsFile(const std::string& name);
    // Ends a run's files: bounds taken from fields cleared, the record cache
    // deleted, the components reader and totals index closed (withTotals:
    // the totals file too). Answers 0.
    int CloseRunFiles(bool withTotals);
    int CloseRunFilesAndTotals() { return CloseRunFiles(true); }
    // PrepareSortKeys: the run's sort keys before a sort (BuildSortKeys);
    // when they call for the plain record sort its switch is set and the
    // first sort status shown (phase 0 with the two status arguments).
    // Answers BuildSortKeys's code.
    int PrepareSortKeys(std::array<FieldEntry*, kMaxSortFields + 1>& keys,
                        std::array<std::uint16_t, kMaxSortFields>& directions, bool hasSortField,
                        const std::function<void(std::string_view)>& setTitle);

    // ================= the viewer's control-file filter (control_filter.cpp)
    // Compiles the filter of a viewer control file into a new entry of the
    // field list (a logical calculation used by the run), then rebuilds the
    // evaluation order and the relation tree. Ok (also for no filter),
    // QueryCompile when it does not compile, InvalidFilter when it is not
    // logical or reads a total that is not a pre-processed one of the
    // lowest pre-processed level, NoMemory.
    EngineError CompileControlFileFilter(const std::string& text);
    int controlFilterField = -1;  // the filter's entry, -1 none
    bool controlFilterUsesTotals = false;

    // ================= the sample read (sample_read.cpp)
    // A plain pass over the report's records for the sample rows of the
    // wizard's input file: every field used and without a previous value,
    // the records from the tables (no components file, no record hook).
    // Begin: Ok or NoMemory (the sample read not started).
    EngineError BeginSampleRead();
    // The next record: Ok, NoMoreRecords at the end, or an engine code.
    EngineError ReadSampleRecord();
    // Ends it: run files closed (1 when that fails, else 0), the master
    // table back at its scope start, the record access ended.
    int EndSampleRead();
    bool IsSampleReading() const { return sampleReading_; }
    // Closes and deletes the components file of the run.
    void DeleteComponentsFile();
    // Whether printing needs a whole pass first (a used calculation asks for
    // the last page's number).
    bool NeedsFullPrePass() const;
    // The bytes of one component record: four per table in use.
    std::size_t ComponentRecordSize() const;
    // The current positions as one component record; ComponentsWrite when
    // a record number does not fit its 29 bits.
    EngineError SaveTablePositions(std::vector<std::uint32_t>& words) const;
    // Replays one component record: the tables on its records, decoded,
    // the calculations and totals evaluated as the scan would. Ok,
    // RecordRejected, LookupFailure or the last error.
    EngineError ReplayComponentRecord(const std::uint32_t* words, EngineError previous);

    // ================= pre-processed totals read back (totals_reader.cpp)
    // Reads one block of the totals file at its position for a totals level
    // (255: the level its byte names): 0; 3 when the block of the innermost
    // level is followed by its record range; 1 when no level byte could be
    // read; 2 another read failure; TotalsRead's code for a state byte.
    int ReadPreprocessedTotals(int level);
    // The next group's record range in the order of the totals index (or
    // the file): Ok, NoMoreRecords, TotalsIndexRead or TotalsRead.
    EngineError ReadNextPreprocessedRecord(std::int32_t& first, std::int32_t& count);
    // At a break: the totals of the groups about to print read again, and
    // what rests on them evaluated; Ok or TotalsRead for any failing block.
    EngineError LoadPreprocessedTotals();
    // Evaluates the used calculations of a chain that rest on pre-processed totals.
    void ReevaluateTotalDependents(FieldEntry* first);

    // ================= totals, query and sort rules (totals_validation.cpp)
    // Whether an entry that is no duplicate is a pre-processed total.
    bool HasPreprocessedTotals() const;
    // The pre-processed total an entry is or derives from; null otherwise.
    FieldEntry* PreprocessedTotalOf(const FieldEntry& entry) const;
    // A total or total-derived field that is not pre-processed while the
    // report has pre-processed totals (the query may not name it).
    bool IsRunningTotalRelatedField(int fieldIndex) const;
    // A pre-processed total over a value derived from totals of a level it
    // cannot see.
    bool HasUnsupportedTotalCombination() const;
    // Every pre-processed total's levels name a group with a field that is
    // no pre-processed total: Ok, PreTotalUnassigned or PreTotalTotalLevel.
    EngineError CheckTotalGroupLevels() const;
    // The rules in order (query on running totals, on pre-processed totals
    // below the outermost level, unsupported combinations, the sort keys,
    // the group levels): Ok or the first code broken, shown through the
    // owner's box when show is set.
    EngineError CheckTotalsAndQuery(const std::function<int(std::string_view)>& ownerBox, bool show,
                                    std::span<const std::uint8_t> code);
    EngineError ValidateTotalsAndQuery(const std::function<int(std::string_view)>& ownerBox, bool show);
    // The totals level read again at this break: -1 on the first call of a
    // pass (totals.reloadCount reset) or when no group breaks, else the
    // level of the outermost breaking group.
    int GetTotalsReloadLevel();

    // ================= group-level evaluation at breaks (group_level.cpp)
    // EvaluateGroupLevelFields: brings a level (a group 0 to 7, the page
    // 254, the report 255) up to date on the previous record's values
    // before its footer prints: the previous values swapped in, the level's
    // chain evaluated (totals accumulated while a run is fed, look-ups of
    // the level sought again), the buffers swapped back. Ok, the pending
    // engine code, or LookupFailure with the failing table kept.
    EngineError EvaluateGroupLevelFields(int level);
    // Exchanges the value and previous-value buffers of the entries a break
    // at group outermostBreak (0 to 7; 8 none) shows from the previous
    // record; a second call puts them back.
    void SwapInPreviousValues(int outermostBreak);
    // The first group whose break bit is set, 8 when none breaks.
    int OutermostBreakingGroup() const;
    // The current value into the previous-value buffer (a memo its header).
    void CopyValueToPrevious(FieldEntry& entry);

    // ================= memo text (memo_text.cpp, activate_field.cpp)
    // mfgetmch: fills a memo value's window (its value or previous buffer)
    // with the next characters of the memo: consumed 255 starts again at
    // the memo's beginning, 1 to 254 drops that many from the front, -1
    // reads the whole memo storing nothing (the fields it names get the
    // buffers they need). Styled asks for character-and-style pairs and
    // the attribute words, for a styled memo field. 0, 1 when a field named
    // in the text could not be made readable, or 3169 (lastError and the
    // failing table set) when the memo could not be read.
    int mfgetmch(FieldEntry& entry, std::uint8_t* valueText, int consumed, bool styled);
    // Reads, count-only, every memo with a previous-value buffer whose text
    // is still unread; 1 when a read failed.
    int PrescanMemoValues();
    // The attribute words of a memo value (null when it has none).
    static std::uint32_t* GetMemoAttributeArray(std::uint8_t* valueText);
    // A memo's text from a character offset for the expression language:
    // the characters copied (at most max), 0 at the end, or minus the
    // engine code on failure.
    long ReadMemoText(FieldEntry& memo, bool previous, std::size_t offset, char* buffer, std::size_t max);
    // A memo's whole current text with the formatting its format codes
    // give each character, starting from the entry's own font, style and
    // size. A memo field that does not wrap keeps no formatting: its text
    // comes with `formats` empty. Answers 0, or as mfgetmch on failure. The
    // value's window is left at the memo's start, as plain text.
    int ReadStyledMemoText(FieldEntry& memo, std::string& text, std::vector<StyledMemoChar>& formats);
    // Where ReadMemoText's window stands in the text it read last.
    struct {
        const std::uint8_t* text = nullptr;
        std::size_t start = 0;
    } memoCursor;
    // Set while a memo is read for a query test: references to
    // calculations and totals insert nothing.
    bool memoReadForQuery = false;
    // An entry by name: "ALIAS::NAME" for a table's field, else the first
    // entry of that name (letter case ignored); null when none.
    FieldEntry* FindFieldByName(std::string_view name) const;
    // Makes a field the report does not use readable during a pass (its
    // value buffer, the current records decoded for it, its calculations
    // evaluated); Ok or NoMemory with the marks put back.
    EngineError ActivateField(FieldEntry& entry);

    // ================= text file as a data source (text_file.cpp)
    TextFileState textFile;
    // Opens a text file and makes a field of each of its blocks (a file
    // without blocks: one field named baseName): Ok, CannotOpenText, or the
    // parse's code (MemoReadError for a format error after a block,
    // NoMemory) with the file closed again.
    EngineError OpenTextFile(const std::string& path, const std::string& baseName);
    // Closes the text file; its fields stay.
    void CloseTextFile();
    // Makes the block fields: 0, 1 a format error after a block (lastError
    // 3169), 2 no memory (3121); on 1 and 2 no block field is left.
    int ParseTextFile();
    // Appends the field of one block (its text from start to end, end -1:
    // to the end of the file); 1 when memory is short.
    int AddTextBlockField(const std::string& name, std::int32_t start, std::int32_t end);
    // Deletes the first text-file field and every entry after it.
    void DeleteTextBlockFields();

    // ================= the totals file written (totals_file.cpp)
    // A field's value size when it has a value buffer, else 0.
    std::uint32_t GetBufferedValueSize(const FieldEntry* entry) const;
    // Closes the totals file and empties every level's list of totals.
    void CloseTotalsFile();
    // The nine levels' sort and group keys from the sort order (sorted by
    // totals) and each group's totals level; SortGroupSync when the
    // groups' levels decrease.
    EngineError SetupTotalsLevels(bool sortedByTotals);
    // The value sizes, the innermost level (totals.topLevel) and every
    // level's block size.
    void ComputeTotalsBlockSizes();
    // Reserves a level's block at the current position; writes a level's
    // block there; after a record, writes the blocks of the groups that
    // ended and reserves those that start. Ok or TotalsWrite.
    EngineError ReserveTotalsBlock(int level);
    EngineError WriteTotalsBlock(int level);
    EngineError WriteBreakTotals();
    // The same from a given first level to close (-1 writes nothing), for
    // a pass that knows its breaks without the group flags.
    EngineError WriteBreakTotalsFrom(int first);
    // The open tables' paths, sizes, modification times and record counts.
    std::vector<TableStamp> TableStamps() const;
    // Whether the totals file may be reused: nothing changed that the
    // totals rest on, the file is there and the tables are as they were.
    bool TotalsFileIsCurrent() const;
    // What else the totals rest on, as bytes to compare: the relations
    // (tables, links, indexes, flags), the master index and its scope and
    // the stored query. Kept with the file when it is written.
    std::string TotalsBasis() const;
    // ================= replacing and closing tables (table_change.cpp)
    // An edit gives a slot another file: begin, replace (any number of
    // times), a tentative match, then either a committing match or a cancel
    // followed by a committing match. The slot under replacement is
    // replacingSlot.
    TableEditState tableEdit;
    // Opens an edit: the used marks set, work marks cleared. Ok.
    EngineError BeginTableEdit();
    // Opens path in the slot with the alias, detaching the slot's own
    // fields (slot 0 with an empty path detaches the master table). Ok,
    // also for the same path, or the open's code with the old file open
    // again under its old alias and its fields back.
    EngineError ReplaceTable(int slot, const std::string& path, const std::string& alias);
    // Attaches the detached fields to the file now in the slot by name and
    // type: tentatively (marks the fields that would go, 3126 when one of
    // them links a related table) or for good (commit: deletes them, renames
    // the alias in expressions, ends the edit).
    EngineError MatchFieldsToNewTable(bool commit);
    // Reopens the old file and alias in the slot; a committing match follows.
    void CancelTableReplacement();
    // The first field of the file in the slot under replacement that can
    // stand for a detached field: same type and name (letter case ignored).
    FieldEntry* FindReplacementField(const FieldEntry& detached) const;
    // After a commit: the widths of the calculations resting on the slot's
    // fields are checked again.
    void RecheckReplacedTableFields();
    // Closes a slot's files and removes its fields (all of them and the
    // slot itself with freeSlot, else its plain data fields).
    void CloseTable(int slot, bool freeSlot);
    // Deletes the fields of a table (all, or its plain data fields) and
    // everything that depends on them, through related tables too.
    void PurgeTableFields(int table, bool all);
    // Whether changing the field breaks the report's sort, groups, query
    // or pre-processed totals (then the totals are marked out of date).
    bool IsFieldInUse(FieldEntry& entry);

    // ================= master table change and scope texts (master_change.cpp)
    MasterChangeState masterChange;
    // The request as the master slot and the scope stand now.
    void GetMasterTableSettings(MasterTableRequest& request);
    // Whether applying the request would change the report's records.
    bool MasterSettingsChanged(const MasterTableRequest& request) const;
    // The key types an index and tag allow: Ok (tagNeeded when the file
    // has tags and none was named) or the index's engine code.
    EngineError GetIndexKeyTypes(const std::string& indexPath, const std::string& tag, std::uint32_t& allowed,
                                 bool& tagNeeded);
    // Validates the request, replacing the master table tentatively when
    // its path or alias changed: Ok (locus 1: fields would be lost) or the
    // refusal with its locus, the model as it was.
    EngineError CheckMasterTableChange(MasterTableRequest& request);
    // Makes an accepted check's change: answers whether the records changed.
    bool ApplyMasterTableChange(MasterTableRequest& request);
    // Undoes an accepted check.
    void CancelMasterTableChange();
    // The master index and scope kept before a tentative replacement, and
    // opened again when the replacement is undone.
    void KeepMasterIndex();
    void ReopenKeptMasterIndex();
    // Whether a name holds a character that makes it no alias.
    static bool NameHasOperatorChar(std::string_view name);
    // Scope texts (leading blanks skipped): a record number (bad set when
    // more than blanks follows it; never cleared), a number (bad cleared
    // first; empty: the open default of the bound), a date and time
    // (false when invalid; a date alone is 00:00:00 low, 23:59:59 high).
    static std::int32_t ParseRecordNumberScope(std::string_view text, bool& bad);
    static double ParseNumericScope(std::string_view text, bool& bad, bool high);
    static bool ParseDateTimeScope(std::string_view text, const DateTimeTextSettings& settings, std::int32_t& day,
                                   double& time, bool low);
    // The bound keys of a date or date-time scope from a day (and time).
    void SetDateScopeKey(bool high, std::int32_t day);
    void SetDateTimeScopeKey(bool high, std::int32_t day, double time);
    // The master slot's relation fields back from the check's copy.
    void RestoreSlotLinks();

    // ================= relation numbers and texts (relation_text.cpp)
    // Relations are numbered in the order the run reads the tables: the
    // relation tree depth first (the look-ups met along each table's
    // evaluation chain after it), then the level chains. 0 is the master.
    TableSlot* GetRelationSlot(int number);
    int FindRelationByAlias(std::string_view alias);
    TableSlot* FindTableByAlias(std::string_view alias) const;
    bool IsInScanGroup(int number);
    // The one-line form of relation n (the Relations list): 0, or 1 when
    // there is no relation n (out untouched).
    int FormatRelation(int number, std::string& out);
    // The relation as a sentence: 0, or 1 when there is no relation n.
    int DescribeRelation(int number, std::string& out);
    // The scan group of relation n: its tables' aliases in scan order
    // (empty for a table alone) and whether an empty group ends the report.
    struct ScanGroupList {
        bool terminate = false;
        std::vector<std::string> aliases;
    };
    int GetScanGroup(int number, ScanGroupList& list);
    // Puts the group's tables in the list's order with its terminate
    // setting; number becomes the relation's new number. 0, or 1 when
    // there is no relation n. changed tells whether anything moved.
    int SetScanGroup(int& number, const ScanGroupList& list, bool* changed = nullptr);
    // The related table's index as the texts name it: the first 8
    // characters of the tag, or the index file's base name.
    std::string RelationIndexName(const TableSlot& slot, bool wholeTag) const;

    // ================= adding, changing and deleting relations (relation_change.cpp)
    // A new relation: add. An edited one: get when the dialog opens, then
    // check, and apply or (the user keeps the fields) cancel. A deletion:
    // check, then delete once the user confirmed. Refusals answer the engine
    // code with the request's locus set.
    RelationChangeState relationChange;
    // The alias is no name (3124) or another table has it (3113).
    EngineError CheckRelationAlias(RelationRequest& request) const;
    // Opens the table into a new slot (request.newSlot) and relates it;
    // a refusal leaves no new slot.
    EngineError AddRelation(RelationRequest& request);
    // Relation n into the request, its table's fields and their dependants
    // marked: 0, or 1 when there is no relation n.
    int GetRelation(RelationRequest& request, int number);
    // Whether the request differs from relation n (the Tandem key aside).
    bool RelationChanged(const RelationRequest& request, int number);
    // Validates a change of relation n, replacing its table tentatively
    // when the file changed: Ok with fieldsLost (the fields that would go).
    EngineError CheckRelationChange(RelationRequest& request, int number, std::uint32_t& fieldsLost);
    // Makes an accepted change: Ok with changed telling whether the records
    // changed. When the index cannot be set after all, the change is undone
    // (old table and relation back) and the code answered with locus 2.
    EngineError ApplyRelationChange(RelationRequest& request, bool& changed);
    // Undoes an accepted check; answers the re-marking's code.
    EngineError CancelRelationChange();
    // Marks what deleting relation n removes: Ok with fieldsLost, 3126 when
    // a field that goes links another table (engine.blockingLinkField).
    EngineError CheckRelationDelete(int number, std::uint32_t& fieldsLost);
    // Deletes the relation the delete check found, its table and the marked fields.
    void DeleteRelation();
    // Gives every member of a slot's scan group the group's terminate bit;
    // answers a member (the last when the bit is set, else the first).
    TableSlot* MarkScanGroup(TableSlot* slot);

    // ================= model reset
    void ClearTableState();
    void ResetModel();

private:
    bool sampleReading_ = false;  // between BeginSampleRead and EndSampleRead
    std::unique_ptr<TableSource> source_;
    std::unique_ptr<ExpressionServices> expressions_;
    // While BuildEvaluationOrder runs: the references of each code it has
    // looked at, decoded once (the search for the next entry asks again and
    // again), and whether any entry takes part in the query (else the first
    // ready entry ends the search).
    struct OrderScratch {
        bool active = false;
        bool queryEntries = true;
        std::unordered_map<const std::vector<std::uint8_t>*, CodeReferences> references;
    } orderScratch_;
    const CodeReferences& orderReferences(const std::vector<std::uint8_t>& code, CodeReferences& own);
};

}  // namespace kz
