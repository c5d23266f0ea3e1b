// Record delivery: the next composite record of a pass, read from the
// tables, or replayed from the components file that a pre-pass wrote (in
// file order or in the order of the pre-processed totals), or from the
// run's record cache. A component record holds one word per table in use:
// the record number in 29 bits, then the visited, changed and deleted bits.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "model/composite.h"
#include "model/open_slots.h"
#include "model/replay_lookahead.h"
#include "platform/files/file_ops.h"

namespace kz {

namespace {

constexpr std::uint32_t kWordRecord = 0x1FFFFFFF;
constexpr std::uint32_t kWordVisited = 0x20000000;
constexpr std::uint32_t kWordChanged = 0x40000000;
constexpr std::uint32_t kWordDeleted = 0x80000000;

constexpr std::uint32_t kUsePageLevel = 0x40;

// Reads count bytes; the bytes read (short at the end of the file), -1 on
// an error.
std::int64_t readFully(XbFile& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::int64_t n = file.rawRead(static_cast<std::uint8_t*>(buffer) + got, count - got, nullptr);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}

// One component record from the replayed components file at the reader's
// position, through a block read ahead: one read per block instead of one
// per record.
std::int64_t readComponents(DeliveryState& d, void* buffer, std::size_t count) {
    constexpr std::size_t kBlock = 64 * 1024;
    XbFile& file = d.componentsReader;
    const std::int64_t at = file.position();
    auto held = [&] {
        return d.readAheadStart >= 0 && at >= d.readAheadStart &&
               at + static_cast<std::int64_t>(count) <=
                   d.readAheadStart + static_cast<std::int64_t>(d.readAhead.size());
    };
    if (!held()) {
        d.readAhead.resize(std::max(kBlock, count));
        const std::int64_t got = readFully(file, d.readAhead.data(), d.readAhead.size());
        if (got < 0) {
            d.readAheadStart = -1;
            d.readAhead.clear();
            return -1;
        }
        d.readAhead.resize(static_cast<std::size_t>(got));
        d.readAheadStart = at;
        if (!held()) {
            // The end of the file: what is left, as a plain read gives it.
            const std::size_t left = d.readAhead.size();
            std::memcpy(buffer, d.readAhead.data(), left);
            file.seek(at + static_cast<std::int64_t>(left));
            return static_cast<std::int64_t>(left);
        }
    }
    std::memcpy(buffer, d.readAhead.data() + (at - d.readAheadStart), count);
    file.seek(at + static_cast<std::int64_t>(count));
    return static_cast<std::int64_t>(count);
}

}  // namespace

std::uint32_t ReplayedRecordAhead(const CKzComposite& model, const TableSlot& slot, std::size_t ahead) {
    const DeliveryState& d = model.delivery;
    if (ahead == 0 || d.readAheadStart < 0 || !d.componentsReader.isOpen()) return 0;
    // The slot's word within a component record, and the record's size.
    std::int64_t word = -1, size = 0;
    forEachOpenSlot(model, [&](int, const TableSlot& t) {
        if (&t == &slot) word = size;
        size += 4;
    });
    if (word < 0) return 0;
    size += static_cast<std::int64_t>(d.replayExcerpt);
    // The reader stands after the record being replayed.
    const std::int64_t at =
        d.componentsReader.position() + static_cast<std::int64_t>(ahead - 1) * size + word - d.readAheadStart;
    if (at < 0 || at + 4 > static_cast<std::int64_t>(d.readAhead.size())) return 0;
    std::uint32_t w = 0;
    std::memcpy(&w, d.readAhead.data() + at, 4);
    return w & kWordRecord;
}

namespace {

// Writes the component records held back; false when the file did not
// take them.
bool flushComponents(DeliveryState& d) {
    if (d.pendingWrite.empty()) return true;
    const bool ok =
        d.componentsWriter.isOpen() && d.componentsWriter.write(d.pendingWrite.data(), d.pendingWrite.size());
    d.pendingWrite.clear();
    return ok;
}

void dropReadAhead(DeliveryState& d) {
    d.readAheadStart = -1;
    d.readAhead.clear();
}

// A new work file of the run in the private work folder, made exclusively
// and opened for reading and writing; false when none can be made.
bool createRunFile(XbFile& file, std::string& name, std::string_view extension) {
    auto made = files::createWorkFile("KZD", extension);
    if (!made) return false;
    ::close(made->fd);
    name = made->path.string();
    if (file.openReadWrite(name)) return true;
    files::removeFile(made->path);
    name.clear();
    return false;
}

bool isDataField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) && !e.isTotal() &&
           e.tableSlot < kMaxTables;
}

}  // namespace

