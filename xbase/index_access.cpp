// The record model's side of index files: closing and reopening them for
// the open-file budget, and reading a key expression for the dialogs.
#include "model/composite.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/index_types.h"

namespace kz {

namespace {

bool hasIndexPath(const TableSlot& t) {
    return !t.indexPath.empty() && static_cast<unsigned char>(t.indexPath[0]) != 0xFF;
}

}  // namespace

void CKzComposite::CloseSlotIndex(TableSlot& slot) {
    if (!slot.index) return;
    slot.closedIndexKeyType = slot.index->typeLetter();
    indexEngine->CloseIndexFile(slot.index);
    slot.index = nullptr;
    --openFileCount;
}

void CKzComposite::ReopenIndexes() {
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = tables[i].get();
        if (!t || t->index || !hasIndexPath(*t)) continue;
        if (openFileCount >= maxOpenFiles && CloseMostRecentFile() != 0) return;
        IndexHandle* h = nullptr;
        if (indexEngine->OpenIndexFile(t->indexPath, h, t->tagName) != 0 || !h) continue;
        t->index = h;
        ++openFileCount;
        if (i > 0 && (t->state & kStFoxIndex)) {
            const FieldEntry* link = GetFieldEntry(t->linkField);
            bool numeric = link && (link->fieldFlags & (kFfNumeric | kFfDate | kFfDateTime));
            IndexEngine::SetKeyTypeLetter(h, numeric ? 'N' : 'C');
        } else if (i == 0 && t->closedIndexKeyType != 0) {
            // The master index keeps the key type it had before it was closed.
            IndexEngine::SetKeyTypeLetter(h, t->closedIndexKeyType == 'A' ? 'D' : t->closedIndexKeyType);
        }
    }
}

int CKzComposite::GetIndexKeyExpression(std::string& keyText, const std::string& indexPath,
                                        const std::string& tagName) {
    int open = 0;
    TableSlot* lowest = nullptr;
    for (auto& t : tables) {
        if (!t || !t->index) continue;
        if (!lowest) lowest = t.get();
        ++open;
    }
    if (open >= 10 && lowest) CloseSlotIndex(*lowest);

    IndexHandle* h = nullptr;
    if (indexEngine->OpenIndexFile(indexPath, h, tagName) != 0 || !h) {
        switch (indexEngine->indexError) {
        case kIndexNoMemory: return kEngNoMemory;
        case kIndexReadError: return kEngCannotReadIndex;
        case kIndexInvalid: return kEngInvalidIndex;
        case kIndexBlockSize: return kEngIndexBlockSize;
        default: return kEngCannotOpenIndex;
        }
    }
    IndexKeyInfo info;
    if (indexEngine->ReadIndexKeyInfo(h, info) != 0) {
        int code = indexEngine->indexError == kIndexNoMemory ? kEngNoMemory : kEngCannotReadIndex;
        indexEngine->CloseIndexFile(h);
        return code;
    }
    indexEngine->CloseIndexFile(h);
    keyText = info.expression;
    while (!keyText.empty() && keyText.back() == ' ') keyText.pop_back();
    ReopenIndexes();
    return 0;
}

}  // namespace kz
