// The values of the record just delivered, kept beside the current ones so
// that group footers and previous-value references still see them after
// the next record is read; the tables' changed flags latched with them; and
// whether a total's condition holds for the current record.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "model/composite.h"
#include "model/open_slots.h"
#include "services/calendar.h"

namespace kz {

namespace {

bool isPreprocessedTotal(const FieldEntry& e) {
    // Both bits must be set; one of them alone does not count.
    return (e.kindFlags & (kKfPreTotal | kKfTotal)) == (kKfPreTotal | kKfTotal);
}

// The memo value header is all a memo's previous value keeps.
bool copyValue(CKzComposite& m, FieldEntry& e) {
    if (e.isMemo()) {
        CKzComposite::CopyMemoHeader(e.value, e.previous);
        return false;
    }
    // False tells the caller to leave previousState as it is, here and for memos.
    if (e.isDuplicate()) return false;
    std::memcpy(e.previous, e.value, m.GetFieldBufferSize(e));
    return true;
}

}  // namespace

bool CKzComposite::PreprocessedTotalsSorted() const {
    return (sortByTotals || totals.filterUsesTotals) && (run.passNumber == 2 || run.passNumber == 3);
}

void CKzComposite::SaveCurrentValues() {
    const bool keepPreTotals = PreprocessedTotalsSorted();
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        // An entry without a previous buffer, or whose two pointers name the same one, has nothing
        // to keep apart.
        if (!e.value || !e.previous || e.value == e.previous) continue;
        // These totals are left for SavePreprocessedValues, which copies just this group and does
        // nothing when PreprocessedTotalsSorted is false. Their previous values therefore change
        // at a time the caller chooses.
        if (keepPreTotals && isPreprocessedTotal(e)) continue;
        if (copyValue(*this, e)) e.previousState = e.valueState;
    }
}

void CKzComposite::SavePreprocessedValues() {
    if (!PreprocessedTotalsSorted()) return;
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        if (!e.value || !e.previous || e.isDuplicate() || !isPreprocessedTotal(e)) continue;
        if (copyValue(*this, e)) e.previousState = e.valueState;
    }
}

void CKzComposite::LatchTableFlags() {
    forEachOpenSlot(*this, [](int, TableSlot& t) {
        // Cleared first so that the latch mirrors the current bit and no change of an earlier
        // record lingers. TestTableStateBit reads either of the two.
        t.state &= ~static_cast<std::uint32_t>(kStRecordChangedLatch);
        if (t.state & kStRecordChanged) t.state |= kStRecordChangedLatch;
    });
}

void CKzComposite::MarkAllTablesSkipKeep() {
    forEachOpenSlot(*this, [](int, TableSlot& t) { t.state |= kStNoKeepPrevious; });
}

void CKzComposite::UpdatePartialMatchFlags() {
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = Slot(i);
        if (!t) continue;
        t->state &= ~static_cast<std::uint32_t>(kStPartialKey);
        // The master in slot 0 loses the bit whatever its match length.
        if (i > 0 && t->partialMatchLength != 0) t->state |= kStPartialKey;
    }
}

// Evaluates the page-dependent entries and answers true when there are none. An entry counts as
// found even if the evaluation mask or a missing buffer then keeps it from being evaluated.
bool CKzComposite::EvaluatePreviousCalculations(bool savedSet) {
    bool none = true;
    auto evaluateChain = [&](FieldEntry* first, bool calculationsOnly) {
        std::size_t steps = 0;
        // The step count stops a chain that runs in a circle.
        for (FieldEntry* e = first; e && steps <= fields.size(); e = e->evalNext, ++steps) {
            if (!(e->fieldFlags & kFfPageDepend) || e->isDuplicate()) continue;
            if (calculationsOnly && !(e->fieldFlags & kFfCalculation)) continue;
            none = false;
            if (!(e->fieldFlags & engine.evalMask) || !e->value) continue;
            // With the saved values swapped in, an entry without a saved
            // buffer holds the current record's value: it stays.
            if (savedSet && !e->previous) continue;
            KeepPreviousValue(*e);
            EvaluateCalculation(*e);
        }
    };
    evaluateChain(chains.tableFreeChain, true);
    // The relation walk has one shared position, so a walk the caller had under way is lost here.
    // Parents are evaluated before their children.
    ResetRelationTreeWalk();
    while (TableSlot* t = NextTableInRelationTree())
        if (t->fieldChain >= 0) evaluateChain(GetFieldEntry(t->fieldChain), false);
    evaluateChain(chains.afterTablesChain, false);
    return none;
}

