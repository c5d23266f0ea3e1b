// Writing the pre-processed totals file: the levels' sort and group keys
// and block sizes, a block per group at each break (the outer levels'
// blocks reserved before their records and filled in when they end, the
// innermost level's appended), and the tables' stamps that tell whether
// the file still holds the totals of the tables as they are.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/composite.h"
#include "model/totals_work_files.h"
#include "platform/files/file_ops.h"

namespace kz {

namespace {

bool isCharacter(const FieldEntry* e) { return e && e->valueType() == 0 && !e->isMemo(); }
bool isPreprocessed(const FieldEntry& e) { return (e.kindFlags & kKfPreTotal) != 0; }

// The previous record's value of an entry and its state bits: the kept
// half of a keep-previous buffer, else the saved values, else the value.
// Once the records have ended the last record's values are current: no
// record came after it to move them into the kept half.
std::pair<const std::uint8_t*, std::uint8_t> previousValue(const CKzComposite& m, const FieldEntry* e) {
    if (m.totals.passComplete || m.totals.writesCurrentValues)
        return {e->value, static_cast<std::uint8_t>(e->valueState & 0x07)};
    if ((e->fieldFlags & kFfKeepPrevious) && !e->isMemo())
        return {e->value + m.GetFieldValueSize(*e), static_cast<std::uint8_t>((e->valueState >> 4) & 0x07)};
    if (e->previous) return {e->previous, static_cast<std::uint8_t>(e->previousState & 0x07)};
    return {e->value, static_cast<std::uint8_t>(e->valueState & 0x07)};
}

void append(std::vector<std::uint8_t>& out, const void* bytes, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), b, b + n);
}

// One value of a block: the previous record's value and its state bits
// (innermost level: a character value with its 16-bit length). A character
// value of an outer level fills its size with zeros after the text: what
// lay behind the text in the buffer was left there by whichever record was
// read before, and has no place in the file.
void appendValue(const CKzComposite& m, std::vector<std::uint8_t>& out, const FieldEntry* e, std::int32_t size,
                 bool innermost) {
    if (size == 0) return;
    const auto [v, state] = previousValue(m, e);
    if (!isCharacter(e)) {
        append(out, v, static_cast<std::size_t>(size));
        out.push_back(state);
        return;
    }
    const std::size_t n =
        std::min<std::size_t>(::strnlen(reinterpret_cast<const char*>(v), static_cast<std::size_t>(size)) + 1,
                              static_cast<std::size_t>(size));
    if (innermost) {
        const std::uint16_t length = static_cast<std::uint16_t>(n);
        append(out, &length, 2);
        append(out, v, n - 1);
        out.push_back(0);
    } else {
        append(out, v, n - 1);
        out.resize(out.size() + (static_cast<std::size_t>(size) - (n - 1)), 0);
    }
    out.push_back(state);
}

}  // namespace

std::uint32_t CKzComposite::GetBufferedValueSize(const FieldEntry* entry) const {
    return entry && entry->value ? GetFieldValueSize(*entry) : 0;
}

void CKzComposite::CloseTotalsFile() {
    totals.file.close();
    for (TotalsLevel& l : totals.levels) l.totals.clear();
}

void DeleteTotalsFiles(CKzComposite& model) {
    model.CloseTotalsFile();
    model.totals.indexFile.close();
    for (std::string* name : {&model.totals.fileName, &model.totals.indexPath}) {
        if (!name->empty()) files::removeFile(*name);
        name->clear();
    }
    model.engine.preTotalsChanged = 1;
}

