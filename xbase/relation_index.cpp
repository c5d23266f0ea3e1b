// The index and relation of a related table: opening its index, checking
// the key against the link field, and recording the relation on the slot.
// On any failure the slot is put back as it was.
#include "xbase/index/index_types.h"
#include "xbase/index_kind_flags.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

// A first byte of 0xFF marks a relation by record number instead of an index file. The cast
// matters: where char is signed, that byte would read as -1 and never equal 0xFF. An empty path is
// not the mark.
bool isRecordNumberPath(const std::string& path) {
    return !path.empty() && static_cast<unsigned char>(path[0]) == 0xFF;
}

// Whether the index key cannot serve a link field of this type.
bool keyMismatch(const IndexHandle& h, char letter, int keyLength, std::uint32_t link, std::uint32_t state) {
    const bool numeric = link & kFfNumeric;
    const bool date = link & kFfDate;
    const bool dateTime = link & kFfDateTime;
    const bool notText = link & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime);
    // For this kind the key's letter alone decides, so the state bits tested further down play no
    // part.
    if (h.kind == MdxIndex) {
        if (letter == 'D') return !date;
        if (letter == 'C') return notText;
        if (letter == 'N' || letter == 'F') return !numeric;
        // Other stored forms (level-7 timestamps and doubles, logicals) have
        // no value form a link could seek by: refused here rather than a
        // relation that never finds a record.
        return true;
    }
    // The length arrives with the terminating byte already added for a letter 'C' key, so 9 and 5
    // then stand for stored keys of 8 and 4 bytes. Text and logical links pass at any length.
    if (state & kStFoxIndex) return (numeric || date || dateTime) && keyLength != 9 && keyLength != 5;
    // A date link seeks with the eight characters of DateKeyText, hence 8 + 1. Numeric links pass,
    // because FormatKeyText writes them at the index's own width.
    if (state & kStTextKeys) return date && keyLength != 9;
    if (letter == 'C') return notText;
    // Date links fit numeric keys because seekRelatedRecord turns a day into a Julian number
    // before seeking.
    if (letter == 'N') return !numeric && !date;
    return false;
}

}  // namespace

void XbaseTables::RestoreTableIndexState(TableSlot& slot, const std::string& indexPath, std::uint8_t relationFlags,
                                         std::uint32_t state) {
    slot.indexPath = indexPath;
    slot.relationFlags = relationFlags;
    slot.state = state;
    // The handle is dropped here, not closed, so a caller must close an open index first or it
    // stays open with nothing pointing to it.
    files(slot).index = nullptr;
}

