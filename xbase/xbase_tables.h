#pragma once
// The xBase data engine as a record model's table source: it opens dBASE,
// FoxPro, Clipper and level-7 tables into the model's slots (field entries
// from the field descriptors, the memo file beside the table), keeps their
// files and indexes within the open-file budget and decodes the current
// record into the entries' value buffers. The model reaches it through
// TableSource; code of the xBase edition may use it directly.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/composite.h"
#include "model/table_source.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/lookup_tables.h"
#include "xbase/table_files.h"

namespace kz {

class XbaseTables final : public TableSource {
public:
    explicit XbaseTables(CKzComposite& model);
    ~XbaseTables() override;
    XbaseTables(const XbaseTables&) = delete;
    XbaseTables& operator=(const XbaseTables&) = delete;

    // Makes the engine the model's table source and answers it.
    static XbaseTables& attach(CKzComposite& model);
    // The engine a model reads its tables with; null when they come from
    // elsewhere (or from nowhere).
    static XbaseTables* of(const CKzComposite& model);

    // ---- the table source
    EngineError openTable(std::string& path, int& slotIndex, bool newSlot, const char* alias) override {
        return mfopen(path, slotIndex, newSlot, alias);
    }
    void closeTable(int slotIndex) override;
    void clearTables() override;
    void readRecord(TableSlot& slot) override { lmfrdflds(slot); }
    bool isRecordDeleted(TableSlot& slot, std::uint32_t number) override { return IsRecordDeleted(slot, number); }
    bool beginPass() override;
    void endPass() override;
    bool hasIndex(int slotIndex) const override {
        return slotIndex >= 0 && slotIndex < kMaxTables && files_[static_cast<std::size_t>(slotIndex)].index;
    }
    int indexKeyLength(int slotIndex) const override;
    char indexKeyType(int slotIndex) const override;
    bool indexDescending(int slotIndex) const override;
    void reopenIndexes() override { ReopenIndexes(); }
    // Makes a Tandem slot's index, empty until the next build fills it.
    bool buildTandemIndex(int slotIndex) override;
    void closeIndex(int slotIndex) override;
    EngineError setTableIndex(int linkSlot, int slot, int linkField, const std::string& indexPath, int kind,
                              int failureBits, const std::string& tagName) override {
        return SetTableIndex(linkSlot, slot, linkField, indexPath, kind, failureBits, tagName);
    }
    EngineError openScopeIndex(const std::string& path, const std::string& tagName) override;
    EngineError examineIndex(const std::string& path, const std::string& tagName, IndexFacts& out) override;
    void setIndexKeyType(int slotIndex, char letter) override;
    bool positionAtScopeStart() override;
    MatchStatus seekRelatedRecord(int slotIndex) override;
    MatchStatus skipToNextRecord(int slotIndex, bool matchKey) override;
    MatchStatus readDeletionFlag(int slotIndex) override;
    EngineError readRecordText(int slotIndex) override { return lmfrdata(slotIndex); }
    std::int64_t readMemoBytes(int slotIndex, std::int64_t offset, std::uint8_t* buffer, std::size_t count) override;
    int memoBlockSize(int slotIndex) const override;
    // The record excerpt a sort carries (record_excerpt.cpp).
    std::size_t recordExcerptSize(int slotIndex) override;
    bool copyRecordExcerpt(int slotIndex, std::uint8_t* out) override;
    void offerRecordExcerpt(int slotIndex, std::uint32_t number, const std::uint8_t* excerpt,
                            std::size_t size) override;
    void fieldUseChanged() override {
        for (XbaseTableFiles& f : files_) f.plan.made = false;
    }