EngineError CKzComposite::SetupTotalsLevels(bool sortedByTotals) {
    const ReportOrder order = Order();
    if (totals.levels.size() != 9) totals.levels.assign(9, TotalsLevel{});
    int lastSorted = 0;
    for (int s = 0; s <= 8; ++s) {
        TotalsLevel& l = totals.levels[static_cast<std::size_t>(s)];
        l.sortField = l.groupKeyField = nullptr;
        l.sortDirection = l.groupDirection = 1;
        l.levelFlags = 0;
        l.totals.clear();
        l.firstRecord = 0;
        if (!sortedByTotals || s == 0) continue;
        FieldEntry* sortField = GetFieldEntry(order.sortFields[static_cast<std::size_t>(s - 1)]);
        if (!sortField) continue;
        l.sortField = sortField;
        l.sortDirection = order.sortDirections[static_cast<std::size_t>(s - 1)];
        lastSorted = s;
        const bool derived = (sortField->fieldFlags & kFfTotalDerived) && !(sortField->useFlags & 0x2);
        if (!sortField->isTotal() && !derived) continue;
        const FieldEntry* total = sortField->isTotal() ? sortField : FollowToTotal(sortField);
        const int g = total ? total->totalLevel : 255;
        if (g > 7 || order.groups[static_cast<std::size_t>(g)].field < 0) continue;
        l.groupKeyField = GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field);
        l.groupDirection = 1;
        // The group key is added here unless the next sort field is the
        // group field itself (then with that field's direction).
        const FieldEntry* next = s < 8 ? GetFieldEntry(order.sortFields[static_cast<std::size_t>(s)]) : nullptr;
        if (next && next == l.groupKeyField)
            l.groupDirection = order.sortDirections[static_cast<std::size_t>(s)];
        else
            l.levelFlags |= 1;
    }
    // A group key shared by consecutive levels is added once, at the last.
    if (lastSorted > 0) {
        for (int s = 1; s < lastSorted; ++s)
            if (totals.levels[static_cast<std::size_t>(s + 1)].groupKeyField !=
                totals.levels[static_cast<std::size_t>(s)].groupKeyField)
                totals.levels[static_cast<std::size_t>(s)].levelFlags &= ~1;
        totals.levels[static_cast<std::size_t>(lastSorted)].levelFlags &= ~1;
    }
    // Each group's totals level.
    totals.groupLevel.fill(-1);
    int counter = lastSorted;
    const int groups = order.groupCount();
    for (int g = 0; g < groups; ++g) {
        const std::int32_t field = order.groups[static_cast<std::size_t>(g)].field;
        if (!sortedByTotals) {
            totals.groupLevel[static_cast<std::size_t>(g)] = g + 1;
            continue;
        }
        for (int s = 1; s <= 8; ++s) {
            const TotalsLevel& l = totals.levels[static_cast<std::size_t>(s)];
            const FieldEntry* key = l.groupKeyField ? l.groupKeyField : l.sortField;
            if (key && GetFieldIndex(key) == field) {
                totals.groupLevel[static_cast<std::size_t>(g)] = s;
                break;
            }
            if (!l.sortField) {
                const FieldEntry* e = GetFieldEntry(field);
                totals.groupLevel[static_cast<std::size_t>(g)] = e && isPreprocessed(*e) ? -1 : ++counter;
                break;
            }
        }
    }
    int previous = -1;
    for (int g = 0; g < groups; ++g) {
        const int level = totals.groupLevel[static_cast<std::size_t>(g)];
        if (level < 0) continue;
        if (level < previous) return EngineError::SortGroupSync;
        previous = level;
    }
    return EngineError::Ok;
}

void CKzComposite::ComputeTotalsBlockSizes() {
    totals.topLevel = 0;
    for (int s = 0; s <= 8; ++s) {
        TotalsLevel& l = totals.levels[static_cast<std::size_t>(s)];
        l.sortFieldSize = static_cast<std::uint16_t>(GetBufferedValueSize(l.sortField));
        l.groupFieldSize = static_cast<std::uint16_t>(GetBufferedValueSize(l.groupKeyField));
        for (TotalsListItem& item : l.totals) item.size = static_cast<std::int32_t>(GetBufferedValueSize(item.entry));
        if (!l.totals.empty() || l.groupKeyField) totals.topLevel = s;
    }
    for (int s = 0; s <= 8; ++s) {
        TotalsLevel& l = totals.levels[static_cast<std::size_t>(s)];
        std::int32_t size = 1;
        if (l.sortFieldSize) size += l.sortFieldSize + 1;
        if (l.groupFieldSize) size += l.groupFieldSize + 1;
        for (const TotalsListItem& item : l.totals) size += item.size + 1;
        if (s == totals.topLevel) size += 8;
        l.blockSize = size;
    }
}

EngineError CKzComposite::ReserveTotalsBlock(int level) {
    TotalsLevel& l = totals.levels[static_cast<std::size_t>(level)];
    l.blockPosition = totals.file.position();
    if (l.blockSize == 0) return EngineError::Ok;
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(l.blockSize), 0);
    return totals.file.write(zeros.data(), zeros.size()) ? EngineError::Ok : EngineError::TotalsWrite;
}

EngineError CKzComposite::WriteTotalsBlock(int level) {
    TotalsLevel& l = totals.levels[static_cast<std::size_t>(level)];
    const bool innermost = level == totals.topLevel;
    // The block is put together first and written at once: a block is many
    // small values, and a group break may write several blocks.
    std::vector<std::uint8_t> block;
    block.reserve(static_cast<std::size_t>(std::max(l.blockSize, 0)) + 16);
    block.push_back(static_cast<std::uint8_t>(level));
    appendValue(*this, block, l.sortField, l.sortFieldSize, innermost);
    appendValue(*this, block, l.groupKeyField, l.groupFieldSize, innermost);
    for (const TotalsListItem& item : l.totals) appendValue(*this, block, item.entry, item.size, innermost);
    if (innermost && (sortByTotals || totals.filterUsesTotals)) {
        const std::int32_t delivered = static_cast<std::int32_t>(run.deliveredRecords);
        const std::int32_t range[2] = {l.firstRecord, delivered - l.firstRecord - (totals.passComplete ? 0 : 1)};
        append(block, range, sizeof range);
        l.firstRecord = delivered - 1;
    }
    return totals.file.write(block.data(), block.size()) ? EngineError::Ok : EngineError::TotalsWrite;
}

