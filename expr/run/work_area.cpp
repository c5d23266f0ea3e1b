/*
 * Finds or creates the expression state installed in a record model and manages its two scratch
 * blocks. Entry points that need the state go through one lookup, which installs it when absent.
 * The overrides only forward to free functions working on the same model.
 */
#include "expr/run/work_area.h"

#include <new>
#include <typeinfo>

#include "expr/compile/expr_text.h"
#include "expr/compile/used_fields.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// The language's state when it is the model's installed services.
ExprState* installedState(const CKzComposite& model) {
    ExpressionServices* s = model.installedExpressions();
    // The exact type match makes the downcast valid; services of another type count as absent.
    return s && typeid(*s) == typeid(ExprState) ? static_cast<ExprState*>(s) : nullptr;
}

}  // namespace

ExprState& exprState(CKzComposite& model) {
    if (ExprState* s = installedState(model)) return *s;
    auto state = std::make_unique<ExprState>();
    ExprState& made = *state;
    // Installed before allocating, because allocExprBuffers calls exprState again and would
    // otherwise recurse without end.
    model.setExpressions(std::move(state));
    allocExprBuffers(model);
    return made;
}

void ExprState::renumberCodeRefs(CKzComposite& model, int deletedIndex) {
    // Called while the deleted entry is still in the list.
    expr::renumberCodeRefs(model, deletedIndex, model.GetFieldEntry(deletedIndex));
}

void ExprState::checkWideMemoFields(CKzComposite& model) { expr::checkWideMemoFields(model); }

void ExprState::freeScopeTexts(CKzComposite& model) { expr::freeScopeTexts(model); }

void ExprState::updateDateOrder(CKzComposite& model) { applyReportDateSettings(model); }

int allocExprBuffers(CKzComposite& model) {
    ExprState& s = exprState(model);
    if (s.workBlock && s.cdllBlock) return 0;
    loadExpressionWords();
    s.workBlock.reset(new (std::nothrow) std::uint8_t[kWorkBlockSize]());
    s.cdllBlock.reset(new (std::nothrow) std::uint8_t[kCdllBlockSize]());
    // Both blocks or neither: a lone survivor is dropped too, so a later call retries from
    // scratch.
    if (!s.workBlock || !s.cdllBlock) {
        s.workBlock.reset();
        s.cdllBlock.reset();
        return 1;
    }
    return 0;
}

void freeExprBuffers(CKzComposite& model) {
    // Looks up without creating, so freeing never installs a state.
    ExprState* s = installedState(model);
    if (!s) return;
    s->workBlock.reset();
    s->cdllBlock.reset();
}

void getExprWorkBuffer(CKzComposite& model, std::uint8_t*& start, std::size_t& size) {
    ExprState& s = exprState(model);
    start = s.workBlock.get();
    // After a free or failed allocation the caller gets null and size 0.
    size = start ? kWorkBlockSize : 0;
}

}  // namespace kz::expr
