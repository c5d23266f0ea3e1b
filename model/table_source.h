#pragma once
// Where the record model's tables come from. The model keeps the table
// slots (relations, current records, aliases) and the field entries; a
// source opens tables into the slots, keeps what reading them takes (files,
// indexes, read-ahead) and decodes the current record into the entries'
// value buffers. The xBase data engine is one source (xbase/xbase_tables.h);
// the SQL edition brings another. The base class is the source of a model
// without tables: nothing opens, every record reads as no record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/engine_errors.h"
#include "model/master_change.h"

namespace kz {

struct TableSlot;

// What a step of the relation matching found: a record (or, for a related
// table, a parent without a record), no (further) record, or a failure
// whose engine code is in the model's lastError.
enum class MatchStatus { Found, NoMatch, Failed };

class TableSource {
public:
    virtual ~TableSource() = default;

    // Opens the table at path into a new slot (newSlot) or into slotIndex
    // again, making a field entry for each of its fields. Answers Ok (and
    // the slot in slotIndex) or what went wrong; path may be rewritten to
    // the file actually opened.
    virtual EngineError openTable(std::string& /*path*/, int& /*slotIndex*/, bool /*newSlot*/, const char* /*alias*/);
    // Lets go of a slot's files and index; the model frees the slot next.
    virtual void closeTable(int /*slotIndex*/) {}
    // Forgets every slot at once (the model empties its tables).
    virtual void clearTables() {}

    // Decodes the slot's current record (its recordNumber, 0 for none) into
    // the value buffers of the slot's field entries.
    virtual void readRecord(TableSlot& /*slot*/) {}
    // Whether record `number` of the slot carries the deletion mark.
    virtual bool isRecordDeleted(TableSlot& /*slot*/, std::uint32_t /*number*/) { return false; }

    // A pass over the data begins (the value buffers are being made): false
    // when memory is short. At its end the pass's buffers go again.
    virtual bool beginPass() { return true; }
    virtual void endPass() {}

    // Whether the slot holds an open index; its key length and key type
    // letter, 0 when it has none.
    virtual bool hasIndex(int /*slotIndex*/) const { return false; }
    virtual int indexKeyLength(int /*slotIndex*/) const { return 0; }
    virtual char indexKeyType(int /*slotIndex*/) const { return 0; }
    // Whether the slot's open index keeps its keys in descending order.
    virtual bool indexDescending(int /*slotIndex*/) const { return false; }
    // Opens the index each slot names (indexPath, tagName) and does not hold open.
    virtual void reopenIndexes() {}
    // Closes a slot's index (its path stays with the slot).
    virtual void closeIndex(int /*slotIndex*/) {}
    // Sets a related table's index and relation once its table is open:
    // kind 0 exact, 1 approximate, 2 scan; failureBits the no-match bits
    // (0x60) of the stored flags; an index path whose first byte is 0xFF
    // links by record number. Until a source sets relations up, a relation
    // stays on its slot (link field, flags, index path, tag, Tandem key,
    // partial length, parent) without an open index, and the answer is Ok.
    virtual EngineError setTableIndex(int /*linkSlot*/, int /*slot*/, int /*linkField*/,
                                      const std::string& /*indexPath*/, int /*kind*/, int /*failureBits*/,
                                      const std::string& /*tagName*/) {
        return EngineError::Ok;
    }

    // Makes a Tandem slot's index file (its indexPath) on its key
    // expression; false when it cannot be made.
    virtual bool buildTandemIndex(int /*slotIndex*/) { return false; }

    // ---- the master table's scope index
    // Opens an index and tag as the master table's scope index: the slot's
    // indexPath, tagName, keyLength and key-kind bits, and the model's
    // scope type (the key's type letter). Ok or the open's engine code.
    virtual EngineError openScopeIndex(const std::string& /*path*/, const std::string& /*tagName*/) {
        return EngineError::CannotOpenIndex;
    }
    // Opens an index and tag for a moment and tells its key: Ok, or the
    // code of the failure by the index's state (3111, 3112, 3115, 3107,
    // else 3110). A file with tags opened without a tag answers Ok with
    // tagNeeded.
    virtual EngineError examineIndex(const std::string& /*path*/, const std::string& /*tagName*/, IndexFacts& /*out*/) {
        return EngineError::CannotReadIndex;
    }
    // Sets the key type letter of a slot's open index.
    virtual void setIndexKeyType(int /*slotIndex*/, char /*letter*/) {}
    // Positions the master index just before the first key inside the
    // scope (the scan's first step reads it); false after a file error.
    virtual bool positionAtScopeStart() { return true; }
    // Whether the source itself delivers the master records in the order
    // of the model's sort keys (BuildSortKeys), so that the run needs no
    // sort of its own. A sort by totals is always the run's.
    virtual bool ordersBySortKeys() const { return false; }

    // ---- relation matching (the steps of the record scan)
    // Positions a related table on the record that matches its link
    // field's current value (Found also when the parent has no record;
    // NoMatch sets the slot's no-match bit).
    virtual MatchStatus seekRelatedRecord(int /*slotIndex*/) { return MatchStatus::NoMatch; }
    // Steps a table's index to its next record: a related table's next
    // record with the same key (matchKey), the master table's next record
    // within the scope. NoMatch when there is none.
    virtual MatchStatus skipToNextRecord(int /*slotIndex*/, bool /*matchKey*/) { return MatchStatus::NoMatch; }
    // Reads the current record's deletion mark into the slot's deleted bit:
    // NoMatch when the report's deleted-records setting passes over it.
    virtual MatchStatus readDeletionFlag(int /*slotIndex*/) { return MatchStatus::Found; }
    // lmfrdata: the current record's bytes into the model's record text.
    virtual EngineError readRecordText(int /*slotIndex*/) { return EngineError::Ok; }

    // ---- the record excerpt a sort carries
    // A sort of the records carries, beside each record's keys, the bytes
    // of the master's record that the pass decodes (its excerpt), so that
    // the later passes replaying the records in sorted order read none of
    // them back from the table at random.
    // The excerpt's size for the slot's fields in use during this pass, its
    // layout kept for the run's later passes; 0 when the source carries
    // none (the sort then carries nothing).
    virtual std::size_t recordExcerptSize(int /*slotIndex*/) { return 0; }
    // Copies the excerpt (recordExcerptSize bytes) of the slot's current
    // record to out; false when there is none.
    virtual bool copyRecordExcerpt(int /*slotIndex*/, std::uint8_t* /*out*/) { return false; }
    // Offers the excerpt of the record a replay puts the slot on, for the
    // next readRecord of that record (null withdraws it): the record is
    // decoded from it when it holds every byte the pass decodes, else read
    // from the table as always.
    virtual void offerRecordExcerpt(int /*slotIndex*/, std::uint32_t /*number*/, const std::uint8_t* /*excerpt*/,
                                    std::size_t /*size*/) {}

    // The used marks of fields changed during a pass (a field was made
    // readable for a memo text): what the source planned to decode goes.
    virtual void fieldUseChanged() {}

    // ---- memo text
    // Up to count bytes of a slot's memo file from offset into buffer (the
    // file opened again when the budget closed it): the bytes read, fewer
    // at the end of the file, -1 when the file cannot be read.
    virtual std::int64_t readMemoBytes(int /*slotIndex*/, std::int64_t /*offset*/, std::uint8_t* /*buffer*/,
                                       std::size_t /*count*/) {
        return -1;
    }
    // The size of a block of the slot's memo file: a chained block's number
    // times it is the block's offset.
    virtual int memoBlockSize(int /*slotIndex*/) const { return 512; }
};

}  // namespace kz