EngineError CKzComposite::WriteBreakTotals() {
    return WriteBreakTotalsFrom(totals.passComplete ? 0 : GetTotalsReloadLevel());
}

EngineError CKzComposite::WriteBreakTotalsFrom(int first) {
    if (first < 0) return EngineError::Ok;
    std::int64_t after = totals.file.position();
    for (int s = totals.topLevel; s >= first; --s) {
        TotalsLevel& l = totals.levels[static_cast<std::size_t>(s)];
        if (l.blockPosition == -1) {
            if (WriteTotalsBlock(s) != EngineError::Ok) return EngineError::TotalsWrite;
            after = totals.file.position();
        } else if (l.blockSize != 0) {
            if (!totals.file.seek(l.blockPosition) || totals.file.position() != l.blockPosition)
                return EngineError::TotalsWrite;
            if (WriteTotalsBlock(s) != EngineError::Ok) return EngineError::TotalsWrite;
        }
    }
    if (totals.passComplete) return EngineError::Ok;
    if (!totals.file.seek(after)) return EngineError::TotalsWrite;
    for (int s = first; s < totals.topLevel; ++s)
        if (ReserveTotalsBlock(s) != EngineError::Ok) return EngineError::TotalsWrite;
    return EngineError::Ok;
}

std::vector<TableStamp> CKzComposite::TableStamps() const {
    std::vector<TableStamp> out;
    for (const auto& t : tables) {
        if (!t) continue;
        TableStamp s;
        s.path = t->path;
        s.recordCount = t->recordCount;
        struct stat st {};
        if (!t->path.empty() && ::stat(t->path.c_str(), &st) == 0) {
            s.size = static_cast<std::int64_t>(st.st_size);
            s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        out.push_back(std::move(s));
    }
    return out;
}

namespace {

void putWord(std::string& out, std::int64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putText(std::string& out, std::string_view t) {
    putWord(out, static_cast<std::int64_t>(t.size()));
    out.append(t);
}

}  // namespace

std::string CKzComposite::TotalsBasis() const {
    std::string out;
    for (const auto& t : tables) {
        if (!t) {
            putWord(out, -1);
            continue;
        }
        putWord(out, t->tableNumber);
        putWord(out, t->level);
        putWord(out, t->linkField);
        putWord(out, t->relationFlags);
        putWord(out, t->partialMatchLength);
        putWord(out, t->tandem);
        putText(out, t->path);
        putText(out, t->indexPath);
        putText(out, t->tagName);
        putText(out, t->tandemKey);
    }
    putWord(out, scope.type);
    putText(out, std::string_view(reinterpret_cast<const char*>(scope.lowKey.data()), scope.lowKey.size()));
    putText(out, std::string_view(reinterpret_cast<const char*>(scope.highKey.data()), scope.highKey.size()));
    putWord(out, scope.lowRecord);
    putWord(out, scope.highRecord);
    putWord(out, scopeLowField);
    putWord(out, scopeHighField);
    const auto code = query.code.bytes();
    putText(out, std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
    // The group and sort orders the groups were formed and ordered by.
    const ReportOrder order = Order();
    for (const ReportOrder::Group& g : order.groups) {
        putWord(out, g.field);
        putWord(out, g.options);
    }
    for (std::size_t i = 0; i < order.sortFields.size(); ++i) {
        putWord(out, order.sortFields[i]);
        putWord(out, order.sortDirections[i]);
    }
    // What each field is: its type and kind, what it totals or copies, at
    // which levels, and its compiled code (a calculation's, a total's
    // condition). The marks a run sets on the fields are left out: they
    // change from run to run without changing a total.
    constexpr std::uint32_t kDefinition = kFfTypeMask | kFfDuplicate | kFfCalculation | kFfTotalDerived | kFfUserDefined;
    auto putBytes = [&out](const std::vector<std::uint8_t>& b) {
        putText(out, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    };
    for (const auto& f : fields) {
        putWord(out, f->fieldFlags & kDefinition);
        putWord(out, f->kindFlags & (kKfTotal | kKfPreTotal));
        putWord(out, f->tableSlot);
        putWord(out, f->sourceIndex);
        if (f->isTotal()) {
            putWord(out, f->totalKind);
            putWord(out, f->totalLevel);
            putWord(out, f->evalLevel);
            putBytes(f->totalCondCode);
        } else if (f->fieldFlags & kFfCalculation) {
            putBytes(f->code);
        }
    }
    return out;
}

bool CKzComposite::TotalsFileIsCurrent() const {
    // Totals are reused only from a file that is still there, made from
    // tables of the same size, modification time and record count, under
    // the same relations, scope, query, group and sort orders and field
    // definitions (TotalsBasis). The out-of-date flag says so
    // first; the comparison holds for a change that forgot to set it.
    return !engine.preTotalsChanged && !totals.fileName.empty() && files::isRegularFile(totals.fileName) &&
           totals.stamps == TableStamps() && totals.basis == TotalsBasis();
}

}  // namespace kz
