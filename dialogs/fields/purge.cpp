/*
 * Works out which definitions the report still needs and deletes the rest. markUsedFields rebuilds
 * the used marks from the document, then spreads them to what the used fields depend on.
 * purgeUnused does not refresh those marks itself, so they must be current before it runs; it
 * marks candidates, asks, and only then deletes.
 */
#include "dialogs/fields/purge.h"

#include <cstdint>
#include <vector>

#include "dialogs/fields/dependency_question.h"
#include "document/kz_doc.h"
#include "expr/compile/used_fields.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "model/parameter_order.h"
#include "model/query_code.h"

namespace kz::fields {

namespace {

constexpr std::uint32_t kNotOnLayout = 0x8000u;  // a field entry's stored flag: not placed

// An index without an entry is passed over, so callers can hand on stored indexes unchecked.
void markUsed(CKzComposite& model, int index) {
    if (FieldEntry* e = model.GetFieldEntry(index)) {
        e->fieldFlags |= kFfUsed;
        // A reference copy uses the definition it shows.
        if (e->isDuplicate())
            if (FieldEntry* source = model.GetFieldEntry(e->sourceIndex)) source->fieldFlags |= kFfUsed;
    }
}

}  // namespace

void markUsedFields(const CKzDoc& doc, CKzComposite& model) {
    // The steps below only add marks, so a field no longer used would keep its old one without
    // this.
    for (auto& f : model.fields) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
    // An entry whose object was deleted keeps its stored layout, marked as
    // no longer placed: only the placed ones count.
    for (const auto& [entry, placed] : doc.entryLayouts)
        if (!(placed.field.flags & kNotOnLayout))
            markUsed(model, model.GetFieldIndex(static_cast<const FieldEntry*>(entry)));
    for (const auto& p : doc.fieldPlacements) markUsed(model, p.field);
    for (const auto& g : doc.groups) markUsed(model, g.field);
    for (const std::int32_t s : doc.sortFields) markUsed(model, s);
    const auto query = model.query.code.bytes();
    for (int i = 0; i < int(model.fieldCount()); ++i) {
        const FieldEntry& e = *model.fields[std::size_t(i)];
        if (doc.BandLinesUseField(i) || (e.useFlags & 0x10000) || (!query.empty() && CodeRefersToField(query, i)))
            markUsed(model, i);
    }
    // What a used calculation reads and what a used total totals.
    for (bool more = true; more;) {
        // Repeats until a pass adds nothing. Say total T is used and totals calculation C, which
        // reads field A: one pass marks C through T, and the next lets the propagation reach A
        // from C.
        more = false;
        expr::propagateUsedFields(model, more);
        for (auto& f : model.fields) {
            if (!f->isTotal() || !(f->fieldFlags & kFfUsed)) continue;
            FieldEntry* source = model.GetFieldEntry(f->sourceIndex);
            // Only a newly marked source asks for another pass; otherwise any used total with a
            // source would keep the loop going forever.
            if (source && !(source->fieldFlags & kFfUsed)) {
                source->fieldFlags |= kFfUsed;
                more = true;
            }
        }
    }
    model.MarkLinkFieldsUsed();
}

int unusedKinds(CKzComposite& model) { return expr::getUnusedKinds(model); }

int unusedKindsNow(const CKzDoc& doc, CKzComposite& model) {
    std::vector<std::uint32_t> flags;
    flags.reserve(model.fields.size());
    for (const auto& f : model.fields) flags.push_back(f->fieldFlags);
    markUsedFields(doc, model);
    const int kinds = unusedKinds(model);
    // Puts back the whole flag word by position, which relies on the field list keeping its order
    // in between.
    for (std::size_t i = 0; i < flags.size() && i < model.fields.size(); ++i) model.fields[i]->fieldFlags = flags[i];
    return kinds;
}

PurgeResult purgeUnused(CKzComposite& model, int kinds, CalcPrompts& prompts) {
    if (kinds == 0) return PurgeResult::Nothing;
    if (expr::markUnusedForPurge(model, kinds) == 0) {
        expr::clearWorkMarks(model);
        return PurgeResult::Nothing;
    }
    if (!prompts.confirmDependents(dependencyQuestion(model, kPurgeAction, {}))) {
        // A refusal must clear the work marks too, or they would outlast the question.
        expr::clearWorkMarks(model);
        return PurgeResult::Refused;
    }
    expr::purgeAndClearMarks(model);
    // Comes after the deletion, so that the order is numbered over the parameters that remain.
    renumberParameterOrder(model);
    return PurgeResult::Purged;
}

}  // namespace kz::fields
