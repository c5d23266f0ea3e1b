/*
 * Gives each record model one interpreter with its list of user functions, and runs compiled code
 * through it. runState builds the pair on first use and stores it in the model's expression state,
 * so later calls reach the same objects. evaluateCalculation passes a field's code to
 * evaluateCode, which copies the model's current settings into the interpreter before running it.
 */
#include "expr/interpreter_model.h"

#include <memory>

#include "expr/compile.h"
#include "expr/interpreter.h"
#include "expr/udf.h"
#include "expr/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

struct RunState {
    Interpreter interpreter;
    UdfList udfs;
};

RunState& runState(CKzComposite& model) {
    ExprState& es = exprState(model);
    if (!es.runState) {
        auto state = std::make_shared<RunState>();
        // The interpreter and the compiler are handed addresses inside the shared state, which
        // stays at one place on the heap however often the pointer to it is copied.
        state->interpreter.setFields(&model.fields);
        state->interpreter.setUdfs(&state->udfs);
        es.runState = state;
        setCompilerUdfList(model, &state->udfs);
    }
    return *static_cast<RunState*>(es.runState.get());
}

void refreshSettings(CKzComposite& model, Interpreter& in) {
    InterpreterSettings& s = in.settings();
    s.longCharacterValues = exprState(model).longCharValues;
    s.spaceDot = static_cast<unsigned char>(model.spaceDotChar);
    s.floatTolerance = model.floatTolerance;
    s.floatRelTolerance = model.floatRelTolerance;
    s.caseInsensitive = model.compareCaseCombined != 0;
    s.ansiTableText = model.dbCharsAnsi != 0;
}

}  // namespace

Interpreter& modelInterpreter(CKzComposite& model) { return runState(model).interpreter; }

UdfList& modelUdfs(CKzComposite& model) { return runState(model).udfs; }

int evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width,
                 std::uint32_t* flags, int* previousMemo) {
    Interpreter& in = modelInterpreter(model);
    refreshSettings(model, in);
    return in.evaluate(code, dest, width, flags, previousMemo);
}

int evaluateCalculation(CKzComposite& model, FieldEntry& entry) {
    entry.valueState &= std::uint8_t(~0x07);
    if (entry.code.empty() || !entry.value) return 0;
    std::uint32_t flags = 0;
    int previousMemo = 0;
    // A character result fills the value buffer at most (its NUL included).
    int width = int(model.GetFieldValueSize(entry)) - 1;
    // A buffer of 5 bytes gives a width of 4; a size of 0 or 1 gives 0 rather than a negative
    // width.
    if (width < 1) width = 0;
    int rc = evaluateCode(model, entry.code.data(), entry.value, width, &flags, &previousMemo);
    entry.valueState |= std::uint8_t(flags & 0x07);
    if (previousMemo) entry.kindFlags |= kKfBorrowsMemo;
    return rc;
}

}  // namespace kz::expr
