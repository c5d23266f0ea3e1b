// Checks the definition transaction makes of fields: whether a name may be
// used, whether a stored text still compiles to the same type, whether the
// calculations form a circle, whether the links are valid; and the
// re-measuring of character calculations after a change.
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_definition_internal.h"

#include <algorithm>

#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/compile/expr_text.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/compile/sizing.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

using namespace definition_detail;

int checkFieldName(CKzComposite& model, std::string_view name, const FieldEntry* renamed) {
    if (renamed && sameName(renamed->name, name)) return 0;
    if (name.empty() || !codepage::isAlpha(static_cast<unsigned char>(name[0]))) return kErrInvalidFieldName;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(codepage::isAlpha(u) || (u >= '0' && u <= '9') || u == '_')) return kErrInvalidFieldName;
    }
    for (const std::string& word : expressionWords().plainWords)
        if (sameName(word, name)) return kErrInvalidFieldName;
    for (auto& up : model.fields) {
        const FieldEntry* e = up.get();
        if (e == renamed || e->isDuplicate()) continue;
        if (sameName(e->name, name)) return kErrFieldNameUsed;
    }
    return 0;
}

int recompileField(CKzComposite& model, FieldEntry& e, bool store) {
    const bool total = e.isTotal();
    std::string text = total ? e.totalCondText : e.exprText;
    trimRight(text);
    if (total && text.empty()) return 0;
    CompileOutput out;
    CompileState& kindState = compileState(model);
    kindState.sqlKind = (e.fieldFlags & kFfCalculation) && !total ? 1 : 4;
    int err = compileExpression(model, text, out, &e);
    kindState.sqlKind = 4;
    if (err) return err;
    if (!total && (out.typeFlags & kFfTypeMask) != e.valueType()) return kErrInvalidOperation;
    if (!store) return 0;
    const CompileState& cs = compileState(model);
    std::size_t need = text.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit)) return kErrTextOverflow;
    std::string padded = text;
    padded.resize(need - 1, ' ');
    const std::uint8_t* code = codeArea(model);
    if (total) {
        e.totalCondText = padded;
        e.totalCondCode.assign(code, code + out.codeLength);
    } else {
        e.exprText = padded;
        e.code.assign(code, code + out.codeLength);
        e.fieldFlags = (e.fieldFlags & ~(kFfTypeMask | kDependencyBits)) |
                       (out.typeFlags & (kFfTypeMask | kDependencyBits)) | kFfUserDefined | kFfCalculation;
        if (out.homeTable >= 0 && out.homeTable != e.tableSlot) {
            definitionState(model).tableChanges.push_back({&e, e.tableSlot});
            e.tableSlot = std::uint8_t(out.homeTable);
        }
    }
    return 0;
}

