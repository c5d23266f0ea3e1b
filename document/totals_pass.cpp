/*
 * Works out the totals a report needs ahead of its main read and keeps them in a totals file, one
 * block per group and level. RunTotalsPass sets up the levels, marks the fields the totals rest
 * on, reads the records and writes the blocks; SortTotalsFile then orders the groups through an
 * index of block positions, with TotalsSortInput feeding the blocks to the sort. PreprocessTotals
 * runs the two in that order and sorts only when the pass asks for it. They share model.totals and
 * the use marks in the field entries, which the pass and the sort each set anew, so neither may
 * count on marks left from before.
 */
#include "document/totals_pass.h"

#include <cstring>
#include <optional>
#include <vector>

#include "document/record_sort.h"
#include "document/selected_records_sort.h"
#include "document/totals_one_scan.h"
#include "model/composite.h"
#include "platform/files/file_ops.h"
#include "platform/files/xb_file_reader.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

bool isPreprocessed(const FieldEntry& e) { return (e.kindFlags & kKfPreTotal) != 0; }
bool isCharacter(const FieldEntry* e) { return e && e->valueType() == 0 && !e->isMemo(); }

void markUsed(FieldEntry* e) {
    if (e) e->fieldFlags |= kFfUsed | kFfKeepPrevious;
}

void clearUseMarks(CKzComposite& model) {
    for (auto& f : model.fields) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed | kFfKeepPrevious);
}

// The used calculations of a chain that are no totals.
void evaluateChain(CKzComposite& model, FieldEntry* first) {
    // Under the mask 0x800A, bits 0x8000 and 0x0008 must be set and 0x0002 clear: flags 0x8018
    // give 0x8008 and pass, 0x801A gives 0x800A and is left out. Totals are left out because their
    // values come from the block just read, and evaluating them would replace those.
    for (FieldEntry* e = first; e; e = e->evalNext)
        if ((e->fieldFlags & 0x800A) == 0x8008 && !e->isTotal() && !(e->useFlags & 0x2)) model.EvaluateCalculation(*e);
}

// What rests on the totals just read: the tables' chains in relation-tree
// order, then after the tables, the group levels from the innermost, the
// report.
void evaluateTotalDependents(CKzComposite& model) {
    model.ResetRelationTreeWalk();
    // A table with a negative fieldChain has no calculations; evaluateChain takes the null entry
    // as an empty chain.
    while (TableSlot* t = model.NextTableInRelationTree())
        evaluateChain(model, t->fieldChain >= 0 ? model.GetFieldEntry(t->fieldChain) : nullptr);
    evaluateChain(model, model.chains.afterTablesChain);
    for (int level = 7; level >= 0; --level)
        evaluateChain(model, model.chains.levelChains[static_cast<std::size_t>(level)]);
    evaluateChain(model, model.chains.reportChain);
}

// The totals sort's callbacks: the groups of the innermost level, each
// with the block positions of its levels and its sort keys.
class TotalsSortInput : public SortInput {
public:
    TotalsSortInput(CKzComposite& model, TotalsPassHooks& hooks) : model_(model), hooks_(hooks) {}

    // Replaces the marks of the totals pass with those of the levels' sort and group fields,
    // before record access is prepared. The file is put back to its start before the reader is
    // made on it, so the first read meets the level byte of the first block. Returns 0 on success
    // and 1 on failure.
    int open(SortState&) override {
        clearUseMarks(model_);
        for (TotalsLevel& l : model_.totals.levels) {
            if (l.sortField) l.sortField->fieldFlags |= kFfUsed;
            if (l.groupKeyField) l.groupKeyField->fieldFlags |= kFfUsed;
            l.blockPosition = 0;
        }
        hooks_.propagateUsedMarks();
        if (model_.PrepareRecordAccess(0) != EngineError::Ok) return 1;
        model_.BuildFieldIndexArray();
        evaluateChain(model_, model_.chains.tableFreeChain);
        if (!model_.totals.file.seek(0)) return 1;
        reader_.emplace(model_.totals.file);
        return 0;
    }
    void close(SortState&) override {
        // The reader is missing when open failed before making it, hence the test.
        if (reader_) reader_->syncFile();
        reader_.reset();
        model_.EndRecordAccess();
        hooks_.sortStatus(-1);
    }