EngineError XbaseTables::SetTableIndex(int parentSlot, int slotIndex, int linkField, const std::string& indexPath,
                                       int relationKind, int relationBits, const std::string& tagName) {
    TableSlot* slot = model_.Slot(slotIndex);
    FieldEntry* link = model_.GetFieldEntry(linkField);
    // Slot 0 is the master table, which has no link to a parent. Nothing has been changed yet, so
    // there is nothing to restore.
    if (!slot || !link || slotIndex == 0) return EngineError::InternalSetup;
    XbaseTableFiles& f = files(slotIndex);

    // 1. What is put back on failure.
    const std::uint8_t oldFlags = slot->relationFlags;
    // These are copies, taken before CloseSlotIndex and the steps below write to the slot.
    const std::uint32_t oldState = slot->state;
    const std::string oldPath = slot->indexPath;
    const std::string oldTag = slot->tagName;
    auto restore = [&] {
        RestoreTableIndexState(*slot, oldPath, oldFlags, oldState);
        slot->tagName = oldTag;
    };
    // An index already open for the slot gives way to the new one.
    CloseSlotIndex(*slot);
    // Only these bits survive from an earlier relation. The later steps only add bits, so a
    // leftover kind would otherwise stay in force.
    slot->relationFlags &= kRelGroupTerminates | 0x01;

    const bool byRecordNumber = isRecordNumberPath(indexPath);
    IndexHandle* h = nullptr;
    char letter = 0;
    int keyLength = 0;
    if (byRecordNumber) {
        // 2.
        slot->state &= ~static_cast<std::uint32_t>(kStTextKeys | kStFoxIndex);
        slot->fileFlags &= ~static_cast<std::uint32_t>(kSfIndexTags | kSfIndexNsx);
        slot->relationFlags |= kRelRecordNumber;
        slot->indexPath = std::string(1, '\xFF');
        // The size of a number in value form, which seekRelatedRecord also assumes when there is
        // no index handle.
        keyLength = 8;
    } else {
        // 3.
        if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok) {
            restore();
            return EngineError::NoFileHandles;
        }
        // 4.
        slot->indexPath = indexPath;
        slot->tagName = tagName;
        if (indexEngine_.OpenIndexFile(indexPath, h, tagName) != 0 || !h) {
            if (slot->tandem) return EngineError::RelatedIndexOpen;
            const int error = indexEngine_.indexError;
            restore();
            switch (error) {
            case kIndexNoMemory: return EngineError::NoMemory;
            case kIndexReadError: return EngineError::CannotReadIndex;
            case kIndexBlockSize: return EngineError::IndexBlockSize;
            case kIndexNoTag: return EngineError::IndexTagMissing;
            case kIndexInvalid: return EngineError::InvalidIndex;
            default: return EngineError::CannotOpenIndex;
            }
        }
        // 5.
        ++openFileCount_;
        // From here until the handle is stored in f.index, each failure must close the file, lower
        // the count and restore the slot together.
        auto closeAndRestore = [&](EngineError code) {
            indexEngine_.CloseIndexFile(h);
            --openFileCount_;
            restore();
            return code;
        };
        if (h->nullableKey) return closeAndRestore(EngineError::NullableKey);
        // Must come before keyMismatch and step 7, which read the index kind bits from
        // slot->state.
        markIndexKind(*slot, h);
        IndexKeyInfo info;
        // The error code is worked out as the argument, before closeAndRestore closes the file, so
        // it still tells of the failed read.
        if (indexEngine_.ReadIndexKeyInfo(h, info) != 0)
            return closeAndRestore(indexEngine_.indexError == kIndexNoMemory ? EngineError::NoMemory
                                                                             : EngineError::InvalidIndex);
        letter = info.typeLetter;
        // The key length with the terminating byte a text key takes.
        keyLength = info.keyLength;
        // A character key of 10 bytes becomes 11. The lengths 9 and 5 in keyMismatch count on this
        // step having run.
        if (h->kind == NtxIndex || letter == 'C') ++keyLength;
        if (h->kind == Sig8410Index && (letter == 'N' || letter == 'D')) keyLength = 8;
        // 6.
        if (keyMismatch(*h, letter, keyLength, link->fieldFlags, slot->state))
            return closeAndRestore(EngineError::KeyTypeMismatch);
        // 7.
        if (h->kind != MdxIndex) {
            // The link field's type, not the letter read from the file, sets how keys are treated:
            // a date link on an 'N' key makes it 'D'.
            if (link->fieldFlags & kFfNumeric) {
                IndexEngine::SetKeyTypeLetter(h, 'N');
                if (slot->state & kStFoxIndex) keyLength = 8;
            } else if (link->fieldFlags & (kFfDate | kFfDateTime)) {
                IndexEngine::SetKeyTypeLetter(h, 'D');
            } else {
                IndexEngine::SetKeyTypeLetter(h, 'C');
            }
        }
        f.index = h;
    }
    // The seek takes the record number from the link's numeric value. No index file was opened on
    // this path, so restoring the slot is enough.
    if (byRecordNumber && !(link->fieldFlags & kFfNumeric)) {
        restore();
        return EngineError::KeyTypeMismatch;
    }
    // No failure can follow this point. That matters because restore does not put back keyLength,
    // linkField or level.
    slot->keyLength = keyLength;

    // 8.
    slot->relationFlags |= static_cast<std::uint8_t>(relationBits);
    slot->linkField = linkField;
    const TableSlot* parent = parentSlot >= 0 && parentSlot < kMaxTables ? model_.Slot(parentSlot) : nullptr;
    // A look-up shares its parent's level and a scan goes one deeper: under a parent at level 1,
    // they get 1 and 2.
    slot->level = parent ? parent->level : 0;
    if (relationKind == 1) slot->relationFlags |= kRelApproximate;
    if (relationKind == 2) {
        slot->relationFlags |= kRelScan;
        ++slot->level;
    }
    // 9.
    link->fieldFlags |= kFfLinkField;
    if (link->linkCount < 255) ++link->linkCount;
    // 10. The related table's fields depend on what the link field depends on.
    std::uint32_t attributes = link->fieldFlags & kFfPrevDepend;
    std::int32_t source = -1;
    if (link->isTotal() || (link->fieldFlags & kFfTotalDerived)) {
        attributes |= kFfTotalDerived;
        // A derived link passes on its own source, so chains lead back to the total. If total
        // field 7 links one table and that table's field 12 links another, the fields of both
        // tables get source 7, not 12.
        source = (link->fieldFlags & kFfTotalDerived) ? link->sourceIndex : linkField;
    }
    for (auto& e : model_.fields) {
        if (e->tableSlot != slotIndex) continue;
        // Cleared even when the new link depends on nothing, so marks from an earlier link do not
        // linger.
        e->fieldFlags &= ~static_cast<std::uint32_t>(kFfPrevDepend | kFfTotalDerived);
        if (attributes) {
            e->fieldFlags |= attributes;
            e->sourceIndex = source;
        }
    }
    // 11.
    model_.ComputeTableLevels();
    model_.BuildRelationTree();
    return EngineError::Ok;
}

EngineError XbaseTables::IsIndexMemoryError() {
    // Reads the error left by the last index call, so ask straight after a failed step. Unlike
    // NoteIndexFailure, it overwrites an error already noted.
    if (indexEngine_.indexError != kIndexNoMemory) return EngineError::Ok;
    model_.engine.lastError = EngineError::NoMemory;
    return EngineError::NoMemory;
}

EngineError XbaseTables::NoteIndexFailure(TableSlot& slot) {
    const EngineError code =
        indexEngine_.indexError == kIndexNoMemory ? EngineError::NoMemory : EngineError::CannotReadIndex;
    // The first error is kept, so the returned code can differ from lastError: after an earlier
    // TableReadError, that stays while CannotReadIndex is returned.
    if (model_.engine.lastError == EngineError::Ok) model_.engine.lastError = code;
    model_.engine.errorTable = &slot;
    return code;
}

}  // namespace kz
