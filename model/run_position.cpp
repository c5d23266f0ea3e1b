// The run position saved around a look-ahead of the report run: every
// table's read state and every field's values, kept in save areas and slot
// work blocks.
#include <unistd.h>

#include <array>
#include <cstring>

#include "model/composite.h"
#include "platform/files/file_ops.h"

namespace kz {

// A field's values and totals kept while the run looks ahead.
struct FieldSaveArea {
    std::unique_ptr<std::uint8_t[]> value;
    std::unique_ptr<std::uint8_t[]> previous;
    std::uint32_t valueSize = 0;
    std::uint32_t previousSize = 0;
    bool hasTotals = false;
    std::int32_t count = 0;
    double sum = 0, sum2 = 0;
    std::uint8_t valueState = 0;
    std::uint8_t previousState = 0;
};

namespace {

FieldSaveArea* areaOf(const FieldEntry& e) { return e.saveArea; }

bool savesTotals(const FieldEntry& e) {
    return e.isTotal() && (e.totalKind == 2 || e.totalKind == 5 || e.totalKind == 6);
}

}  // namespace

EngineError CKzComposite::AllocFieldSaveArea(FieldEntry& e) {
    if (!e.value) return EngineError::Ok;
    FieldSaveArea* a = areaOf(e);
    if (!a) {
        a = new (std::nothrow) FieldSaveArea;
        if (!a) return EngineError::NoMemory;
        e.saveArea = a;
    }
    if (e.isMemo()) {
        // Memo values: their headers only (two when the block keeps the previous one).
        a->valueSize = static_cast<std::uint32_t>(sizeof(MemoValueHeader));
        a->previousSize = e.previous ? static_cast<std::uint32_t>(sizeof(MemoValueHeader)) : 0;
    } else {
        a->valueSize = GetFieldBufferSize(e);
        a->previousSize = e.previous ? GetFieldBufferSize(e) : 0;
    }
    if (!a->value) a->value.reset(new (std::nothrow) std::uint8_t[a->valueSize]());
    if (a->previousSize && !a->previous) a->previous.reset(new (std::nothrow) std::uint8_t[a->previousSize]());
    if (!a->value || (a->previousSize && !a->previous)) {
        FreeFieldSaveArea(e);
        return EngineError::NoMemory;
    }
    a->hasTotals = savesTotals(e);
    return EngineError::Ok;
}

void CKzComposite::FreeFieldSaveArea(FieldEntry& e) {
    delete areaOf(e);
    e.saveArea = nullptr;
}

EngineError CKzComposite::AllocSlotWorkBlock(TableSlot& slot) {
    if (!slot.workBlock) slot.workBlock.reset(new (std::nothrow) SlotWorkBlock);
    return slot.workBlock ? EngineError::Ok : EngineError::NoMemory;
}

void CKzComposite::FreeSlotWorkBlock(TableSlot& slot) { slot.workBlock.reset(); }

namespace {

// Exchanges (or copies into the area) the entry's values and state.
void moveValues(FieldEntry& e, FieldSaveArea& a, bool swap) {
    auto exchange = [&](std::uint8_t* live, std::uint8_t* saved, std::uint32_t size) {
        if (!live || !saved || !size) return;
        if (swap) {
            for (std::uint32_t i = 0; i < size; ++i) std::swap(live[i], saved[i]);
        } else {
            std::memcpy(saved, live, size);
        }
    };
    if (e.isMemo()) {
        exchange(reinterpret_cast<std::uint8_t*>(memoHeaderOf(e.value)), a.value.get(), a.valueSize);
        if (e.previous)
            exchange(reinterpret_cast<std::uint8_t*>(memoHeaderOf(e.previous)), a.previous.get(), a.previousSize);
    } else {
        exchange(e.value, a.value.get(), a.valueSize);
        exchange(e.previous, a.previous.get(), a.previousSize);
    }
    if (a.hasTotals) {
        if (swap) {
            std::swap(e.runningCount, a.count);
            std::swap(e.runningSum, a.sum);
            std::swap(e.runningSum2, a.sum2);
        } else {
            a.count = e.runningCount;
            a.sum = e.runningSum;
            a.sum2 = e.runningSum2;
        }
    }
    if (swap) {
        std::swap(e.valueState, a.valueState);
        std::swap(e.previousState, a.previousState);
    } else {
        a.valueState = e.valueState;
        a.previousState = e.previousState;
    }
}

}  // namespace

void RunPosition::removeRecordCache() {
    recordCacheFile.close();
    if (cacheFileMade && !recordCacheName.empty()) files::removeFile(recordCacheName);
    cacheFileMade = 0;
    recordCacheName.clear();
    cacheReadOffset = cacheWriteOffset = 0;
    cacheReplay = 0;
}

namespace {

// The pass files a look-ahead reads on: the sorted records' components,
// the totals and the totals index.
std::array<XbFile*, 3> passFilesOf(DeliveryState& delivery, TotalsState& totals) {
    return {&delivery.componentsReader, &totals.file, &totals.indexFile};
}

}  // namespace

EngineError CKzComposite::SaveRunPosition() {
    if (run.positionSaved) return EngineError::CacheSaveTwice;
    // Records replayed from the components file come back by its own read
    // position: they need no record cache.
    const bool components = host->passFilePositions(true) || delivery.componentsReader.isOpen();
    const auto files = passFilesOf(delivery, totals);
    for (std::size_t i = 0; i < files.size(); ++i)
        run.savedCounters.passFiles[i] = files[i]->isOpen() ? files[i]->position() : -1;
    if (!components && !run.recordCacheFile.isOpen()) {
        // A work file of our own, made exclusively in the private work folder
        // and removed at the end of the pass.
        auto file = files::createWorkFile("KZD", "CAC");
        if (!file) return EngineError::CacheCreate;
        ::close(file->fd);
        run.recordCacheName = file->path.string();
        run.cacheFileMade = 1;
        if (!run.recordCacheFile.openReadWrite(run.recordCacheName)) {
            run.removeRecordCache();
            return EngineError::CacheCreate;
        }
    }
    run.savedCounters.delivered = run.deliveredRecords;
    run.savedCounters.replay = run.replayCount;
    run.savedCounters.readOffset = run.cacheReadOffset;
    for (auto& t : tables) {
        if (!t || !t->workBlock) continue;
        *t->workBlock = {t->state, t->fileFlags, t->recordNumber};
    }
    for (auto& f : fields) {
        if (f->isDuplicate() && !f->isMemo()) continue;
        if (FieldSaveArea* a = areaOf(*f)) moveValues(*f, *a, false);
    }
    run.positionSaved = 1;
    ++run.deliveredRecords;
    return EngineError::Ok;
}

EngineError CKzComposite::RestoreRunPosition() {
    if (!run.positionSaved) return EngineError::CacheRestore;
    const bool components = host->passFilePositions(false) || delivery.componentsReader.isOpen();
    const auto files = passFilesOf(delivery, totals);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::int64_t at = run.savedCounters.passFiles[i];
        if (at >= 0 && files[i]->isOpen() && !files[i]->seek(at))
            return i == 0 ? EngineError::ComponentsRead : EngineError::TotalsRead;
    }
    // The cache keeps every record read ahead since the run began: replay
    // goes on from where it stood when the position was saved, not from
    // the cache's first record.
    if (!components && run.recordCacheFile.isOpen() && !run.recordCacheFile.seek(run.savedCounters.readOffset))
        return EngineError::CacheRead;
    for (auto& t : tables) {
        if (!t || !t->workBlock) continue;
        SlotWorkBlock& w = *t->workBlock;
        std::swap(t->state, w.state);
        std::swap(t->fileFlags, w.fileFlags);
        std::swap(t->recordNumber, w.recordNumber);
        if (t->state & kStCacheRecord) t->fileFlags |= kSfReplayChanged;
    }
    for (auto& f : fields) {
        if (f->isDuplicate() && !f->isMemo()) continue;
        if (FieldSaveArea* a = areaOf(*f)) moveValues(*f, *a, true);
    }
    run.deliveredRecords = run.savedCounters.delivered;
    run.replayCount = run.savedCounters.replay;
    run.cacheReadOffset = run.savedCounters.readOffset;
    run.cacheReplay = run.cacheReadOffset < run.cacheWriteOffset ? 1 : 0;
    run.positionSaved = 0;
    return EngineError::Ok;
}

}  // namespace kz
