// The record model's side of index files: closing and reopening them for
// the open-file budget, and reading a key expression for the dialogs.
#include "xbase/index/index_types.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

bool hasIndexPath(const TableSlot& t) {
    return !t.indexPath.empty() && static_cast<unsigned char>(t.indexPath[0]) != 0xFF;
}

}  // namespace

void XbaseTables::CloseSlotIndex(TableSlot& slot) {
    XbaseTableFiles& f = files(slot);
    if (!f.index) return;
    f.closedIndexKeyType = f.index->typeLetter();
    indexEngine_.CloseIndexFile(f.index);
    f.index = nullptr;
    --openFileCount_;
}

void XbaseTables::ReopenIndexes() {
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = model_.Slot(i);
        XbaseTableFiles& f = files_[static_cast<std::size_t>(i)];
        if (!t || f.index || !hasIndexPath(*t)) continue;
        if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok) return;
        IndexHandle* h = nullptr;
        if (indexEngine_.OpenIndexFile(t->indexPath, h, t->tagName) != 0 || !h) continue;
        f.index = h;
        ++openFileCount_;
        // Every index keeps the key type it had before it was closed (a
        // related numeric NTX set to 'N' by its link must not come back as
        // text); a FoxPro index never typed before takes its link field's.
        if (f.closedIndexKeyType != 0) {
            IndexEngine::SetKeyTypeLetter(h, f.closedIndexKeyType == 'A' ? 'D' : f.closedIndexKeyType);
        } else if (i > 0 && (t->state & kStFoxIndex)) {
            const FieldEntry* link = model_.GetFieldEntry(t->linkField);
            bool numeric = link && (link->fieldFlags & (kFfNumeric | kFfDate | kFfDateTime));
            IndexEngine::SetKeyTypeLetter(h, numeric ? 'N' : 'C');
        }
    }
}

EngineError XbaseTables::GetIndexKeyExpression(std::string& keyText, const std::string& indexPath,
                                               const std::string& tagName) {
    int open = 0;
    TableSlot* lowest = nullptr;
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = model_.Slot(i);
        if (!t || !files_[static_cast<std::size_t>(i)].index) continue;
        if (!lowest) lowest = t;
        ++open;
    }
    if (open >= 10 && lowest) CloseSlotIndex(*lowest);

    IndexHandle* h = nullptr;
    if (indexEngine_.OpenIndexFile(indexPath, h, tagName) != 0 || !h) {
        switch (indexEngine_.indexError) {
        case kIndexNoMemory: return EngineError::NoMemory;
        case kIndexReadError: return EngineError::CannotReadIndex;
        case kIndexInvalid: return EngineError::InvalidIndex;
        case kIndexBlockSize: return EngineError::IndexBlockSize;
        default: return EngineError::CannotOpenIndex;
        }
    }
    IndexKeyInfo info;
    if (indexEngine_.ReadIndexKeyInfo(h, info) != 0) {
        EngineError code =
            indexEngine_.indexError == kIndexNoMemory ? EngineError::NoMemory : EngineError::CannotReadIndex;
        indexEngine_.CloseIndexFile(h);
        return code;
    }
    indexEngine_.CloseIndexFile(h);
    keyText = info.expression;
    while (!keyText.empty() && keyText.back() == ' ') keyText.pop_back();
    ReopenIndexes();
    return EngineError::Ok;
}

}  // namespace kz