    // Each call gives the sort one innermost group. Blocks of outer levels met on the way only
    // update their level's position and values, which then hold for the groups that follow. With
    // topLevel 2 and blocks of levels 0, 1, 2, 2, the first call reads three blocks and the second
    // reads one, still with the positions of levels 0 and 1 from the first.
    EngineError read(SortState&) override {
        if (!reader_) return EngineError::TotalsRead;
        XbFileReader& file = *reader_;
        const int top = model_.totals.topLevel;
        for (bool any = false;; any = true) {
            const std::int64_t start = file.position();
            std::uint8_t level = 0;
            const std::int64_t got = file.readSome(&level, 1);
            // The end of the file is a normal end only before the first block of a call. After an
            // outer block it means that the innermost block is absent, which the next test reports
            // as a read error.
            if (got == 0 && !any) {
                for (TotalsLevel& l : model_.totals.levels) l.blockPosition = -1;
                return EngineError::NoMoreRecords;
            }
            // The level byte indexes the levels, so a value above topLevel must be stopped before
            // it is used.
            if (got != 1 || level > top) return EngineError::TotalsRead;
            TotalsLevel& l = model_.totals.levels[level];
            l.blockPosition = start;
            const bool innermost = level == top;
            // The values must be read in the order they lie in the block: sort value, group key,
            // then the totals in list order. After a failed read the remaining ones are not tried.
            bool ok = readValue(l.sortField, l.sortFieldSize, innermost) &&
                      readValue(l.groupKeyField, l.groupFieldSize, innermost);
            for (const TotalsListItem& item : l.totals) ok = ok && readValue(item.entry, item.size, innermost);
            if (!ok) return EngineError::TotalsRead;
            if (!innermost) continue;
            // An innermost block has eight more bytes behind its values. The sort does not use
            // them, but they must be passed over for the next call to start at a level byte.
            file.skip(8);
            // A sort key may be a calculation on totals, so these are evaluated once the block's
            // values stand in the entries and before buildRecord copies the keys.
            evaluateTotalDependents(model_);
            hooks_.groupTotalRead();
            return hooks_.cancelRequested() ? EngineError::Stopped : EngineError::Ok;
        }
    }

    // Lays out a sort record: the block position of each level as four-byte words from offset 8,
    // then for each key a state byte and its value. With three levels the words take bytes 8 to
    // 19. headerSize must cover them, since the keys start there. Returns the length used, or 0
    // when the record does not fit.
    std::size_t buildRecord(SortState& s, std::uint8_t* buffer, std::size_t capacity) override {
        std::size_t at = static_cast<std::size_t>(s.headerSize);
        if (at > capacity) return 0;
        for (int level = 0; level < s.tableCount; ++level)
            putSortRecordWord(
                buffer + 8 + 4 * level,
                static_cast<std::uint32_t>(model_.totals.levels[static_cast<std::size_t>(level)].blockPosition));
        const char dot = static_cast<char>(model_.compare.spaceDotChar);
        for (std::size_t k = 0; k < s.keyFields.size(); ++k) {
            const FieldEntry* e = s.keyFields[k];
            const std::uint8_t* v = e->value;
            const std::uint32_t flags = e->fieldFlags;
            std::size_t size = 0;
            const std::uint8_t* from = v;
            if (flags & kFfDateTime) {
                size = 12;
            } else if (flags & kFfTime) {
                size = 8;
                // The eight bytes of a time start at offset 4 of the value, so the four before
                // them stay out of the key.
                from = v + 4;
            } else if (flags & kFfDate) {
                size = 4;
            } else if (flags & kFfNumeric) {
                size = 8;
            } else if (flags & kFfLogical) {
                size = 1;
            } else {
                // Text is stored with its closing zero, so "AB" takes three bytes, and four
                // together with the state byte.
                size = std::strlen(reinterpret_cast<const char*>(v)) + 1;
            }
            if (at + 1 + size > capacity) return 0;
            buffer[at++] = static_cast<std::uint8_t>((e->valueState & 0x07) | kSortKeyCurrent);
            std::memcpy(buffer + at, from, size);
            // Where a character is set to stand for a space, it is turned back into one in the
            // copied key, so both sort alike. The entry's own value stays as it was, and the
            // closing zero is not touched.
            if (s.keyTypes[k] == kSortKeyText && dot)
                for (std::size_t i = 0; i + 1 < size; ++i)
                    if (buffer[at + i] == static_cast<std::uint8_t>(dot)) buffer[at + i] = ' ';
            at += size;
        }
        return at;
    }

