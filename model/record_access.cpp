// Preparing a pass over the data: value buffers (with their previous-value
// halves), memo value buffers, per-table null-flag and key buffers; and
// undoing it at the end of the pass.
#include <algorithm>
#include <cstring>
#include <new>

#include "model/composite.h"
#include "services/calendar.h"

namespace kz {

namespace {

constexpr std::size_t kMemoTextBytes = 512;   // 255 characters, two bytes each in the styled form
constexpr std::size_t kTextBlockBytes = 256;  // text-file blocks: plain characters
constexpr std::size_t kAttributeBytes = 255 * 4;

}  // namespace

namespace {

// One memo block: the header-and-text halves (two when the value keeps its
// previous value inside the buffer) followed by their attribute arrays.
// `forPrevious` makes the block that holds a needed previous value.
std::unique_ptr<std::uint8_t[]> makeMemoBlock(CKzComposite& m, const FieldEntry& e, bool forPrevious) {
    const bool textBlock = (e.kindFlags & kKfTextBlock) != 0;
    const bool keepPrev = (e.fieldFlags & kFfKeepPrevious) != 0;
    const std::size_t text = textBlock ? kTextBlockBytes : kMemoTextBytes;
    const std::size_t half = sizeof(MemoValueHeader) + text;
    const std::size_t halves = keepPrev ? 2 : 1;
    const std::size_t attrs = textBlock ? 0 : kAttributeBytes * halves;
    const std::size_t total = half * halves + attrs;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]());
    if (!block) return block;
    for (std::size_t k = 0; k < halves; ++k) {
        auto* h = new (block.get() + k * half) MemoValueHeader();
        h->secondHalf = (k == 0 && keepPrev) ? static_cast<std::int32_t>(half) : 0;
        h->attributes =
            textBlock ? nullptr : reinterpret_cast<std::uint32_t*>(block.get() + half * halves + k * kAttributeBytes);
        h->pointSize = 0;
        if (textBlock) {
            h->memoFlags = kMemoMustRead;
            if (!(e.fieldFlags & kFfCalculation)) h->memoFlags |= kMemoFromTextFile;
            // The current value starts at the block; a previous value has
            // no start until one is kept.
            const bool current = k == 0 && !forPrevious;
            h->memoStart = current ? e.blockStart : -1;
            h->readOffset = current ? e.blockStart : -1;
            h->memoEnd = e.blockEnd;
        } else {
            if (!(e.fieldFlags & kFfCalculation)) h->memoFlags &= static_cast<std::uint8_t>(~kMemoFromTextFile);
            h->memoStart = 0;
            h->readOffset = 0;
            h->memoTable = e.tableSlot < kMaxTables ? m.Slot(e.tableSlot) : nullptr;
        }
    }
    return block;
}

}  // namespace

EngineError CKzComposite::AllocMemoValueBuffers(FieldEntry& e) {
    const bool keepPrev = (e.fieldFlags & kFfKeepPrevious) != 0;
    std::unique_ptr<std::uint8_t[]> block = makeMemoBlock(*this, e, false);
    if (!block) return EngineError::NoMemory;
    // A previous value that the run needs gets a block of its own.
    std::unique_ptr<std::uint8_t[]> previousBlock;
    if (e.auxWord != 0) {
        previousBlock = makeMemoBlock(*this, e, true);
        if (!previousBlock) return EngineError::NoMemory;
    }
    e.value = block.get() + sizeof(MemoValueHeader);
    if (previousBlock)
        e.previous = previousBlock.get() + sizeof(MemoValueHeader);
    else
        e.previous = keepPrev ? e.value + memoHeaderOf(e.value)->secondHalf : nullptr;
    e.valueStore = std::move(block);
    e.previousStore = std::move(previousBlock);
    return EngineError::Ok;
}

void CKzComposite::FreeMemoValueBuffers(FieldEntry& e) {
    e.valueStore.reset();
    e.previousStore.reset();
    e.value = nullptr;
    e.previous = nullptr;
}

void CKzComposite::CopyMemoHeader(const std::uint8_t* fromValue, std::uint8_t* toValue) {
    const MemoValueHeader* from = memoHeaderOf(fromValue);
    MemoValueHeader* to = memoHeaderOf(toValue);
    std::uint32_t* attrs = to->attributes;
    std::int32_t second = to->secondHalf;
    *to = *from;
    to->attributes = attrs;
    to->secondHalf = second;
}

void CKzComposite::NotifyChartsOfField(FieldEntry& e) {
    if (run.passNumber != 2 && run.passNumber != 3) return;
    if (!run.runPass || !(e.useFlags & 0x10000) || engine.settingEmpty || !e.value) return;
    if (e.isTotal() || (e.fieldFlags & kFfTotalDerived)) return;
    host->addChartRecordData(GetFieldIndex(&e));
}