std::size_t CKzComposite::ComponentRecordSize() const {
    std::size_t n = 0;
    forEachOpenSlot(*this, [&](int, const TableSlot&) { n += 4; });
    return n;
}

EngineError CKzComposite::SaveTablePositions(std::vector<std::uint32_t>& words) const {
    words.clear();
    bool fits = true;
    forEachOpenSlot(*this, [&](int, const TableSlot& t) {
        // A record number that does not fit the word is refused, never wrapped.
        if (t.recordNumber > kWordRecord) fits = false;
        std::uint32_t w = t.recordNumber & kWordRecord;
        if (t.state & kStVisited) w |= kWordVisited;
        if (t.state & kStRecordChanged) w |= kWordChanged;
        if (t.state & kStDeleted) w |= kWordDeleted;
        words.push_back(w);
    });
    return fits ? EngineError::Ok : EngineError::ComponentsWrite;
}

EngineError CKzComposite::OpenComponentsFile(const std::string& name) {
    delivery.lastDelivery = EngineError::Ok;
    run.replayCount = 0;
    delivery.componentsName = name;
    // Only the sorted-records file's records carry an excerpt.
    delivery.replayExcerpt = !name.empty() && name == delivery.sortedName ? delivery.sortedExcerpt : 0;
    // The pre-pass may have stopped before its end: its records all go to
    // the file before it is read.
    const bool written = flushComponents(delivery);
    delivery.componentsWriter.close();
    dropReadAhead(delivery);
    if (!written) return EngineError::ComponentsWrite;
    if (!name.empty()) {
        if (!delivery.componentsReader.isOpen()) delivery.componentsReader.openRead(name);
        ResetTablePositions();
        if (!delivery.componentsReader.isOpen()) return EngineError::PassFileMissing;
    } else {
        delivery.componentsReader.close();
    }
    if (!totals.indexPath.empty()) {
        if (totals.indexFile.isOpen()) {
            if (!totals.indexFile.seek(0)) return EngineError::TotalsIndexCreate;
        } else if (!totals.indexFile.openRead(totals.indexPath)) {
            return EngineError::TotalsIndexCreate;
        }
    }
    run.cacheReadOffset = run.cacheWriteOffset = 0;
    run.cacheReplay = 0;
    return EngineError::Ok;
}

int CKzComposite::CloseRunFiles(bool withTotals) {
    // Bounds taken from fields are taken again by the next pass.
    if (scopeLowField >= 0) {
        if (!scope.lowKey.empty()) scope.lowKey[0] = 0;
        if (scope.type == 0) scope.lowRecord = 1;
    }
    if (scopeHighField >= 0) {
        if (!scope.highKey.empty()) scope.highKey[0] = 0;
        if (scope.type == 0) scope.highRecord = 0x7FFFFFFF;
    }
    run.recordCacheFile.close();
    if (!run.recordCacheName.empty()) files::removeFile(run.recordCacheName);
    run.recordCacheName.clear();
    run.cacheFileMade = 0;
    delivery.componentsReader.close();
    dropReadAhead(delivery);
    totals.indexFile.close();
    if (withTotals) totals.file.close();
    return 0;
}

void CKzComposite::DeleteComponentsFile() {
    delivery.pendingWrite.clear();
    delivery.componentsWriter.close();
    delivery.componentsReader.close();
    dropReadAhead(delivery);
    if (!delivery.componentsName.empty()) files::removeFile(delivery.componentsName);
    delivery.componentsName.clear();
}

bool CKzComposite::NeedsFullPrePass() const {
    constexpr std::uint32_t kOptCallsLastPage = 0x8;
    for (const auto& f : fields)
        if ((f->fieldFlags & kFfUsed) && (f->optionFlags & kOptCallsLastPage)) return true;
    return false;
}

