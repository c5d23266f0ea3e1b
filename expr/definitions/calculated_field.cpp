/*
 * Compiles an expression text and turns the result into a new calculation entry of the model. The
 * compiler's look-up settings live in the model's compile state, so they are changed for the
 * length of the call and put back on every return. Compiling comes before the entry is added, so a
 * rejected text without a context leaves the field list as it was.
 */
#include "expr/definitions/calculated_field.h"

#include "expr/compile/compile.h"
#include "expr/compile/sizing.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// Puts back the compiler's name look-up as it was.
struct LookupScope {
    // The old values are saved by the initializers, which run before the constructor body
    // overwrites them.
    CompileState& cs;
    bool definitionMode;
    int start;
    LookupScope(CompileState& state, int from)
        : cs(state), definitionMode(state.definitionMode), start(state.fieldListStart) {
        cs.definitionMode = false;  // the whole field list, not a function's definition
        cs.fieldListStart = from;
    }
    ~LookupScope() {
        cs.definitionMode = definitionMode;
        cs.fieldListStart = start;
    }
};

}  // namespace

FieldEntry* CreateCalculatedField(CKzComposite& model, std::string_view name, std::string_view text,
                                  FieldEntry* context) {
    CompileState& cs = compileState(model);
    const int from = context ? model.GetFieldIndex(context) : 0;
    if (context && from < 0) return nullptr;
    LookupScope scope(cs, from);

    CompileOutput out;
    const bool compiled = compileExpression(model, text, out) == 0;
    if (!compiled && !context) return nullptr;
    // The reserve is counted in characters: a text of 10 with a reserve of 4 is stored as 14. A
    // negative reserve counts as none.
    const int room = compiled ? std::max(cs.textRoom, 0) : 0;
    std::vector<std::uint8_t> code;
    if (compiled) code.assign(codeArea(model), codeArea(model) + out.codeLength);

    FieldEntry* e = model.AddFieldEntry();
    if (!e) return nullptr;
    e->name = std::string(name);
    // Blanks after the text let a later rename rewrite it in place.
    e->exprText = std::string(text) + std::string(static_cast<std::size_t>(room), ' ');
    if (!compiled) {
        // The used flag is left out, so findUncompiledField does not report this entry for its
        // missing code.
        e->fieldFlags = kFfCalculation | kFfUserDefined;
        e->tableSlot = 0;
        return e;
    }
    e->code = std::move(code);
    computeExpressionWidth(model, e->code.data(), e->code.size(), *e);
    // Assigns the whole flag word, so flags set on the entry earlier do not survive; any extra
    // flag must be added from here on.
    e->fieldFlags = out.typeFlags | kFfCalculation | kFfUserDefined | kFfUsed;
    model.ComputeTableLevels();
    model.BuildRelationTree();
    if (!context)
        model.BuildEvaluationOrder();
    else
        e->tableSlot = static_cast<std::uint8_t>(out.homeTable);
    return e;
}

}  // namespace kz::expr
