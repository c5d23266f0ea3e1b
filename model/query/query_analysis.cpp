/*
 * Answers questions about a query by visiting the field ids in its stored code and testing the
 * flags of the entries they lead to. The tests for totals share one walk, anyField, and differ
 * only in the condition they pass to it. CheckRunningTotalQuery goes the other way: it marks a
 * field and its dependants in the model, then searches the code for each of them.
 */
#include "model/query/query_analysis.h"

#include "model/composite.h"
#include "model/query_code.h"

namespace kz {

namespace {

// Entries the walks look up: ids of the record model's own and missing
// fields are never looked up.
const FieldEntry* entryOf(const CKzComposite& model, std::int32_t id) {
    if (id < 0 || static_cast<std::uint32_t>(id) >= kFirstSpecialFieldId) return nullptr;
    return model.GetFieldEntry(id);
}

bool isTotalOrDerived(const FieldEntry& e) { return e.isTotal() || (e.fieldFlags & kFfTotalDerived); }

// The callback cannot end the visit, so after the first hit the remaining ids are still visited
// but no longer tested.
template <typename Test>
bool anyField(const CKzComposite& model, std::span<const std::uint8_t> code, Test&& test) {
    bool hit = false;
    VisitQueryFields(code, [&](std::int32_t id) {
        if (const FieldEntry* e = entryOf(model, id); e && !hit) hit = test(*e);
    });
    return hit;
}

// A field computed from totals has no level of its own, so sourceIndex is followed until a total
// is reached. With lowest level 2, a field leading to a level 1 total gives true, one leading to a
// level 2 total false. The guard ends a circular chain after fields.size() + 1 steps, and the
// result is then false.
bool otherLevel(const CKzComposite& model, const FieldEntry& e, int level) {
    if (!isTotalOrDerived(e) || !(e.kindFlags & kKfPreTotal)) return false;
    const FieldEntry* t = &e;
    for (std::size_t guard = 0; t && !t->isTotal() && guard <= model.fields.size(); ++guard)
        t = model.GetFieldEntry(t->sourceIndex);
    return t && t->isTotal() && t->totalLevel != level;
}

}  // namespace

bool QueryUsesRunningTotals(const CKzComposite& model, std::span<const std::uint8_t> code) {
    return anyField(model, code, [](const FieldEntry& e) { return (e.kindFlags & kKfPreTotal) != 0; });
}

bool QueryUsesNonRunningTotals(const CKzComposite& model, std::span<const std::uint8_t> code) {
    return anyField(model, code,
                    [](const FieldEntry& e) { return isTotalOrDerived(e) && !(e.kindFlags & kKfPreTotal); });
}

bool FieldIsOtherLevelTotal(const CKzComposite& model, std::int32_t fieldIndex) {
    const int level = model.GetLowestPreprocessedTotalLevel();
    const FieldEntry* e = entryOf(model, fieldIndex);
    return level != -1 && e && otherLevel(model, *e, level);
}

bool QueryUsesOtherLevelTotals(const CKzComposite& model, std::span<const std::uint8_t> code) {
    const int level = model.GetLowestPreprocessedTotalLevel();
    if (level == -1) return false;
    return anyField(model, code, [&](const FieldEntry& e) { return otherLevel(model, e, level); });
}

bool CheckRunningTotalQuery(CKzComposite& model, const FieldEntry& field, std::span<const std::uint8_t> code) {
    if (code.empty()) return false;
    model.ClearFieldMarks();
    const std::int32_t index = model.GetFieldIndex(&field);
    if (FieldEntry* e = model.GetFieldEntry(index)) e->fieldFlags |= kFfWorkMark;
    model.MarkDependentFields();
    bool hit = false;
    // The field itself counts as well as its dependants, hence the test for both marks.
    for (std::size_t i = 0; i < model.fields.size() && !hit; ++i)
        if (model.fields[i]->fieldFlags & (kFfWorkMark | kFfMarked))
            hit = CodeRefersToField(code, static_cast<std::int32_t>(i));
    model.ClearFieldMarks();
    return hit;
}

void MarkQueryFields(CKzComposite& model, std::span<const std::uint8_t> code) {
    VisitQueryFields(code, [&](std::int32_t id) {
        if (id >= 0 && static_cast<std::uint32_t>(id) < kFirstSpecialFieldId)
            if (FieldEntry* e = model.GetFieldEntry(id)) e->fieldFlags |= kFfUsed;
    });
}

}  // namespace kz
