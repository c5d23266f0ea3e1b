// Reading the pre-processed totals back: at a break the run reloads the
// totals that the totals pass wrote for the groups about to print, and a
// pass that follows the sorted groups reads their blocks in the order of
// the totals index. A block: the level byte; the sort and group values,
// each with a state byte (skipped here); each total's value and state
// byte; after a block of the innermost level, when groups are sorted or
// filtered by totals, the group's first record and record count. Values of
// the innermost level's character fields carry a 16-bit length.
#include <cstring>

#include "model/composite.h"

namespace kz {

namespace {

bool readExact(XbFile& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::int64_t n = file.rawRead(static_cast<std::uint8_t*>(buffer) + got, count - got, nullptr);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool isCharacter(const FieldEntry* e) { return e && e->valueType() == 0 && !e->isMemo(); }

// Skips a stored value and its state byte.
bool skipValue(XbFile& file, const FieldEntry* field, std::uint16_t size, bool innermost) {
    if (size == 0) return true;
    std::int64_t n = size;
    if (innermost && isCharacter(field)) {
        std::uint16_t length = 0;
        if (!readExact(file, &length, 2)) return false;
        n = length;
    }
    return file.seek(file.position() + n + 1);
}

}  // namespace

int CKzComposite::ReadPreprocessedTotals(int level) {
    XbFile& file = totals.file;
    // 1. The level whose block starts a new group of records.
    const int lowest = GetLowestPreprocessedTotalLevel();
    const int clearing = lowest == 255 ? 0 : lowest + 1;
    // 2.
    std::uint8_t byte = 0;
    if (!readExact(file, &byte, 1)) return 1;
    if (level == 255) level = byte;
    if (level < 0 || level >= static_cast<int>(totals.levels.size())) return 2;
    if (level == clearing) scan.recordDelivered = false;
    const bool innermost = level == totals.topLevel;
    TotalsLevel& record = totals.levels[static_cast<std::size_t>(level)];
    // 3.
    if (!skipValue(file, record.sortField, record.sortFieldSize, innermost) ||
        !skipValue(file, record.groupKeyField, record.groupFieldSize, innermost))
        return 2;
    // 4.
    for (const TotalsListItem& item : record.totals) {
        FieldEntry* e = item.entry;
        std::int64_t size = item.size;
        if (innermost && isCharacter(e)) {
            std::uint16_t length = 0;
            if (!readExact(file, &length, 2)) return 2;
            size = length;
        }
        if (e && e->value && size <= static_cast<std::int64_t>(GetFieldBufferSize(*e))) {
            if ((e->kindFlags & (kKfPreTotal | kKfTotal)) == (kKfPreTotal | kKfTotal)) KeepPreviousValue(*e);
            if (!readExact(file, e->value, static_cast<std::size_t>(size))) return 2;
            if (innermost && isCharacter(e) && size > 0) e->value[size - 1] = 0;
            if (level == 0 && e->previous && e->previous != e->value)
                std::memcpy(e->previous, e->value, static_cast<std::size_t>(size));
        } else if (!file.seek(file.position() + size)) {
            return 2;
        }
        std::uint8_t state = 0;
        if (!readExact(file, &state, 1)) return static_cast<int>(EngineError::TotalsRead);
        if (e) e->valueState = static_cast<std::uint8_t>((e->valueState & ~0x07) | (state & 0x07));
    }
    // 5.
    return (sortByTotals || totals.filterUsesTotals) && innermost ? 3 : 0;
}

EngineError CKzComposite::ReadNextPreprocessedRecord(std::int32_t& first, std::int32_t& count) {
    if (scan.recordDelivered) SavePreprocessedValues();
    for (;;) {
        if (totals.indexFile.isOpen()) {
            std::uint32_t position = 0;
            const std::int64_t n = totals.indexFile.rawRead(&position, 4, nullptr);
            if (n == 0) return EngineError::NoMoreRecords;
            if (n != 4) return EngineError::TotalsIndexRead;
            if (!totals.file.seek(position)) return EngineError::TotalsRead;
        }
        const int r = ReadPreprocessedTotals(255);
        if (r == 3) {
            std::int32_t range[2];
            if (!readExact(totals.file, range, sizeof range)) return EngineError::TotalsRead;
            first = range[0];
            count = range[1];
            return EngineError::Ok;
        }
        if (r == 1) return totals.indexFile.isOpen() ? EngineError::TotalsRead : EngineError::NoMoreRecords;
        if (r != 0) return EngineError::TotalsRead;
    }
}

EngineError CKzComposite::LoadPreprocessedTotals() {
    if (!(sortByTotals || totals.filterUsesTotals) && run.passNumber != 1 && totals.file.isOpen()) {
        const int from = totals.file.position() == 0 ? 0 : runHooks->totalsReloadLevel();
        // Every failing block is reported: wrong totals never print silently.
        if (from >= 0)
            for (int level = from; level <= totals.topLevel; ++level)
                if (ReadPreprocessedTotals(level) != 0) return EngineError::TotalsRead;
    }
    ReevaluateTotalDependents(chains.afterTablesChain);
    for (int level = 7; level >= 0; --level)
        ReevaluateTotalDependents(chains.levelChains[static_cast<std::size_t>(level)]);
    ReevaluateTotalDependents(chains.pageChain);
    return EngineError::Ok;
}

void CKzComposite::ReevaluateTotalDependents(FieldEntry* first) {
    for (FieldEntry* e = first; e; e = e->evalNext)
        if ((e->fieldFlags & 0x800A) == 0x8008 && (e->kindFlags & kKfPreTotal) && !(e->useFlags & 0x2))
            EvaluateCalculation(*e);
}

}  // namespace kz