EngineError CKzComposite::GetNextRecord(RecordCallback* callback) {
    EngineError result = EngineError::RecordRejected;
    const std::size_t size = ComponentRecordSize();
    // A replayed file's records: the words, then the excerpt they carry.
    const std::size_t replaySize = size + delivery.replayExcerpt;
    // One word per open slot; no allocation per record.
    std::array<std::uint32_t, kMaxTables> replayed{};
    std::vector<std::uint32_t>& words = delivery.words;
    while (result == EngineError::RecordRejected) {
        const EngineError previous = delivery.lastDelivery;
        if (run.cacheReplay || delivery.componentsReader.isOpen()) {
            // 1. Replay.
            if (callback && callback->stopAfterRecord()) return EngineError::Stopped;
            XbFile* from = &delivery.componentsReader;
            bool fromCache = false;
            if (run.cacheReplay) {
                if (run.recordCacheFile.position() != run.cacheReadOffset) return EngineError::CacheRead;
                run.cacheReadOffset += static_cast<std::int64_t>(size);
                if (run.cacheReadOffset >= run.cacheWriteOffset) run.cacheReplay = 0;
                from = &run.recordCacheFile;
                fromCache = true;
            } else if (PreprocessedTotalsSorted()) {
                while (run.replayCount == 0) {
                    std::int32_t first = 0, count = 0;
                    const EngineError r = ReadNextPreprocessedRecord(first, count);
                    if (r == EngineError::NoMoreRecords) {
                        if (previous != EngineError::RecordRejected) {
                            SaveCurrentValues();
                            LatchTableFlags();
                        }
                        return delivery.lastDelivery = EngineError::NoMoreRecords;
                    }
                    if (r != EngineError::Ok) return delivery.lastDelivery = r;
                    if (count > 0 && !delivery.componentsReader.seek(static_cast<std::int64_t>(first) *
                                                                     static_cast<std::int64_t>(replaySize)))
                        return delivery.lastDelivery = EngineError::ComponentsRead;
                    run.replayCount = static_cast<std::uint32_t>(std::max(count, 0));
                }
                --run.replayCount;
            }
            std::int64_t got = -1;
            delivery.excerpt = nullptr;
            if (fromCache) {
                got = readFully(*from, replayed.data(), size);
            } else {
                std::vector<std::uint8_t>& record = delivery.replayRecord;
                if (record.size() < replaySize) record.resize(replaySize);
                got = readComponents(delivery, record.data(), replaySize);
                if (got == static_cast<std::int64_t>(replaySize)) {
                    std::memcpy(replayed.data(), record.data(), size);
                    if (delivery.replayExcerpt) delivery.excerpt = record.data() + size;
                    got = static_cast<std::int64_t>(size);
                } else if (got >= 0) {
                    got = 0;  // a record cut short ends the file
                }
            }
            if (got != static_cast<std::int64_t>(size)) {
                if (fromCache) return delivery.lastDelivery = EngineError::CacheRead;
                if (got < 0) return delivery.lastDelivery = EngineError::ComponentsRead;
                // The end of the components file.
                if (previous != EngineError::RecordRejected) {
                    SaveCurrentValues();
                    LatchTableFlags();
                }
                return delivery.lastDelivery = EngineError::NoMoreRecords;
            }
            result = ReplayComponentRecord(replayed.data(), previous);
            delivery.excerpt = nullptr;
        } else {
            // 2. Read the tables.
            result = mfrdnext(callback, previous);
            if (result == EngineError::Ok && run.passNumber == 1) {
                if (!delivery.componentsWriter.isOpen()) {
                    std::string name;
                    if (!createRunFile(delivery.componentsWriter, name, "TMP"))
                        return delivery.lastDelivery = EngineError::ComponentsCreate;
                    delivery.componentsName = name;
                    delivery.readAheadStart = -1;
                }
                // Written a block at a time: one write per record was most of
                // the pre-pass's time.
                constexpr std::size_t kWriteBlock = 64 * 1024;
                if (SaveTablePositions(words) != EngineError::Ok)
                    return delivery.lastDelivery = EngineError::ComponentsWrite;
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
                delivery.pendingWrite.insert(delivery.pendingWrite.end(), bytes, bytes + size);
                if (delivery.pendingWrite.size() >= kWriteBlock && !flushComponents(delivery))
                    return delivery.lastDelivery = EngineError::ComponentsWrite;
            }
            if (result == EngineError::Ok && run.positionSaved) {
                if (!run.recordCacheFile.isOpen()) {
                    if (!createRunFile(run.recordCacheFile, run.recordCacheName, "CAC"))
                        return delivery.lastDelivery = EngineError::CacheWrite;
                    run.cacheFileMade = 1;
                    run.cacheWriteOffset = 0;
                }
                if (run.recordCacheFile.position() != run.cacheWriteOffset)
                    return delivery.lastDelivery = EngineError::CacheWrite;
                if (SaveTablePositions(words) != EngineError::Ok || !run.recordCacheFile.write(words.data(), size))
                    return delivery.lastDelivery = EngineError::CacheWrite;
                run.cacheWriteOffset += static_cast<std::int64_t>(size);
            }
            if (result != EngineError::Ok && result != EngineError::RecordRejected && run.passNumber == 1) {
                // The pass ended: the file is whole before anyone reads it.
                if (!flushComponents(delivery) && result == EngineError::NoMoreRecords)
                    result = EngineError::ComponentsWrite;
                delivery.componentsWriter.close();
            }
        }
        delivery.lastDelivery = result;
    }
    return result;
}

