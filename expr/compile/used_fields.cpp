/*
 * Works out from compiled code which entries are used, which belong to the early evaluation phase
 * and which used definitions still lack code. The passes share one scratch mark bit on the
 * entries: a pass sets it on its starting entries, markDependencies spreads it to the fields their
 * code reads, the result becomes used flags or phases, and the bit is cleared for the next pass.
 * propagateUsedFields runs these passes in a fixed order and reports whether another round is
 * needed. The find functions and dependenciesMarked only read the entries.
 */
#include "expr/compile/used_fields.h"

#include <algorithm>

#include "expr/compile/code_analysis.h"
#include "expr/run/code_format.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/udf.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// The constant true keeps walkCode going to the end, so a callback that already has its answer
// must skip the remaining instructions itself.
template <class F>
void forEachInstruction(const std::vector<std::uint8_t>& code, F&& f) {
    walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
        f(ip);
        return true;
    });
}

bool isCalcOrTotal(const FieldEntry& e) { return e.isTotal() || (e.fieldFlags & kFfCalculation); }

// Slots added by growing start at -1, and an index outside the list is ignored.
void setPhase(CKzComposite& model, int index, int phase) {
    ExprState& es = exprState(model);
    if (es.evaluationPhase.size() < model.fieldCount()) es.evaluationPhase.resize(model.fieldCount(), -1);
    if (index >= 0 && std::size_t(index) < es.evaluationPhase.size()) es.evaluationPhase[std::size_t(index)] = phase;
}

void clearMarks(CKzComposite& model) {
    for (auto& e : model.fields) e->fieldFlags &= ~std::uint32_t(kFfMarked);
}

}  // namespace

// Repeats whole passes until one adds no mark, because a field may stand before its reader in the
// list. If entry 2 is marked and reads 1, which reads 0, the first pass marks 1, the second marks
// 0 and the third finds nothing new. A marked field is never marked again, so circular references
// end too.
void markDependencies(CKzComposite& model) {
    bool added = true;
    while (added) {
        added = false;
        for (auto& up : model.fields) {
            const FieldEntry* e = up.get();
            if (!(e->fieldFlags & kFfMarked)) continue;
            const auto* code = entryCode(*e);
            if (!code || code->empty()) continue;
            forEachInstruction(*code, [&](const std::uint8_t* ip) {
                if (*ip != OpPushField && *ip != OpPushPreviousField) return;
                FieldEntry* ref = model.GetFieldEntry(readI32(ip + 1));
                if (ref && !(ref->fieldFlags & kFfMarked)) {
                    ref->fieldFlags |= kFfMarked;
                    added = true;
                }
            });
        }
    }
}

void checkWideMemoFields(CKzComposite& model) {
    bool wide = false;
    // All three bits of 0xE000 must be set together; 0xA000 alone does not count.
    for (auto& up : model.fields)
        if (!up->isDuplicate() && (up->fieldFlags & 0xE000) == 0xE000) wide = true;
    exprState(model).wideMemo = wide;
}

void markLevelList(CKzComposite& model, FieldEntry* first) {
    // Adds to marks already set, so several lists can be gathered before one markDependencies
    // call.
    for (FieldEntry* e = first; e; e = e->evalNext)
        if (!e->isDuplicate() && (e->fieldFlags & kFfUsed) && isCalcOrTotal(*e)) e->fieldFlags |= kFfMarked;
    (void)model;
}

void propagateUsedFields(CKzComposite& model, bool& changed) {
    changed = false;
    ExprState& es = exprState(model);
    // Phases start afresh in each round, so those of the last round are the ones that stand.
    es.evaluationPhase.assign(model.fieldCount(), -1);
    // Only a step from unused to used sets changed, and no use is taken back here, so the rounds
    // come to an end. The query calculation need not count: it is marked used before the steps
    // that follow from it.
    auto makeUsed = [&](FieldEntry* e, bool counts) {
        if (e && !(e->fieldFlags & kFfUsed)) {
            e->fieldFlags |= kFfUsed;
            if (counts) changed = true;
        }
    };

    // The query calculation is used.
    makeUsed(model.GetFieldEntry(es.queryEntry), false);
    // A used duplicate of a calculation uses what it duplicates.
    for (auto& up : model.fields)
        if (up->isDuplicate() && (up->fieldFlags & kFfUsed) && (up->fieldFlags & kFfCalculation))
            makeUsed(model.GetFieldEntry(up->sourceIndex), true);
    // With a used memo, entries keeping previous values or referring to
    // themselves become used.
    bool usedMemo = false;
    for (auto& up : model.fields)
        if (!up->isDuplicate() && (up->fieldFlags & kFfUsed) && up->isMemo()) usedMemo = true;
    // A memo that becomes used further down is seen here only in the next round, which changed
    // asks for.
    if (usedMemo)
        for (auto& up : model.fields)
            if ((up->fieldFlags & kFfKeepPrevious) || (up->kindFlags & kKfSelfRef)) makeUsed(up.get(), true);
    // Page-number dependent entries and what they read are evaluated in the
    // early phase.
    clearMarks(model);
    for (auto& up : model.fields)
        if (!up->isDuplicate() && (up->fieldFlags & kFfUsed) && (up->fieldFlags & kFfPageDepend))
            up->fieldFlags |= kFfMarked;
    markDependencies(model);
    for (std::size_t i = 0; i < model.fieldCount(); ++i)
        if (model.fields[i]->fieldFlags & kFfMarked) setPhase(model, int(i), 1);
    clearMarks(model);
    // Whatever a used or linking calculation or total reads becomes used.
    for (auto& up : model.fields)
        if (!up->isDuplicate() && isCalcOrTotal(*up) && (up->fieldFlags & (kFfUsed | kFfLinkField)))
            up->fieldFlags |= kFfMarked;
    markDependencies(model);
    // The starting entries carry the mark as well, so a linking calculation that was unused
    // becomes used itself.
    for (auto& up : model.fields)
        if (up->fieldFlags & kFfMarked) makeUsed(up.get(), true);
    // Marks left standing here would put every used calculation and its inputs into the early
    // phase below.
    clearMarks(model);
    checkWideMemoFields(model);
    // The used calculations and totals of the level, page and report lists,
    // and what they read, are evaluated in the early phase.
    for (FieldEntry* first : model.chains.levelChains) markLevelList(model, first);
    markLevelList(model, model.chains.pageChain);
    markLevelList(model, model.chains.reportChain);
    markDependencies(model);
    for (std::size_t i = 0; i < model.fieldCount(); ++i)
        if (model.fields[i]->fieldFlags & kFfMarked) setPhase(model, int(i), 1);
    clearMarks(model);
}