void CKzComposite::NotifyChartsOfAllFields() {
    for (auto& f : fields) NotifyChartsOfField(*f);
}

void CKzComposite::KeepPreviousValue(FieldEntry& e) {
    if (e.isDuplicate()) return;
    NotifyChartsOfField(e);
    if (!e.value) return;
    bool keeps = (e.fieldFlags & kFfKeepPrevious) || (engine.keepAllPrevious && !e.isMemo());
    if (!keeps) return;
    if (e.isMemo()) {
        // The previous half inside the buffer takes the header.
        if (std::int32_t second = memoHeaderOf(e.value)->secondHalf; second > 0)
            CopyMemoHeader(e.value, e.value + second);
    } else {
        std::uint32_t size = GetFieldValueSize(e);
        std::memmove(e.value + size, e.value, size);
    }
    std::uint8_t s = e.valueState;
    e.valueState = static_cast<std::uint8_t>((s & 0x8F) | ((s & 0x07) << 4));
}

void CKzComposite::SetFieldValueEmpty(FieldEntry& e) {
    if (!e.value) return;
    std::uint8_t* v = e.value;
    std::uint32_t type = e.valueType();
    if (type & kFfMemo) {
        v[0] = 0;
        MemoValueHeader* h = memoHeaderOf(v);
        if (!(e.kindFlags & kKfTextBlock)) {
            h->readOffset = 0;
            h->memoStart = 0;
        }
        h->blockChain[0] = 0;
        h->memoFlags = static_cast<std::uint8_t>((h->memoFlags & kMemoFromTextFile) | kMemoMustRead);
    } else if (type & kFfNumeric) {
        std::memcpy(v, &kBlankNumber, 8);
    } else if (type & kFfLogical) {
        v[0] = v[1] = 0;
    } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
        std::int32_t blank = kBlankDate;
        std::memcpy(v, &blank, 4);
        std::memcpy(v + 4, &kBlankNumber, 8);
    } else {
        v[0] = 0;
    }
    engine.settingEmpty = 1;
    KeepPreviousValue(e);
    engine.settingEmpty = 0;
}

void CKzComposite::SetFieldValuesEmpty() {
    for (auto& f : fields)
        if (f->fieldFlags & engine.evalMask) SetFieldValueEmpty(*f);
}

void CKzComposite::ResetMemoValues() {
    for (auto& f : fields) {
        if (!f->isMemo() || !f->value) continue;
        memoHeaderOf(f->value)->blockChain[0] = 0;
        if (f->previous) {
            MemoValueHeader* p = memoHeaderOf(f->previous);
            p->readOffset = p->memoStart;
        }
    }
}

bool CKzComposite::HasMemoFields() const {
    for (const auto& f : fields) {
        if (f->isMemo() && f->tableSlot < kMaxTables) return true;
        if ((f->kindFlags & kKfTextBlock) && (f->fieldFlags & kFfUsed)) return true;
    }
    return false;
}

void CKzComposite::FreeFieldValueBuffers(std::uint32_t /*count*/) { EndRecordAccess(); }