    bool writeResult(SortState& s, SortOutputFile& out, const std::uint8_t* record) override {
        // The positions from the outermost level whose block differs from
        // the previous group's.
        last_.resize(static_cast<std::size_t>(s.tableCount), 0xFFFFFFFFu);
        int from = 0;
        while (from < s.tableCount && sortRecordWord(record + 8 + 4 * from) == last_[static_cast<std::size_t>(from)])
            ++from;
        // A group whose positions all equal the previous ones still writes its innermost position.
        // With three levels and 0, 40, 90 written last, the positions 0, 40, 130 write only 130,
        // while 0, 200, 240 write 200 and 240.
        if (from == s.tableCount) from = s.tableCount - 1;
        for (int level = from; level < s.tableCount; ++level) {
            const std::uint32_t position = sortRecordWord(record + 8 + 4 * level);
            last_[static_cast<std::size_t>(level)] = position;
            std::uint8_t word[4];
            putSortRecordWord(word, position);
            if (!out.write(word, 4)) return false;
        }
        return true;
    }

    void showReadError(EngineError) override {}
    bool cancelRequested() override { return hooks_.cancelRequested(); }
    void mergeStatus(int remaining) override { hooks_.mergeStatus(remaining); }

private:
    // Reads one stored value and its state byte into the entry. A size of 0 means that nothing was
    // stored, not even a state byte. Character values in innermost blocks have a two-byte length
    // in front and take only that many bytes; in outer blocks they take the full fixed size.
    bool readValue(FieldEntry* e, std::int32_t size, bool innermost) {
        XbFileReader& file = *reader_;
        if (size == 0) return true;
        std::size_t n = static_cast<std::size_t>(size);
        if (innermost && isCharacter(e)) {
            std::uint16_t length = 0;
            if (!file.read(&length, 2)) return false;
            n = length;
        }
        // A value without an entry or buffer, or longer than the buffer, is passed over rather
        // than cut. Its state byte is still read below, so the file stays in step for the next
        // value.
        if (e && e->value && n <= model_.GetFieldBufferSize(*e)) {
            if (!file.read(e->value, n)) return false;
            if (innermost && isCharacter(e) && n > 0) e->value[n - 1] = 0;
        } else {
            file.skip(n);
        }
        std::uint8_t state = 0;
        if (!file.read(&state, 1)) return false;
        // Only the low three bits come from the file; the entry's other state bits are kept.
        if (e) e->valueState = static_cast<std::uint8_t>((e->valueState & ~0x07) | (state & 0x07));
        return true;
    }

    CKzComposite& model_;
    TotalsPassHooks& hooks_;
    std::vector<std::uint32_t> last_;
    std::optional<XbFileReader> reader_;  // the totals file while the sort reads it
};

// Back to the state before the records were read, for reading them again
// in group order.
EngineError restartInGroupOrder(CKzComposite& model, TotalsPassHooks& hooks) {
    // Record access was prepared for reading the tables and must be ended before it is prepared
    // for the sorted records. The new totals file and its reserved outer blocks stay in use, so
    // only the sizes, group flags, running totals and counters are set up again.
    model.EndRecordAccess();
    if (model.PrepareRecordAccess(0) != EngineError::Ok) return EngineError::NoMemory;
    model.BuildFieldIndexArray();
    model.ComputeTotalsBlockSizes();
    model.ClearGroupFlags();
    hooks.resetTotals();
    model.totals.reloadCount = 0;
    hooks.setRecordReadState(0);
    return EngineError::Ok;
}

}  // namespace

TotalsPassHooks& noTotalsPassHooks() {
    static TotalsPassHooks hooks;
    return hooks;
}