FieldEntry* findCircularDefinition(CKzComposite& model, const FieldEntry* preferAfter) {
    const int n = int(model.fieldCount());
    // Dependencies: the fields a calculation reads (not its previous values,
    // not itself) and, for a total, the field it totals.
    auto deps = [&](int i) {
        std::vector<int> out;
        const FieldEntry* e = model.fields[std::size_t(i)].get();
        if (e->isDuplicate()) return out;
        if (e->isTotal() && e->sourceIndex >= 0 && e->sourceIndex != i) out.push_back(e->sourceIndex);
        // A related table's record is found through its link field: the
        // table's fields wait for that field's value.
        if (!e->isUserDefined() && !(e->fieldFlags & kFfCalculation) && e->tableSlot > 0 && e->tableSlot < kMaxTables)
            if (const TableSlot* slot = model.Slot(e->tableSlot);
                slot && slot->linkField >= 0 && slot->linkField < n && slot->linkField != i)
                out.push_back(slot->linkField);
        if (const auto* code = entryCode(*e); code && !code->empty()) {
            std::size_t k = 0;
            while (k < code->size()) {
                const std::uint8_t* ip = code->data() + k;
                if (*ip == OpPushText && k + 5 > code->size()) break;
                std::size_t len = instructionLength(ip);
                if (len == 0 || k + len > code->size() || *ip == OpEnd) break;
                if (*ip == OpPushField) {
                    int ref = readI32(ip + 1);
                    if (ref != i && ref >= 0 && ref < n) out.push_back(ref);
                }
                k += len;
            }
        }
        return out;
    };
    std::vector<int> color(std::size_t(n), 0), parent(std::size_t(n), -1);
    for (int start = 0; start < n; ++start) {
        if (color[std::size_t(start)]) continue;
        // Iterative depth-first walk.
        std::vector<std::pair<int, std::vector<int>>> stack;
        stack.push_back({start, deps(start)});
        color[std::size_t(start)] = 1;
        while (!stack.empty()) {
            auto& [node, rest] = stack.back();
            if (rest.empty()) {
                color[std::size_t(node)] = 2;
                stack.pop_back();
                continue;
            }
            int next = rest.back();
            rest.pop_back();
            if (color[std::size_t(next)] == 1) {
                // A circle: the members from next up to node.
                std::vector<int> circle;
                bool in = false;
                for (auto& frame : stack) {
                    if (frame.first == next) in = true;
                    if (in) circle.push_back(frame.first);
                }
                int pick = circle.front();
                if (preferAfter) {
                    // The next calculation or total of the circle after the
                    // one being defined (a table's field is no name to edit).
                    for (std::size_t c = 0; c < circle.size(); ++c)
                        if (model.fields[std::size_t(circle[c])].get() == preferAfter) {
                            for (std::size_t d = 1; d <= circle.size(); ++d) {
                                pick = circle[(c + d) % circle.size()];
                                if (model.fields[std::size_t(pick)]->isUserDefined()) break;
                            }
                            break;
                        }
                }
                return model.fields[std::size_t(pick)].get();
            }
            if (color[std::size_t(next)] == 0) {
                color[std::size_t(next)] = 1;
                stack.push_back({next, deps(next)});
            }
        }
    }
    return nullptr;
}

namespace definition_detail {

// The character length of a calculation follows the lengths of the
// character values it joins: after a character result changed, the
// character calculations that depend on it are measured again, in as many
// rounds as the longest chain needs (each keeps its own format).
void remeasureCharacterUsers(CKzComposite& model, FieldEntry& changed) {
    clearWorkMarks(model);
    changed.fieldFlags |= kFfWorkMark;
    markDependentFields(model);
    std::vector<FieldEntry*> users;
    for (auto& up : model.fields) {
        FieldEntry* f = up.get();
        if (f != &changed && !f->isDuplicate() && (f->fieldFlags & kFfMarked) && (f->fieldFlags & kFfCalculation) &&
            f->valueType() == 0 && !f->code.empty())
            users.push_back(f);
    }
    clearWorkMarks(model);
    for (std::size_t round = 0; round < users.size(); ++round) {
        bool moved = false;
        for (FieldEntry* f : users) {
            const int before = f->resultSizeLow + 256 * f->resultSizeHigh;
            validateExpressionWidth(model, f->code.data(), f->code.size(), *f);
            moved = moved || before != f->resultSizeLow + 256 * f->resultSizeHigh;
        }
        if (!moved) break;
    }
}

}  // namespace definition_detail

bool linkFieldsAreValid(CKzComposite& model) {
    constexpr std::uint32_t kRefused = kFfMemo | kFfLogical | kFfPageDepend | kFfRecordNumberDepend;
    for (int i = 1; i < kMaxTables; ++i) {
        const TableSlot* s = model.Slot(i);
        if (!s || s->level == 0) continue;
        const FieldEntry* link = model.GetFieldEntry(s->linkField);
        if (link && (link->fieldFlags & kRefused)) return false;
    }
    return true;
}

}  // namespace kz::expr