    // ---- relations (relation_index.cpp)
    // SetTableIndex: installs a related table's relation: opens its index
    // (or links it by record number: a path whose first byte is 0xFF),
    // checks the key against the link field's type, records the relation
    // kind (0 exact, 1 approximate, 2 scan) and relationBits on the slot,
    // marks the link field, hands the link field's dependency attributes to
    // the table's fields and recomputes the relation levels and the tree.
    // On failure the slot is as it was (3119 for a Tandem slot leaves the
    // new path for the caller that builds the index).
    EngineError SetTableIndex(int parentSlot, int slot, int linkField, const std::string& indexPath, int relationKind,
                              int relationBits, const std::string& tagName);
    // Puts back a slot's index path, relation flags and state; no index.
    void RestoreTableIndexState(TableSlot& slot, const std::string& indexPath, std::uint8_t relationFlags,
                                std::uint32_t state);
    // NoMemory (also in lastError) when the index layer ran out of memory.
    EngineError IsIndexMemoryError();
    // A seek or step that failed in the index layer (a page it could not
    // read, no memory): its code, kept in lastError unless an earlier one
    // is there, with the slot as the failing table.
    EngineError NoteIndexFailure(TableSlot& slot);

    // ---- relation matching (related_records.cpp)
    // lmfrdata: reads the slot's current record into the model's record
    // text; answers the model's lastError (TableReadError on a short read,
    // the slot then the failing table).
    EngineError lmfrdata(int slotIndex);
    // Whether a key of the master index lies inside the scope's end: below
    // the high bound of an ascending index, above the low bound of a
    // descending one (text bounds compare as prefixes).
    bool KeyInsideScope(const IndexHandle& handle, const std::string& key) const;
    // The key text of a number for a text-key index of the width and
    // decimals: zero-filled after the sign; 1 when it does not fit.
    static int FormatKeyText(int width, int decimals, double value, std::string& out);
    // The key text of a date: YYYYMMDD, 8 blanks for the blank date.
    static std::string DateKeyText(std::int32_t day);
    // Whether number key text p is greater than q (a leading minus is negative).
    static bool CompareNumericKeyText(const std::string& p, const std::string& q);

    // ---- opening tables
    // mfopen: opens a table file into a new slot (newSlot) or reopens the
    // given slot: reads the header, makes the field entries, opens the memo
    // file and sets the alias. Answers Ok (and the slot in slotIndex) or
    // what went wrong.
    EngineError mfopen(std::string& path, int& slotIndex, bool newSlot, const char* alias);
    // Closes the files of the table being opened and deletes the entries
    // its open made; frees its slot too when freeSlot.
    void CloseTableFiles(bool freeSlot);
    // The memo file's path for the slot's memo kind (found in any letter case).
    std::string MemoPathOf(const TableSlot& slot) const;
    static bool FileWithExtensionExists(const std::string& path, std::string_view extension);
    // 0x30 and the later forms 0x31 (autoincrement) and 0x32 (varchar, varbinary).
    static bool IsVisualFoxProTable(std::uint8_t versionByte) { return versionByte >= 0x30 && versionByte <= 0x32; }

    // ---- the open-file budget
    // Open table, memo and index files, and the most that may be open
    // (the model's maxOpenFiles).
    int openFileCount() const { return openFileCount_; }
    // Closes the table or memo file used most recently; NoFileHandle when
    // none is open (then also the model's lastError) or when others may not
    // update open tables (AllowW off: no file may be closed).
    EngineError CloseMostRecentFile();
    // Open a slot's table (memo) file again after the budget closed it;
    // NoFileHandle when no file could be closed for it or the file cannot
    // be opened (then also the model's lastError).
    EngineError ReopenDataFile(TableSlot& slot);
    EngineError ReopenMemoFile(TableSlot& slot);
    // Closes count files for another user: table and memo files first for a
    // positive count, index files first for a negative one. NoFileHandle,
    // closing nothing, when fewer are open or none may be closed.
    EngineError ReleaseFileHandles(int count);

