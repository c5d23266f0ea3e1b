/*
 * Keeps the parameter fields' prompt numbers dense and decides whether a new parameter value
 * outdates the sorted records. Both functions work directly on the model's field entries. The
 * second borrows the model's field marks, so marks set by a caller beforehand do not survive it.
 */
#include "model/parameter_order.h"

#include <utility>
#include <vector>

#include "model/composite.h"
#include "model/query_code.h"

namespace kz {

// Only promptOrder changes, and the field list keeps its order: numbers 7, 2, 4 become 2, 0, 1.
// Equal numbers still end up distinct, though not necessarily in list order.
void renumberParameterOrder(CKzComposite& model) {
    std::vector<FieldEntry*> params;
    for (const auto& f : model.fields)
        if (f && (f->fieldFlags & kFfCalculation) && (f->optionFlags & 0x10)) params.push_back(f.get());
    // An exchange sort: each position in turn takes the smallest number
    // found after it.
    for (std::size_t i = 0; i + 1 < params.size(); ++i)
        for (std::size_t j = i + 1; j < params.size(); ++j)
            if (params[j]->promptOrder < params[i]->promptOrder) std::swap(params[i], params[j]);
    for (std::size_t i = 0; i < params.size(); ++i) params[i]->promptOrder = static_cast<std::int32_t>(i);
}

bool ParameterChangeAffectsSort(CKzComposite& model, FieldEntry& parameter) {
    model.ClearFieldMarks();
    parameter.fieldFlags |= kFfWorkMark;
    (void)model.MarkDependentFieldsAndTables(true);
    bool affects = false;
    for (std::size_t i = 0; i < model.fields.size() && !affects; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (index == model.scopeLowField || index == model.scopeHighField) {
            affects = true;
            break;
        }
        const FieldEntry& f = *model.fields[i];
        // kFfWorkMark only seeds the dependency walk; kFfMarked is its result.
        if (!(f.fieldFlags & kFfMarked)) continue;
        affects = model.IsSortField(index) || CodeRefersToField(model.query.code.bytes(), index) ||
                  (f.fieldFlags & kFfLinkField) != 0;
    }
    model.ClearFieldMarks();
    return affects;
}

}  // namespace kz