void CKzComposite::EvaluateWithSavedValues() {
    // The current record is the one delivered last; the previous one the
    // one before it.
    --run.deliveredRecords;
    // With no page-dependent entries a second evaluation would change nothing, so the count is put
    // back and the buffers are not swapped.
    if (EvaluatePreviousCalculations()) {
        ++run.deliveredRecords;
        return;
    }
    // Exchanges the buffer pointers, not the bytes, so calling it a second time restores the
    // entries. Those without a previous buffer are left out.
    auto swapAll = [&] {
        for (auto& fp : fields) {
            FieldEntry& e = *fp;
            if (!e.value || !e.previous) continue;
            std::swap(e.value, e.previous);
            std::swap(e.valueState, e.previousState);
        }
    };
    swapAll();
    --run.deliveredRecords;
    EvaluatePreviousCalculations(true);
    // Undoes both decrements: a count of 10 goes to 9 for the first evaluation, to 8 for the
    // second and back to 10.
    run.deliveredRecords += 2;
    swapAll();
}

// Follows the fields that calculations refer to, directly or through other calculations, and marks
// them with a nonzero auxWord. The search starts from the level chains, the report chain and
// calculations already marked.
void CKzComposite::MarkLevelChainReads() {
    std::vector<FieldEntry*> pending;
    auto take = [&](FieldEntry* first) {
        std::size_t steps = 0;
        for (FieldEntry* e = first; e && steps <= fields.size(); e = e->evalNext, ++steps)
            if ((e->fieldFlags & kFfCalculation) && !e->isDuplicate()) pending.push_back(e);
    };
    for (FieldEntry* first : chains.levelChains) take(first);
    take(chains.reportChain);
    for (auto& f : fields)
        if (f->auxWord != 0 && (f->fieldFlags & kFfCalculation) && !f->isDuplicate()) pending.push_back(f.get());
    // Each field is followed at most once by reference, so calculations that refer to each other
    // do not loop. The starting entries are not marked as seen, so one may be expanded a second
    // time.
    std::vector<bool> seen(fields.size(), false);
    while (!pending.empty()) {
        FieldEntry* e = pending.back();
        pending.pop_back();
        for (int i : expressions().codeReferences(e->code).fields) {
            FieldEntry* f = GetFieldEntry(i);
            if (!f || seen[static_cast<std::size_t>(i)]) continue;
            seen[static_cast<std::size_t>(i)] = true;
            // A total ends the search: it is neither marked nor are its own references followed.
            if (f->isTotal()) continue;
            // An auxWord already set keeps its value.
            if (f->auxWord == 0) f->auxWord = 1;
            if (f->fieldFlags & kFfCalculation) pending.push_back(f);
        }
    }
}

bool CKzComposite::TotalConditionHolds(FieldEntry& total) {
    if (total.totalCondCode.empty()) return true;
    // The condition's result type is known from its code; large enough for
    // any value the interpreter writes, a text of 254 characters included.
    alignas(8) std::uint8_t area[512] = {};
    std::uint32_t state = 0;
    const int kind = expressions().evaluateCode(*this, total.totalCondCode, area, 0, &state, nullptr);
    if (kind != 0) {
        // Only the first error of the run state is kept, with its field; later ones do not
        // overwrite it. A condition that fails to evaluate counts as not holding.
        if (engine.evalErrorKind == 0) {
            engine.evalErrorKind = kind;
            engine.evalErrorField = &total;
        }
        if (engine.lastError == EngineError::Ok) engine.lastError = EngineError::CalcFailed;
        return false;
    }
    const std::uint32_t type = expressions().analyzeCode(*this, total.totalCondCode, nullptr).resultType;
    double number;
    std::int32_t day;
    double micros;
    // The same bytes are copied out in each form, and the result type then decides which copy
    // means anything.
    std::memcpy(&number, area, 8);
    std::memcpy(&day, area, 4);
    std::memcpy(&micros, area + 4, 8);
    auto usable = [](double v) { return !isBlankNumber(v) && std::isfinite(v); };
    // Zero and blank numbers do not hold, while a negative number does.
    if (type & kFfNumeric) return usable(number) && number != 0.0;
    if (type & kFfDate) return day != kBlankDate && day != 0x7FFFFFFF;
    // One usable part is enough: a valid day without a time holds, and so does a time without a
    // day.
    if (type & kFfDateTime) return isValidDay(day) || usable(micros);
    if (type & kFfTime) return usable(micros);
    if (type & kFfLogical) return area[0] != 0;
    // Bounds the text inside the area before TrimRight reads it.
    area[sizeof area - 1] = 0;
    return TrimRight(reinterpret_cast<char*>(area)) != 0;
}

}  // namespace kz
