#include "expr/run/work_area.h"

#include <new>

#include "expr/compile/expr_text.h"
#include "expr/compile/used_fields.h"
#include "model/composite.h"

namespace kz::expr {

ExprState& exprState(CKzComposite& model) {
    if (!model.exprState) {
        auto state = std::make_shared<ExprState>();
        model.exprState = state;
        allocExprBuffers(model);
        installExpressionHooks(model);
    }
    return *static_cast<ExprState*>(model.exprState.get());
}

int allocExprBuffers(CKzComposite& model) {
    ExprState& s = exprState(model);
    if (s.workBlock && s.cdllBlock) return 0;
    loadExpressionWords();
    s.workBlock.reset(new (std::nothrow) std::uint8_t[kWorkBlockSize]());
    s.cdllBlock.reset(new (std::nothrow) std::uint8_t[kCdllBlockSize]());
    if (!s.workBlock || !s.cdllBlock) {
        s.workBlock.reset();
        s.cdllBlock.reset();
        return 1;
    }
    return 0;
}

void freeExprBuffers(CKzComposite& model) {
    if (!model.exprState) return;
    ExprState& s = *static_cast<ExprState*>(model.exprState.get());
    s.workBlock.reset();
    s.cdllBlock.reset();
}

void getExprWorkBuffer(CKzComposite& model, std::uint8_t*& start, std::size_t& size) {
    ExprState& s = exprState(model);
    start = s.workBlock.get();
    size = start ? kWorkBlockSize : 0;
}

}  // namespace kz::expr
