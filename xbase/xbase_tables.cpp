// The xBase engine's side of a record model's slots: attaching to the
// model, letting go of a slot's files, and the begin and end of a pass.
#include "xbase/xbase_tables.h"

#include <new>
#include <vector>

#include "xbase/index/index_types.h"

namespace kz {

XbaseTables::XbaseTables(CKzComposite& model) : model_(model), lookups_(indexEngine_, model) {
    // The index engine reads the model's one copy of the character settings.
    indexEngine_.useSettings(model.compare);
}

XbaseTables::~XbaseTables() { clearTables(); }

XbaseTables& XbaseTables::attach(CKzComposite& model) {
    auto tables = std::make_unique<XbaseTables>(model);
    XbaseTables& engine = *tables;
    model.setSource(std::move(tables));
    return engine;
}

XbaseTables* XbaseTables::of(const CKzComposite& model) { return dynamic_cast<XbaseTables*>(&model.source()); }

XbaseTableFiles& XbaseTables::files(const TableSlot& slot) {
    const int index = model_.SlotIndex(&slot);
    if (index < 0) {
        noFiles_ = XbaseTableFiles{};
        return noFiles_;
    }
    return files_[static_cast<std::size_t>(index)];
}

const XbaseTableFiles& XbaseTables::files(const TableSlot& slot) const {
    const int index = model_.SlotIndex(&slot);
    return index >= 0 ? files_[static_cast<std::size_t>(index)] : noFiles_;
}

void XbaseTables::closeSlotFiles(XbaseTableFiles& f) {
    f.plan.clear();  // the next file of the slot may lay its records out otherwise
    f.randomReads.drop();
    f.memoReads.drop();
    if (f.dataFile.isOpen()) {
        f.dataFile.close();
        --openFileCount_;
    }
    if (f.memoFile.isOpen()) {
        f.memoFile.close();
        --openFileCount_;
    }
}

void XbaseTables::closeTable(int slotIndex) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot || slotIndex < 0 || slotIndex >= kMaxTables) return;
    CloseSlotIndex(*slot);
    XbaseTableFiles& f = files_[static_cast<std::size_t>(slotIndex)];
    closeSlotFiles(f);
    f = XbaseTableFiles{};
}

void XbaseTables::clearTables() {
    for (XbaseTableFiles& f : files_) {
        if (f.index) indexEngine_.CloseIndexFile(f.index);
        f = XbaseTableFiles{};
    }
    openFileCount_ = 0;
    useCounter_ = 1;
}

std::vector<IndexHandle*> XbaseTables::slotIndexes() const {
    std::vector<IndexHandle*> handles;
    for (int i = 0; i < kMaxTables; ++i)
        if (model_.Slot(i) && files_[static_cast<std::size_t>(i)].index)
            handles.push_back(files_[static_cast<std::size_t>(i)].index);
    return handles;
}

bool XbaseTables::beginPass() {
    // The index page cache divided among the tables' indexes.
    const std::vector<IndexHandle*> handles = slotIndexes();
    if (!handles.empty() && indexEngine_.ShareIndexCachePages(handles) != 0) return false;
    for (int i = 0; i < kMaxTables; ++i) {
        if (!model_.Slot(i)) continue;
        XbaseTableFiles& f = files_[static_cast<std::size_t>(i)];
        f.nullFlags.assign(static_cast<std::size_t>(std::max(f.nullFlagsLength, 0)), 0);
        f.readAhead.clear();
        f.randomReads.beginPass();
        f.memoReads.beginPass();
        f.lastRecordRead = 0;
        f.plan.clear();
    }
    // One look-up entry for each used calculation that calls a look-up
    // function (a duplicate stands for its source, which counts once).
    int lookups = 0;
    for (const auto& f : model_.fields)
        if ((f->kindFlags & kKfLookup) && !f->isDuplicate() && (f->fieldFlags & kFfUsed)) ++lookups;
    try {
        lookups_.Create(lookups);
    } catch (const std::bad_alloc&) {
        return false;
    }
    inPass_ = true;
    return true;
}

void XbaseTables::endPass() {
    // The tables' index pages and read-ahead go (another program may rewrite
    // an index before the next pass), and the look-ups close their files.
    indexEngine_.FreeIndexCachePages(slotIndexes());
    lookups_.Free();
    for (int i = 0; i < kMaxTables; ++i) {
        if (!model_.Slot(i)) continue;
        XbaseTableFiles& f = files_[static_cast<std::size_t>(i)];
        f.nullFlags.clear();
        f.readAhead.clear();
        f.readAhead.bytes.clear();
        f.readAhead.bytes.shrink_to_fit();
        f.randomReads.endPass();
        f.memoReads.endPass();
        f.plan.clear();
    }
    inPass_ = false;
}

int XbaseTables::LookupValue(LookupRequest& request, std::string& fieldName, int keyType, std::string_view key,
                             LookupResult& out) {
    if (inPass_) return lookups_.LookupValue(request, fieldName, keyType, key, out);
    LookupTables once(indexEngine_, model_);
    once.Create(1);
    return once.LookupValue(request, fieldName, keyType, key, out);
}

int XbaseTables::indexKeyLength(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return 0;
    const IndexHandle* h = files_[static_cast<std::size_t>(slotIndex)].index;
    return h ? h->keyLength : 0;
}

bool XbaseTables::indexDescending(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return false;
    const IndexHandle* h = files_[static_cast<std::size_t>(slotIndex)].index;
    return h && h->descending;
}

char XbaseTables::indexKeyType(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return 0;
    const IndexHandle* h = files_[static_cast<std::size_t>(slotIndex)].index;
    return h ? h->typeLetter() : 0;
}

}  // namespace kz
