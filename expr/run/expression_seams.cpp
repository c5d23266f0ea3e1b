// The language's side of the record model's ExpressionServices: running an
// entry's code, the analysis the evaluation order reads, the fields and
// tables a code names, the used-field propagation and compiling a filter.
#include "expr/compile/code_analysis.h"
#include "expr/compile/compile.h"
#include "expr/compile/sizing.h"
#include "expr/compile/used_fields.h"
#include "expr/definitions/expr_text_rename.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter_model.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

// For code known only by its address. The results go through locals, so a caller may pass nullptr
// for state and borrowed. The expr:: in the call is needed: without it the name would find this
// class's own members.
int ExprState::evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width,
                            std::uint32_t* state, int* borrowed) {
    std::uint32_t flags = 0;
    int previousMemo = 0;
    const int rc = expr::evaluateCode(model, code, dest, width, &flags, &previousMemo);
    // Only the three value flag bits are handed on: pending flags of 0x11 reach the caller as
    // 0x01.
    if (state) *state = flags & 0x07;
    if (borrowed) *borrowed = previousMemo;
    return rc;
}

// Passes the vector itself on, so the code's length is not lost as it is in the pointer form; the
// results are treated alike.
int ExprState::evaluateCode(CKzComposite& model, const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width,
                            std::uint32_t* state, int* borrowed) {
    std::uint32_t flags = 0;
    int previousMemo = 0;
    const int rc = expr::evaluateCode(model, code, dest, width, &flags, &previousMemo);
    if (state) *state = flags & 0x07;
    if (borrowed) *borrowed = previousMemo;
    return rc;
}

// Empty code gives the default facts without any analysis. Otherwise the analysis's type flags are
// split in two: the dependency bits become the attributes, the type bits the result type.
CodeFacts ExprState::analyzeCode(CKzComposite& model, const std::vector<std::uint8_t>& code, FieldEntry* entry) {
    CodeFacts facts;
    if (code.empty()) return facts;
    CodeAnalysis analysis;
    expr::analyzeCode(model, code.data(), analysis, entry);
    facts.tableClass = analysis.homeTable;
    facts.sourceIndex = analysis.totalField;
    // The evaluation order reads these: dependence on previous values, totals, the record number
    // or the page. Other flag bits are dropped here, so a new kind of dependency must be added to
    // this mask.
    facts.attributes = analysis.typeFlags & (kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend);
    facts.resultType = analysis.typeFlags & kFfTypeMask;
    return facts;
}

// The ids are listed in code order, one for each instruction that names them, so a field used
// twice appears twice. References to a field's previous value are kept in a list of their own.
CodeReferences ExprState::codeReferences(const std::vector<std::uint8_t>& code) {
    CodeReferences refs;
    walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
        switch (*ip) {
        case OpPushField: refs.fields.push_back(readI32(ip + 1)); break;
        case OpPushPreviousField: refs.previousFields.push_back(readI32(ip + 1)); break;
        case OpPushTable: refs.tables.push_back(readI32(ip + 1)); break;
        default: break;
        }
        return true;
    });
    return refs;
}

void ExprState::propagateUsedFields(CKzComposite& model) {
    // Each round may make more entries used; the list bounds the rounds.
    bool changed = true;
    // Stops after the first round that changes nothing. With 10 fields there are at most 11
    // rounds, so the loop ends even if a round keeps reporting changes.
    for (std::size_t round = 0; changed && round <= model.fields.size(); ++round)
        expr::propagateUsedFields(model, changed);
}

// Both results are cleared first, so a failed compile leaves empty code and no type flags instead
// of those of an earlier filter.
int ExprState::compileFilter(CKzComposite& model, const std::string& text, std::vector<std::uint8_t>& code,
                             std::uint32_t& typeFlags) {
    code.clear();
    typeFlags = 0;
    CompileOutput out;
    const int rc = compileFilterExpression(model, text, out);
    if (rc != 0) return rc;
    // The compiler leaves the bytes in the model's code area and reports their length in out; the
    // caller gets a copy of its own.
    const std::uint8_t* area = codeArea(model);
    code.assign(area, area + out.codeLength);
    typeFlags = out.typeFlags;
    return 0;
}

FieldEntry* ExprState::findFieldUser(CKzComposite& model, int fieldIndex) {
    return expr::findFieldUser(model, fieldIndex);
}

// The first entry, in list order, whose calculation or total condition names the table, or
// nullptr. The entry stays owned by the model's list.
FieldEntry* ExprState::findTableUser(CKzComposite& model, int tableSlot) {
    auto refersToTable = [&](const std::vector<std::uint8_t>& code) {
        bool found = false;
        walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
            if (*ip == OpPushTable) {
                // The table is named directly, by its number.
                found = readI32(ip + 1) == tableSlot;
            } else if (*ip == OpPushField || *ip == OpPushPreviousField) {
                const FieldEntry* f = model.GetFieldEntry(readI32(ip + 1));
                // The table is named through one of its fields, by current or previous value.
                // User-defined fields are left out whatever their tableSlot holds.
                found = f && !f->isUserDefined() && f->tableSlot == tableSlot;
            }
            // The walk must end at the first hit: found is assigned anew at each reference, so a
            // later field of another table would set it back to false.
            return !found;
        });
        return found;
    };
    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        // Duplicates and entries carrying either mark are passed over, so they never count as
        // users of the table.
        if (e->isDuplicate() || (e->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
        if ((e->fieldFlags & kFfCalculation) && !e->code.empty() && refersToTable(e->code)) return e;
        if (e->isTotal() && !e->totalCondCode.empty() && refersToTable(e->totalCondCode)) return e;
    }
    return nullptr;
}

// On failure the old code is dropped, so it cannot go on running against a text that no longer
// compiles; other methods here take empty code as nothing to look at.
int ExprState::recompileCalculation(CKzComposite& model, FieldEntry& entry) {
    const int rc = recompileField(model, entry, true);
    if (rc != 0) entry.code.clear();
    return rc;
}

void ExprState::renameTableAlias(CKzComposite& model, int table, const std::string& oldAlias,
                                 const std::string& newAlias) {
    expr::renameInExpressions(model, RenameAlias, -1, table, oldAlias, newAlias);
}

// A field whose name another table now shares: its unqualified references
// take its table's alias (the new name is that qualified form).
void ExprState::renameInExpressions(CKzComposite& model, int fieldIndex, const std::string& /*newName*/) {
    // An index that gives no entry leaves the expressions untouched.
    const FieldEntry* e = model.GetFieldEntry(fieldIndex);
    if (!e) return;
    // A copy, so that the name searched for does not hang on the entry while expressions are being
    // rewritten.
    const std::string name = e->name;
    expr::renameInExpressions(model, RenameField, fieldIndex, -1, name, std::string_view());
}

// An entry without code, such as one whose recompilation failed, has nothing to measure and is
// left as it is.
void ExprState::validateExpressionWidth(CKzComposite& model, FieldEntry& entry) {
    if (entry.code.empty()) return;
    expr::validateExpressionWidth(model, entry.code.data(), entry.code.size(), entry);
}

std::string ExprState::storedScopeText(CKzComposite& model, int which) { return expr::getScopeText(model, which); }

void ExprState::setStoredScopeText(CKzComposite& model, int which, const std::string& text) {
    expr::setScopeText(model, text, which);
}

}  // namespace kz::expr