// Makes the totals file. mustSort is meaningful only with an Ok result. It stays false when no
// pre-processed total is used, when the earlier file can be taken again, or when the report is not
// sorted by totals.
EngineError RunTotalsPass(CKzComposite& model, TotalsPassHooks& hooks, bool& mustSort) {
    mustSort = false;
    // 1.
    const std::int32_t readState = hooks.recordReadState();
    model.CloseTotalsFile();
    model.totals.filterUsesTotals = hooks.filterUsesTotals();
    const ReportOrder order = model.Order();
    if (order.sortFields[0] == -1) model.sortByTotals = false;
    const bool sorted = model.sortByTotals;
    // 2 to 5.
    if (const EngineError r = model.SetupTotalsLevels(sorted); r != EngineError::Ok) return r;
    // 6.
    model.run.passNumber = 1;
    hooks.markUsedFields();
    // Of all that the hook marked, only pre-processed totals that are no duplicates keep their
    // mark here. The group, sort and query fields this pass also needs are marked again in step 9.
    for (auto& f : model.fields) {
        if (f->isDuplicate() || !isPreprocessed(*f)) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
        if (f->isDuplicate()) f->useFlags &= ~0x10u;
    }
    // 7.
    bool any = false;
    const int groups = order.groupCount();
    auto groupField = [&](int g) {
        return g < groups ? model.GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field) : nullptr;
    };
    for (auto& f : model.fields) {
        if (!(f->fieldFlags & kFfUsed) || !f->isTotal() || f->isDuplicate()) continue;
        const std::uint32_t before = f->useFlags;
        f->useFlags |= 0x10;
        f->fieldFlags |= kFfKeepPrevious;
        // Bit 0x10 stays on an entry from an earlier run, so only a total newly taken in counts as
        // a change. PreprocessTotals clears the note after a successful run.
        if (f->useFlags != before) model.engine.preTotalsChanged = 1;
        if (f->evalLevel <= 7) {
            const FieldEntry* g = groupField(f->evalLevel);
            if (!g) return EngineError::PreTotalUnassigned;
            // A group formed by a pre-processed total cannot carry one, because its value would be
            // known only after the groups were read.
            if (isPreprocessed(*g)) return EngineError::PreTotalTotalLevel;
        }
        // A totalLevel of 255 is the whole report and goes to level 0. Values 0 to 7 name a group,
        // whose file level comes from groupLevel; a negative level there, or any other totalLevel,
        // counts as unassigned.
        int level = 0;
        if (f->totalLevel != 255) {
            level = f->totalLevel <= 7 ? model.totals.groupLevel[f->totalLevel] : -1;
            if (level < 0) return EngineError::PreTotalUnassigned;
            const FieldEntry* g = groupField(f->totalLevel);
            if (g && isPreprocessed(*g)) return EngineError::PreTotalTotalLevel;
        }
        auto& list = model.totals.levels[static_cast<std::size_t>(level)].totals;
        // Putting each total in front leaves the list in reverse field order. TotalsSortInput
        // reads a block's totals in list order, so writing and reading must both follow this list.
        list.insert(list.begin(), TotalsListItem{f.get(), 0});
        any = true;
    }
    // 8.
    if (!any) {
        if (order.sortFields[0] == -1) model.delivery.componentsName.clear();
        return EngineError::Ok;
    }
    // 9.
    int lastDerived = -1, lastGroupKey = -1;
    for (int s = 0; s <= 8; ++s) {
        TotalsLevel& l = model.totals.levels[static_cast<std::size_t>(s)];
        markUsed(l.sortField);
        markUsed(l.groupKeyField);
        if (l.sortField && (l.sortField->fieldFlags & kFfTotalDerived) && (l.sortField->useFlags & 0x2))
            lastDerived = s;
        if (l.groupKeyField) lastGroupKey = s;
    }
    // The last level sorted by a value derived from totals may not lie outside the last level with
    // a group key: 1 against 2 is refused, 2 against 2 goes through.
    if (lastDerived >= 0 && lastGroupKey >= 0 && lastDerived < lastGroupKey) return EngineError::UnsupportedTotalsSort;
    for (int g = 0; g < groups; ++g)
        if (FieldEntry* e = groupField(g)) e->fieldFlags |= kFfUsed;
    {
        QueryCodeReader reader(model.query.code.bytes(), model.fieldCount());
        QueryCondition c;
        while (reader.next(c))
            if (FieldEntry* e = model.GetFieldEntry(c.fieldId)) e->fieldFlags |= kFfUsed;
    }
    // The run's own filter selects the records of this pass too: its entry
    // and what it reads are evaluated with every record.
    if (FieldEntry* filter = model.GetFieldEntry(model.controlFilterField)) filter->fieldFlags |= kFfUsed;
    hooks.propagateUsedMarks();
    // 10. Records in group order for their totals alone are read once from
    // the tables instead, where the report allows it.
    const std::optional<OneScanPlan> oneScan = PlanOneScan(model);
    const bool replay = !model.delivery.componentsName.empty() && !oneScan;
    // Replaying the sorted records takes mode 0. Reading the tables takes mode 1 and also has to
    // begin at the start of the scope.
    if (model.PrepareRecordAccess(replay ? 0 : 1) != EngineError::Ok) return EngineError::NoMemory;
    if (!replay && model.RewindToScopeStart() != 0) {
        model.EndRecordAccess();
        return EngineError::NoMemory;
    }
    model.BuildFieldIndexArray();
    model.ComputeTotalsBlockSizes();
    // 11 and 12: the earlier file while nothing it rests on changed.
    model.totals.fileMade = true;
    if (model.TotalsFileIsCurrent() && model.totals.file.openReadWrite(model.totals.fileName)) {
        model.EndRecordAccess();
        return EngineError::Ok;
    }
    // 13. A new file (made exclusively in the private work folder).
    hooks.sortStatus(2);
    if (!model.totals.fileName.empty()) files::removeFile(model.totals.fileName);
    // The stamps and basis go before the new file is made and are set again only after its last
    // block is written, so a stopped pass leaves none that vouch for a partial file.
    model.totals.stamps.clear();
    model.totals.basis.clear();
    model.totals.fileName = makeTempFileName("TOT");
    if (model.totals.fileName.empty() || !model.totals.file.openReadWrite(model.totals.fileName)) {
        model.CloseTotalsFile();
        model.EndRecordAccess();
        return EngineError::TotalsCreate;
    }
    if (!model.totals.indexPath.empty()) files::removeFile(model.totals.indexPath);
    model.totals.indexPath.clear();
    // The outer levels get their blocks first, so that they lie ahead of the groups inside them.
    // With topLevel 2, blocks for levels 0 and 1 are reserved here, and level 2 starts with
    // position -1, meaning no block yet.
    for (int s = 0; s < model.totals.topLevel; ++s)
        if (model.ReserveTotalsBlock(s) != EngineError::Ok) {
            model.EndRecordAccess();
            return EngineError::TotalsWrite;
        }
    model.totals.levels[static_cast<std::size_t>(model.totals.topLevel)].blockPosition = -1;
    model.ClearGroupFlags();
    hooks.resetTotals();
    model.totals.reloadCount = 0;
    hooks.setRecordReadState(0);
    model.totals.passComplete = false;
    // The records feed the totals (the run's hooks) while the pass reads.
    const std::int32_t runSwitch = model.run.runSwitch;
    model.run.runSwitch = 1;
    EngineError r = EngineError::Ok;
    bool read = false;
    if (oneScan) {
        switch (AddTotalsInOneScan(model, hooks, *oneScan, r)) {
        case OneScanResult::Written:
            // The scan leaves the last group's values in the entries, just as reading the sorted
            // records to their end would. Reporting the end of the records lets step 15 write the
            // final blocks in either case.
            r = EngineError::NoMoreRecords;
            read = true;
            break;
        case OneScanResult::Failed: read = true; break;
        case OneScanResult::GroupOrder:
            // Nothing was written past the reserved blocks: the pass starts
            // again over the sorted records.
            r = restartInGroupOrder(model, hooks);
            // If the restart failed, its error must stand, so the sorted records are not opened.
            read = r != EngineError::Ok;
            break;
        }
    }
    if (!read) r = model.OpenComponentsFile(model.delivery.componentsName);
    // 14.
    if (r == EngineError::Ok && !read) {
        // The group flags are cleared only after WriteBreakTotals has run for the record, so that
        // breaks found with this record are not lost and do not carry over to the next. The normal
        // way out of the loop is NoMoreRecords.
        while ((r = model.GetNextRecord(hooks.readCallback())) == EngineError::Ok) {
            hooks.setRecordReadState(1);
            hooks.recordSelected();
            if (const EngineError w = model.WriteBreakTotals(); w != EngineError::Ok) {
                r = w;
                break;
            }
            model.ClearGroupFlags();
        }
    }
    if (r != EngineError::NoMoreRecords) model.DeleteComponentsFile();
    model.CloseRunFiles(r != EngineError::NoMoreRecords);
    // 15.
    const bool complete = r == EngineError::NoMoreRecords;
    model.totals.passComplete = complete;
    EngineError result = r;
    if (complete) {
        result = EngineError::Ok;
        // No record follows the last one to break its groups, so all are marked as breaking here.
        // The groups are then evaluated from the innermost outwards, then levels 254 and 255,
        // before the last blocks are written.
        hooks.markGroupsBreaking();
        for (int g = 7; g >= 0 && result == EngineError::Ok; --g)
            if (groupField(g)) result = hooks.evaluateLevel(g);
        if (result == EngineError::Ok &&
            (hooks.evaluateLevel(254) != EngineError::Ok || hooks.evaluateLevel(255) != EngineError::Ok))
            result = EngineError::InternalSetup;
        if (result == EngineError::Ok) result = model.WriteBreakTotals();
        if (result == EngineError::Ok) {
            model.totals.stamps = model.TableStamps();
            model.totals.basis = model.TotalsBasis();
        }
    }
    // From step 13 on, every path comes through here, so the caller's read state and run switch
    // return after a failure too.
    hooks.setRecordReadState(readState);
    model.run.runSwitch = runSwitch;
    model.RewindToScopeStart();
    model.EndRecordAccess();
    mustSort = complete && sorted;
    return result;
}