EngineError CKzComposite::ReplayComponentRecord(const std::uint32_t* words, EngineError previous) {
    // 1. The marks of the last record go: the scan relations' no-match
    // marks and every table's visited mark, in one walk over the open slots.
    forEachOpenSlot(*this, [](int i, TableSlot& t) {
        t.state &= ~static_cast<std::uint32_t>(kStVisited);
        if (i > 0 && (t.relationFlags & kRelScan)) t.state &= ~static_cast<std::uint32_t>(kStNoMatch);
    });
    engine.lastError = EngineError::Ok;
    engine.cancelled = 0;
    recordCallback = &noRecordCallback();
    ResetMemoValues();
    if (previous != EngineError::RecordRejected) {
        SaveCurrentValues();
        LatchTableFlags();
    }
    if (engine.recordsRead == 0) {
        for (FieldEntry* e = chains.tableFreeChain; e; e = e->evalNext) {
            if (!InEvaluationMask(*e)) continue;
            if (e->isDuplicate())
                CopyDuplicateMemo(*e);
            else
                EvaluateCalculation(*e);
        }
    }

    // 2. Each table on its record.
    bool changedSeen = false;
    std::size_t w = 0;
    forEachOpenSlot(*this, [&](int i, TableSlot& slot) {
        TableSlot* t = &slot;
        const std::uint32_t word = words[w++];
        if (engine.lastError != EngineError::Ok) return;
        const std::uint32_t number = word & kWordRecord;
        t->state &= ~static_cast<std::uint32_t>(kStSameRecord | kStVisited);
        if (number == t->recordNumber && engine.recordsRead > 0) {
            t->state |= kStSameRecord;
        } else {
            t->fileFlags |= kSfReplayChanged;
            changedSeen = true;
        }
        if (word & kWordVisited) FirstSibling(t)->state |= kStVisited;
        t->recordNumber = number;
        // The master's record as the sort carried it (its first byte tells
        // whether the sort had it): it stands for the record text, and the
        // decode reads it in place of the table.
        const bool decodes = changedSeen && !(t->state & kStCacheRecord);
        const bool offered = decodes && i == 0 && delivery.excerpt && delivery.excerpt[0] != 0 && number != 0;
        if (offered) source_->offerRecordExcerpt(0, number, delivery.excerpt + 1, delivery.replayExcerpt - 1);
        if (!offered && !recordText.empty() && number && (t->state & kStCacheNeeded) && !(t->state & kStSameRecord))
            source_->readRecordText(i);
        if (decodes) source_->readRecord(*t);
        if (offered) source_->offerRecordExcerpt(0, 0, nullptr, 0);
        t->state &= ~static_cast<std::uint32_t>(kStSameRecord | kStDeleted | kStRecordChanged);
        if (word & kWordDeleted) t->state |= kStDeleted;
        if (word & kWordChanged) t->state |= kStRecordChanged;
    });
    if (engine.lastError != EngineError::Ok) return engine.lastError;

    // 3. Three walks: the plain calculations, then the totals and what
    // rests on them, the page's last.
    const bool preTotalsFollowed = PreprocessedTotalsSorted();
    auto totalRelated = [&](const FieldEntry& e) {
        if (e.kindFlags & (kKfSelfRef | kKfTotal)) return true;
        if (!(e.fieldFlags & kFfTotalDerived)) return false;
        return !(preTotalsFollowed && (e.kindFlags & kKfPreTotal));
    };
    auto pageLevel = [&](const FieldEntry& e) {
        if (e.useFlags & kUsePageLevel) return true;
        int level = e.totalLevel;
        if (e.fieldFlags & kFfTotalDerived) {
            const FieldEntry* total = FollowToTotal(&e);
            level = total ? total->totalLevel : 0;
        } else if (e.kindFlags & kKfSelfRef) {
            level = 0;
        }
        return level == kClassAfterTables;
    };
    for (int walkNo = 0; walkNo < 3; ++walkNo) {
        ResetRelationTreeWalk();
        while (TableSlot* t = NextTableInRelationTree()) {
            for (int part = 0; part < 2; ++part) {
                FieldEntry* e = part == 0 ? (t->fieldChain >= 0 ? GetFieldEntry(t->fieldChain) : nullptr)
                                          : (t->firstChild ? nullptr : chains.afterTablesChain);
                for (; e; e = e->evalNext) {
                    if (e->isDuplicate()) {
                        CopyDuplicateMemo(*e);
                        continue;
                    }
                    const bool related = totalRelated(*e);
                    // Plain look-ups came back with the component record.
                    if (!related && isDataField(*e)) continue;
                    const int wanted = !related ? 0 : pageLevel(*e) ? 2 : 1;
                    if (wanted != walkNo) continue;
                    if (e->fieldFlags & kFfCalculation) {
                        if (InEvaluationMask(*e)) EvaluateCalculation(*e);
                    } else if (e->isTotal()) {
                        if (run.runSwitch && IsTableVisited(*t) && InEvaluationMask(*e) && TotalConditionHolds(*e))
                            if (EngineError r = runHooks->onRecordRead(e, RecordHookKind::TotalHolds);
                                r != EngineError::Ok)
                                return r;
                    } else if (isDataField(*e)) {
                        TableSlot* lookup = Slot(e->tableSlot);
                        if (!lookup) continue;
                        const MatchStatus r = source_->seekRelatedRecord(e->tableSlot);
                        if (r == MatchStatus::Failed || engine.lastError != EngineError::Ok)
                            return engine.lastError != EngineError::Ok ? engine.lastError : EngineError::TableReadError;
                        if (r == MatchStatus::NoMatch) {
                            if ((lookup->relationFlags & kRelNoMatchMask) != kRelNoMatchBlank) {
                                engine.errorTable = lookup;
                                return EngineError::LookupFailure;
                            }
                            lookup->recordNumber = 0;
                        }
                        source_->readRecord(*lookup);
                    }
                }
            }
        }
        // 4.
        if (walkNo == 0 && run.runSwitch) {
            if (recordQuery->usesComputed() && recordQuery->recordFails(run.passNumber == 1)) {
                MarkAllTablesSkipKeep();
                return EngineError::RecordRejected;
            }
            if (EngineError r = runHooks->onRecordRead(nullptr, RecordHookKind::RecordAccepted); r != EngineError::Ok)
                return r;
        }
        if (walkNo == 1 && run.runSwitch && run.passNumber == 3)
            if (EngineError r = runHooks->onRecordRead(nullptr, RecordHookKind::PageBreakCheck); r != EngineError::Ok)
                return r;
    }

    // 5.
    ++engine.recordsRead;
    ++run.deliveredRecords;
    scan.recordDelivered = true;
    return engine.lastError;
}

}  // namespace kz