EngineError CKzComposite::PrepareRecordAccess(int rewind) {
    engine.evalMask = kFfUsed | kFfLinkField;
    expressions().updateDateOrder(*this);
    if (!expressions().allocUdfCallStacks(*this)) return EngineError::NoMemory;
    engine.keepAllPrevious = 0;
    expressions().checkWideMemoFields(*this);

    auto fail = [&] {
        FreeFieldValueBuffers(0);
        return EngineError::NoMemory;
    };

    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = tables[i].get();
        if (!t) continue;
        t->state &= ~static_cast<std::uint32_t>(kStCacheNeeded | kStCacheRecord);
        if (i > 0 && !(t->relationFlags & kRelRecordNumber)) {
            const FieldEntry* link = GetFieldEntry(t->linkField);
            if (link && (link->isTotal() || (link->fieldFlags & kFfTotalDerived))) t->state |= kStCacheRecord;
        }
    }

    // A duplicate placed on the layout makes its source used (and keeps its
    // previous value when the duplicate needs one); the source takes this
    // before the tables count the used look-ups.
    bool duplicates = false;
    for (auto& f : fields) {
        if (!f->isDuplicate()) continue;
        duplicates = true;
        FieldEntry* src = GetFieldEntry(f->sourceIndex);
        if (!src || src == f.get()) continue;
        src->auxWord |= f->auxWord;
        if (f->fieldFlags & kFfUsed) src->fieldFlags |= kFfUsed;
    }

    // The tables' index page caches and one look-up table for each used
    // calculation that calls a look-up function.
    if (!source_->beginPass()) return fail();

    for (auto& fp : fields) {
        FieldEntry& f = *fp;
        f.value = nullptr;
        f.previous = nullptr;
        f.valueStore.reset();
        f.previousStore.reset();
        if (f.isMemo()) {
            if (f.isDuplicate() && !(f.fieldFlags & kFfUsed)) continue;
            if (AllocMemoValueBuffers(f) != EngineError::Ok) return fail();
            if (f.fieldFlags & engine.evalMask) SetFieldValueEmpty(f);
        } else if (!f.isDuplicate() && (f.fieldFlags & engine.evalMask)) {
            std::uint32_t size = GetFieldBufferSize(f);
            f.valueStore.reset(new (std::nothrow) std::uint8_t[size]());
            if (!f.valueStore) return fail();
            f.value = f.valueStore.get();
            SetFieldValueEmpty(f);
        }
    }

    std::array<bool, kMaxTables> needed{};
    for (auto& f : fields) {
        if ((f->fieldFlags & engine.evalMask) && f->tableSlot < kMaxTables) needed[f->tableSlot] = true;
        if (f->isDuplicate() && !f->isMemo() && (f->fieldFlags & kFfUsed)) {
            FieldEntry* src = GetFieldEntry(f->sourceIndex);
            if (src && src != f.get()) f->value = src->value;
        }
    }

    // An entry that PREVIOUS() reads keeps the record before's value too:
    // without a buffer of its own the expression would read the current
    // value. Before the first record that value is empty.
    for (auto& fp : fields) {
        FieldEntry& f = *fp;
        if (f.isMemo() || f.isDuplicate()) continue;
        const bool readByPrevious = (f.fieldFlags & kFfKeepPrevious) != 0;
        if ((f.auxWord != 0 || readByPrevious) && f.value) {
            std::uint32_t size = GetFieldBufferSize(f);
            f.previousStore.reset(new (std::nothrow) std::uint8_t[size]());
            if (!f.previousStore) return fail();
            f.previous = f.previousStore.get();
            if (readByPrevious) {
                std::memcpy(f.previous, f.value, GetFieldValueSize(f));
                f.previousState = f.valueState;
            }
        }
    }
    for (auto& f : fields) {
        if (!f->isDuplicate() || f->isMemo()) continue;
        FieldEntry* src = GetFieldEntry(f->sourceIndex);
        f->previous = (f->auxWord && src) ? src->previous : nullptr;
    }

    // The memo readers' chunk cache: made by the first pass, emptied by
    // every later one.
    if (!memoReaders) {
        memoReaders.reset(new (std::nothrow) MemoReaders());
        if (!memoReaders) return fail();
    }
    memoReaders->reset();

    if (run.recordCacheWanted) {
        for (auto& f : fields) {
            if (f->isDuplicate() && !f->isMemo()) continue;
            if (AllocFieldSaveArea(*f) != EngineError::Ok) return fail();
        }
        for (auto& t : tables)
            if (t && AllocSlotWorkBlock(*t) != EngineError::Ok) return fail();
    }

    engine.maxRecordLength = 0;
    if (TableSlot* master = tables[0].get(); master && !master->path.empty()) {
        if (needed[0]) master->state |= kStCacheNeeded;
        engine.maxRecordLength = master->recordLength;
    }
    for (int i = 1; i < kMaxTables; ++i) {
        TableSlot* t = tables[i].get();
        if (!t) continue;
        engine.maxRecordLength = std::max(engine.maxRecordLength, t->recordLength);
        if (needed[i]) t->state |= kStCacheNeeded;
        t->recordNumber = 0;
        std::int32_t keyLen = (t->relationFlags & kRelRecordNumber) ? 8 : source_->indexKeyLength(i);
        if (keyLen <= 0) continue;
        t->keyLength = keyLen;
        t->keyBuffer.assign(static_cast<std::size_t>(keyLen), 0);
    }

    BuildFieldIndexArray();
    engine.cancelled = 0;
    ResetTablePositions();
    if (rewind && duplicates) BuildEvaluationOrder();
    return EngineError::Ok;
}

void CKzComposite::EndRecordAccess() {
    expressions().freeUdfCallStacks(*this);
    // The tables' index pages, read-ahead and look-up tables.
    source_->endPass();
    for (auto& f : fields) {
        FreeFieldSaveArea(*f);
        f->valueStore.reset();
        f->previousStore.reset();
        f->value = nullptr;
        f->previous = nullptr;
    }
    FreeMemoReaders();
    FreeFieldIndexArray();
    for (auto& t : tables) {
        if (!t) continue;
        t->workBlock.reset();
        t->keyBuffer.clear();
        t->keyBuffer.shrink_to_fit();
    }
    // The record cache of the pass is done with.
    run.removeRecordCache();
}

}  // namespace kz
