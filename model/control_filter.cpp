// The filter of a viewer control file: compiled once into a logical entry
// of the field list that the run tests for each record.
#include "model/composite.h"
#include "model/expression_services.h"
#include "model/field_entry.h"

namespace kz {

namespace {

// The entry a filter's reference stands for when it comes from totals: the
// total itself, through the entries derived from it.
const FieldEntry* totalBehind(const CKzComposite& model, const FieldEntry* e) {
    for (std::size_t guard = 0; e && !e->isTotal() && guard <= model.fields.size(); ++guard)
        e = model.GetFieldEntry(e->sourceIndex);
    return e && e->isTotal() ? e : nullptr;
}

}  // namespace

EngineError CKzComposite::CompileControlFileFilter(const std::string& text) {
    if (text.empty()) return EngineError::Ok;
    std::vector<std::uint8_t> code;
    std::uint32_t type = 0;
    if (expressions().compileFilter(*this, text, code, type) != 0) return EngineError::QueryCompile;
    if ((type & kFfTypeMask) != kFfLogical) return EngineError::InvalidFilter;
    // Totals are known only once a pre-pass made them: a filter may read
    // the pre-processed totals of the lowest level, and no other.
    bool totals = false;
    const int lowest = GetLowestPreprocessedTotalLevel();
    for (const int index : expressions().codeReferences(code).fields) {
        const FieldEntry* e = GetFieldEntry(index);
        if (!e || !(e->isTotal() || (e->fieldFlags & kFfTotalDerived))) continue;
        totals = true;
        const FieldEntry* total = totalBehind(*this, e);
        if (!total || !(total->kindFlags & kKfPreTotal) || total->totalLevel != lowest)
            return EngineError::InvalidFilter;
    }
    FieldEntry* entry = AddFieldEntry();
    if (!entry) return EngineError::NoMemory;
    entry->exprText = text;
    entry->code = std::move(code);
    entry->fieldFlags = type | kFfUserDefined | kFfCalculation | kFfUsed;
    entry->tableSlot = kClassReport;
    controlFilterField = GetFieldIndex(entry);
    controlFilterUsesTotals = totals;
    BuildEvaluationOrder();
    BuildRelationTree();
    return EngineError::Ok;
}

}  // namespace kz