// Collects the keys from level 1 inwards, each level's sort field before its group key; level 0 is
// the report itself and has none. The result is an index file of block positions, and the blocks
// stay where they are.
EngineError SortTotalsFile(CKzComposite& model, TotalsPassHooks& hooks) {
    model.run.runSwitch = 0;
    std::vector<const FieldEntry*> keys;
    std::vector<std::uint8_t> ascending;
    std::size_t end = 0;
    for (int s = 1; s <= model.totals.topLevel; ++s) {
        const TotalsLevel& l = model.totals.levels[static_cast<std::size_t>(s)];
        if (l.sortField) {
            keys.push_back(l.sortField);
            ascending.push_back(l.sortDirection != 0);
        }
        if (l.groupKeyField && !(l.levelFlags & 1)) {
            keys.push_back(l.groupKeyField);
            ascending.push_back(l.groupDirection != 0);
            end = keys.size();
        }
    }
    // Sort fields behind the last group key are no keys.
    keys.resize(end);
    ascending.resize(end);
    EngineError r = EngineError::Ok;
    if (keys.empty()) {
        if (!model.totals.file.seek(0)) r = EngineError::TotalsSortSetup;
    } else {
        TotalsSortInput input(model, hooks);
        SortState state;
        state.caseCombined = model.compare.sortCaseCombined != 0;
        state.useSortOrder = sortOrderTables() != nullptr;
        if (!model.totals.indexPath.empty()) files::removeFile(model.totals.indexPath);
        model.totals.indexPath.clear();
        // Each sort record carries one position per level, the report's included, hence topLevel +
        // 1. The result's name is taken over only on success, so after a failure indexPath stays
        // empty.
        if (SortRecords(state, keys, ascending, "GF#", input, model.totals.topLevel + 1, SortKind::Totals,
                        recordSortPoolSize(model.settings.sortPoolSize)) != 0)
            r = EngineError::TotalsSortSetup;
        else
            model.totals.indexPath = state.resultName;
    }
    model.totals.sortedFileMade = true;
    clearUseMarks(model);
    return r;
}

EngineError PreprocessTotals(CKzComposite& model, TotalsPassHooks& hooks) {
    bool mustSort = false;
    EngineError r = RunTotalsPass(model, hooks, mustSort);
    if (r == EngineError::Ok && mustSort) {
        hooks.sortStatus(1);
        r = SortTotalsFile(model, hooks);
    }
    // Cleared only when the pass and any sort both succeeded, so after a failure the change is
    // still noted for the next run.
    if (r == EngineError::Ok) model.engine.preTotalsChanged = 0;
    return r;
}

}  // namespace kz::doc
