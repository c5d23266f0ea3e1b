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
#include <string>
#include <string_view>
#include <vector>

#include "model/data_services.h"
#include "model/engine_errors.h"
#include "model/engine_settings.h"
#include "model/expression_services.h"
#include "model/field_entry.h"
#include "model/memo_header.h"
#include "model/memo_readers.h"
#include "model/model_callbacks.h"
#include "model/model_host.h"
#include "model/model_state.h"
#include "model/table_slot.h"
#include "model/table_source.h"
#include "platform/files/xb_file.h"

namespace kz {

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
    RecordCallback* recordCallback = &noRecordCallback();
    EngineSettings settings;
    DatabaseContainerService* container = &noDatabaseContainer();
    ReportDictionaryService* dictionary = &noReportDictionary();

    // ---- groups of state (model_state.h)
    ComparisonRules compare;
    EngineState engine;
    RunPosition run;
    EvaluationChains chains;
    QueryState query;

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
    // Starts a pass with every table unread: the pass's counters zero, each
    // table's read state cleared (its index kind and record-cache bits
    // kept), its record to be decoded, the related tables on no record.
    void ResetTablePositions();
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

    // ================= model reset
    void ClearTableState();
    void ResetModel();

private:
    std::unique_ptr<TableSource> source_;
    std::unique_ptr<ExpressionServices> expressions_;
};

}  // namespace kz
