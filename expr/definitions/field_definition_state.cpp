// The per-model state of field definitions: the pending change, the use
// queries the sort, group, query and band-line code answer, the user
// function store, the validation slots of parameters and the key types of
// retyped links.
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_definition_internal.h"

#include <memory>

#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

using namespace definition_detail;

namespace definition_detail {

// The state is made on first use and kept in the model's expression state. The cast back relies on
// that pointer holding a DefinitionState and nothing else.
DefinitionState& definitionState(CKzComposite& model) {
    ExprState& es = exprState(model);
    if (!es.definitionState) es.definitionState = std::make_shared<DefinitionState>();
    return *static_cast<DefinitionState*>(es.definitionState.get());
}

bool isNamedKind(std::uint8_t k) { return k == DefCalculation || k == DefIndexExpression || k == DefParameter; }

bool isExpressionKind(std::uint8_t k) { return isNamedKind(k) || k == DefTotalCondition || k == DefValidation; }

void trimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

// Slot 0 is not looked at, and the first matching slot decides. When no slot matches,
// relationFlags is left unwritten.
bool isLinkField(CKzComposite& model, int index, std::uint8_t* relationFlags) {
    for (int i = 1; i < kMaxTables; ++i) {
        const TableSlot* s = model.Slot(i);
        if (s && s->linkField == index) {
            if (relationFlags) *relationFlags = s->relationFlags;
            return true;
        }
    }
    return false;
}

}  // namespace definition_detail

FieldUseQueries& fieldUseQueries(CKzComposite& model) { return definitionState(model).uses; }

UdfStore& udfStore(CKzComposite& model) { return definitionState(model).store; }

// The slots live in a std::map, so a returned pointer stays valid while other slots are added,
// until dropValidationSlot erases its own entry.
ValidationSlot* validationSlot(CKzComposite& model, const FieldEntry* entry, bool create) {
    DefinitionState& ds = definitionState(model);
    auto it = ds.validations.find(entry);
    if (it != ds.validations.end()) return &it->second;
    if (!create) return nullptr;
    return &ds.validations[entry];
}

// Slots are keyed by the entry's address. One left behind would be found again by a later entry
// allocated at the same address.
void dropValidationSlot(CKzComposite& model, const FieldEntry* entry) {
    definitionState(model).validations.erase(entry);
}

// The 0 returned for a table without an entry is the number zero, not the character '0'.
char linkKeyType(CKzComposite& model, int table) {
    const auto& types = definitionState(model).linkKeyTypes;
    auto it = types.find(table);
    return it == types.end() ? 0 : it->second;
}

}  // namespace kz::expr