// Previous-value references are not checked, although markDependencies follows them. Once ok is
// false it stays false.
bool dependenciesMarked(CKzComposite& model, const FieldEntry& entry) {
    const auto* code = entryCode(entry);
    if (!code || code->empty()) return true;
    bool ok = true;
    forEachInstruction(*code, [&](const std::uint8_t* ip) {
        if (!ok) return;
        if (*ip == OpPushField) {
            const FieldEntry* ref = model.GetFieldEntry(readI32(ip + 1));
            // A reference to the entry itself is passed over, since it could not carry the mark
            // before its own evaluation.
            if (ref && ref != &entry && !(ref->fieldFlags & kFfWorkMark)) ok = false;
        } else if (*ip == OpPushTable) {
            int table = readI32(ip + 1);
            // The break stops at the table's first field that is neither a duplicate nor
            // user-defined; later fields of the table are not looked at.
            for (auto& up : model.fields) {
                const FieldEntry* f = up.get();
                if (f->tableSlot == table && !(f->fieldFlags & (kFfDuplicate | kFfUserDefined))) {
                    if (!(f->fieldFlags & kFfWorkMark)) ok = false;
                    break;
                }
            }
        }
    });
    return ok;
}

FieldEntry* findUncompiledField(CKzComposite& model) {
    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        if (e->isDuplicate() || !(e->fieldFlags & kFfUsed)) continue;
        // An entry that is a total is judged by its condition alone, even if its calculation flag
        // is set. A condition of blanks and tabs counts as no condition and needs no code.
        if (e->isTotal()) {
            bool hasText = e->totalCondText.find_first_not_of(" \t") != std::string::npos;
            if (hasText && e->totalCondCode.empty()) return e;
        } else if ((e->fieldFlags & kFfCalculation) && e->code.empty()) {
            return e;
        }
    }
    return nullptr;
}

const UdfEntry* findUncompiledUdf(CKzComposite& model, const UdfList& udfs) {
    // Functions called by used expressions, and by those functions, count as used.
    std::vector<std::int32_t> used;
    auto collect = [&](const std::vector<std::uint8_t>& code) {
        forEachInstruction(code, [&](const std::uint8_t* ip) {
            if (*ip == OpCallUdf) {
                // The mask reduces the operand to the bare function id, the form in which ids are
                // collected and compared.
                std::int32_t id = std::int32_t(readU32(ip + 1) & kFunctionCodeMask);
                if (std::find(used.begin(), used.end(), id) == used.end()) used.push_back(id);
            }
        });
    };
    for (auto& up : model.fields)
        if (!up->isDuplicate() && (up->fieldFlags & kFfUsed))
            if (const auto* code = entryCode(*up)) collect(*code);
    // The list grows while it is walked, hence the index and not an iterator. Ids are entered
    // once, so if 3 calls 5 and 5 calls 3 the list stops at 3, 5.
    for (std::size_t i = 0; i < used.size(); ++i)
        if (const UdfEntry* f = udfs.findById(used[i])) collect(f->code);
    for (std::size_t i = 0; i < udfs.size(); ++i) {
        const UdfEntry& f = udfs.at(i);
        bool isUsed = (f.typeWord & kUdfUsed) || std::find(used.begin(), used.end(), f.id & 0x7FFF) != used.end();
        if (isUsed && !f.hasCode()) return &f;
    }
    return nullptr;
}

int evaluationPhase(CKzComposite& model, int fieldIndex) {
    ExprState& es = exprState(model);
    // An entry added after the last propagation lies beyond the list and reads as -1.
    if (fieldIndex < 0 || std::size_t(fieldIndex) >= es.evaluationPhase.size()) return -1;
    return es.evaluationPhase[std::size_t(fieldIndex)];
}

}  // namespace kz::expr