    // ---- indexes
    IndexEngine& indexEngine() { return indexEngine_; }
    // Opens every slot's index that its indexPath names and is not open.
    void ReopenIndexes();
    // Opens an index and tag for a moment to read its key expression.
    EngineError GetIndexKeyExpression(std::string& keyText, const std::string& indexPath, const std::string& tagName);
    // Closes a slot's index (one open file fewer).
    void CloseSlotIndex(TableSlot& slot);
    // The look-up tables of the expressions' look-up functions: one entry
    // for each used calculation that calls one, made when a pass begins and
    // closed with all its files when the pass ends.
    LookupTables& lookupTables() { return lookups_; }
    // Looks a field of another table up by key (LookupTables::LookupValue):
    // during a pass through the pass's entries; outside one (a value shown
    // while designing) through an entry made for the call and closed again
    // before it returns, so that no file stays open.
    int LookupValue(LookupRequest& request, std::string& fieldName, int keyType, std::string_view key,
                    LookupResult& out);
    // Whether a pass is under way (between beginPass and endPass).
    bool inPass() const { return inPass_; }

    // ---- records
    // lmfrdflds: decodes every eligible field of the slot's current record
    // into its entry's value buffer (keeping previous values first).
    void lmfrdflds(TableSlot& slot);
    // The bytes of record `number` of a slot (through its read-ahead), or
    // null after setting the model's lastError to TableReadError. Valid
    // until the next call.
    const std::uint8_t* RecordBytes(TableSlot& slot, std::uint32_t number);
    // Whether record `number` carries the deletion mark.
    bool IsRecordDeleted(TableSlot& slot, std::uint32_t number);

    // What the engine keeps of a slot (by the slot's index in the model).
    XbaseTableFiles& files(int slotIndex) { return files_[static_cast<std::size_t>(slotIndex)]; }
    const XbaseTableFiles& files(int slotIndex) const { return files_[static_cast<std::size_t>(slotIndex)]; }
    // A slot the model does not hold has the files of no table.
    XbaseTableFiles& files(const TableSlot& slot);
    const XbaseTableFiles& files(const TableSlot& slot) const;

private:
    // The open indexes of the model's slots.
    std::vector<IndexHandle*> slotIndexes() const;
    void closeSlotFiles(XbaseTableFiles& files);
    EngineError openFailure(EngineError code, bool newSlot);
    EngineError readHeaderAndFields(TableSlot& slot, int slotIndex);
    EngineError openMemoFile(TableSlot& slot, XbaseTableFiles& files);
    // The slot's decode plan, made again when the pass or the field list
    // changed since it was made.
    DecodePlan& decodePlan(TableSlot& slot, int slotIndex, XbaseTableFiles& files);
    void decodeMemoPointer(TableSlot& slot, XbaseTableFiles& files, FieldEntry& entry, const std::uint8_t* bytes,
                           std::uint32_t length);
    const std::uint8_t* recordBytes(TableSlot& slot, XbaseTableFiles& files, std::uint32_t number);
    // The record put together from the excerpt offered for it, when that
    // holds every byte the plan decodes; null else.
    const std::uint8_t* excerptRecord(const TableSlot& slot, XbaseTableFiles& files, const DecodePlan& plan,
                                      std::uint32_t number);
    // A look-up by a character link whose text builds the key it sought
    // last keeps its record (or its missing match): true with the result,
    // having changed only what the whole seek would. False: seek.
    bool keepsUnchangedTextLink(TableSlot& slot, const XbaseTableFiles& files, const FieldEntry& link,
                                MatchStatus& result);

    CKzComposite& model_;
    IndexEngine indexEngine_;
    LookupTables lookups_;  // after the engine: its handles close first
    bool inPass_ = false;
    std::array<XbaseTableFiles, kMaxTables> files_;
    XbaseTableFiles noFiles_;
    std::int32_t openFileCount_ = 0;
    std::uint32_t useCounter_ = 1;  // running use stamp of files
    std::string linkKey_;           // the key a link seeks, built anew for each record
    std::size_t fieldsBeforeOpen_ = 0;
};

}  // namespace kz
