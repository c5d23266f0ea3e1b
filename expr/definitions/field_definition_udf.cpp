// Defining, redefining and deleting user functions: the prepare and apply
// steps of the definition transaction for them, the writes to the user
// library, and the recompiling of a stored function.
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_definition_internal.h"

#include <algorithm>

#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/expr_text_rename.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/function_library.h"
#include "platform/dialogs/message_sink.h"
#include "expr/compile/sizing.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf_compile.h"
#include "model/composite.h"

namespace kz::expr {

using namespace definition_detail;

namespace {

// Writes a function to the user library (under its previous name, which a
// rename replaces); 0 when there is no library or it was written.
int storeUdf(CKzComposite& model, const UdfEntry& f, std::string_view previousName) {
    // Both the library and its manager must be set, otherwise the change stays in memory. A failed
    // write is shown as a warning, and applyUdfDefinition carries on regardless of the returned
    // code, so the definition in memory still takes effect.
    UdfStore& store = definitionState(model).store;
    if (!store.library || !store.manager) return 0;
    const LibraryTime now = store.now ? store.now() : LibraryTime{};
    int rc = store.manager->save(*store.library, f, previousName, now);
    if (rc) showMessage(kMsgWarning, udfLibraryErrorText(rc, store.library->errorText(), f.name));
    return rc;
}

// Deletes a function's library entry: true when it may go from the list.
bool unstoreUdf(CKzComposite& model, const UdfEntry& f) {
    UdfStore& store = definitionState(model).store;
    if (!store.library || !store.manager) return true;
    int rc = store.manager->remove(*store.library, f);
    if (rc) showMessage(kMsgWarning, udfLibraryErrorText(rc, store.library->errorText(), f.name));
    // A missing library counts as success, so that functions kept only in memory can be deleted
    // too.
    return rc == 0;
}

// These bits of typeWord are temporary marks. They lie outside kUdfChangeMask, so a mark left on a
// function never looks like a change of its type.
constexpr std::uint32_t kUdfMarks = 0x30;
constexpr std::uint32_t kUdfChangeMask = 0x32F45 | 0x1000;

// Bit 0x20 is left out of the comparison: 0x4E and 0x6E count as the same type. A different number
// of arguments is a difference by itself.
bool argumentTypesDiffer(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20)) return true;
    return false;
}

// Test-compiles another function's stored declaration and body without
// keeping the result.
int testCompileUdf(CKzComposite& model, UdfEntry& f) {
    // Compiling writes into the entry, so the whole entry is copied and put back whether or not it
    // succeeds. The caller sets its mark after this returns, otherwise the restore would wipe it.
    UdfEntry keep = f;
    int position = 0;
    std::string body = f.body;
    trimRight(body);
    int rc = compileUdf(model, f, f.declaration, body, position);
    f = keep;
    return rc;
}

}  // namespace

namespace definition_detail {

void clearUdfMarks(UdfList& udfs) {
    for (std::size_t i = 0; i < udfs.size(); ++i) udfs.at(i).typeWord &= ~kUdfMarks;
}

// The range test relies on the declaration errors being numbered without a gap between these two
// codes. The result decides whether the request points at the name or at the expression.
bool isDeclarationError(int code) {
    return (code >= kErrNameInUse && code <= kErrNameNotUnique) || code == kErrNoMemory;
}

// On success the new definition already stands in the list and udfPending holds what is needed to
// finish or take back the change. On failure the list is as before. A redefinition adds to
// affected without resetting it, so it must come in as 0.
int prepareUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req, int& affected) {
    DefinitionState& ds = definitionState(model);
    UdfList& udfs = modelUdfs(model);
    UdfPending p;
    clearUdfMarks(udfs);

    if (req.status & kDefStatusDelete) {
        req.status = kDefConcernsExpression;
        if (!req.function) return kErrInvalidUdf;
        p.mode = 2;
        p.function = req.function;
        // Nothing is deleted here. The marks set on functions and fields are the list of what
        // goes, and applyUdfDefinition reads them later, so they must survive until then.
        bool any = markUdfDependents(model, udfs, req.function->id);
        markDependentFields(model);
        for (auto& up : model.fields) {
            if (!(up->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
            // A link field that depends on the function would be purged with it, taking away the
            // field a related table is linked through. The deletion is refused, and the marks are
            // cleared before leaving.
            if (isLinkField(model, model.GetFieldIndex(up.get()))) {
                req.nameInError = up->name;
                clearUdfMarks(udfs);
                clearWorkMarks(model);
                return kErrUdfInLinkField;
            }
        }
        // For a deletion affected only says whether there are dependents, not how many.
        affected = any ? 1 : 0;
        p.active = true;
        ds.udfPending = std::move(p);
        return 0;
    }

    req.status = kDefConcernsExpression;
    trimRight(req.expression);
    trimRight(req.name);
    req.errorPosition = int(req.name.size());
    if (!req.function) {
        p.mode = 0;
        // A new function joins the list before it is compiled, so a failure has to take it out
        // again.
        p.function = &udfs.add();
    } else {
        p.mode = 1;
        p.function = req.function;
        p.saved = *req.function;
        // Only the answer whether there are callers is wanted, so the marks are dropped at once.
        // Marks left here would mix with those set below for callers that no longer compile.
        p.hasCallers = markUdfUsers(model, udfs, req.function->id);
        clearUdfMarks(udfs);
        clearWorkMarks(model);
    }
    UdfEntry& f = *p.function;
    // Every error return from here on must go through undo, or a half-compiled function would stay
    // in the list.
    auto undo = [&](int code) {
        if (p.mode == 0)
            udfs.remove(p.function);
        else
            *p.function = p.saved;
        clearUdfMarks(udfs);
        clearWorkMarks(model);
        return code;
    };
    int position = 0;
    int rc = compileUdf(model, f, req.name, req.expression, position);
    if (rc) {
        req.errorPosition = position;
        if (isDeclarationError(rc)) req.status = kDefConcernsName;
        return undo(rc);
    }
    const CompileState& cs = compileState(model);
    // The room is the trimmed body, one more place and the extra room the compile asked for, with
    // a negative value taken as 0. A body of 40 characters with textRoom 10 needs 51 and is padded
    // with blanks to 50.
    std::size_t need = req.expression.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit)) return undo(kErrTextOverflow);
    f.body =
        storedExpressionText(req.expression, static_cast<unsigned char>(model.compare.spaceDotChar), cs.sqlEdition);
    f.body.resize(need - 1, ' ');

    if (p.mode == 1) {
        // The exclusive or leaves the bits that differ between the new and the old type word, and
        // the mask keeps those that matter to callers.
        bool typeChanged = ((f.typeWord ^ p.saved.typeWord) & kUdfChangeMask) != 0;
        bool argsChanged = p.hasCallers && argumentTypesDiffer(f.argumentTypes, p.saved.argumentTypes);
        p.changed = typeChanged || argsChanged;
        if (p.hasCallers && p.changed) {
            for (std::size_t i = 0; i < udfs.size(); ++i) {
                UdfEntry& other = udfs.at(i);
                // The entry already holds the new definition, so each trial compile sees the new
                // types. A function that fails gets mark 0x20, by which apply finds it and clears
                // its code.
                if (&other != &f && other.hasCode() && testCompileUdf(model, other) != 0) {
                    other.typeWord |= 0x20;
                    ++affected;
                }
            }
            for (auto& up : model.fields) {
                FieldEntry* e = up.get();
                if (e->isDuplicate() || !(e->isTotal() || (e->fieldFlags & kFfCalculation))) continue;
                const auto* code = entryCode(*e);
                if (!code || code->empty() || !codeCallsUdf(code->data(), code->size(), f.id)) continue;
                // With store false the field is only tried. Its code is replaced or cleared in
                // apply, once the change is certain.
                if (recompileField(model, *e, false) != 0) {
                    e->fieldFlags |= kFfMarked;
                    ++affected;
                }
            }
        }
    }
    p.active = true;
    ds.udfPending = std::move(p);
    return 0;
}

void applyUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req) {
    DefinitionState& ds = definitionState(model);
    UdfPending p = std::move(ds.udfPending);
    // The pending change is taken out and reset first, so a second call finds nothing active and
    // returns.
    ds.udfPending = UdfPending{};
    UdfList& udfs = modelUdfs(model);
    if (!p.active || !p.function) return;
    if (p.mode == 2) {
        // The definitions that depend on the function go with it.
        purgeAndClearMarks(model);
        // The marked functions are collected before any is removed, because removing one inside
        // this loop would change the indexes it walks.
        std::vector<const UdfEntry*> gone;
        for (std::size_t i = 0; i < udfs.size(); ++i)
            if (udfs.at(i).typeWord & 0x20) gone.push_back(&udfs.at(i));
        // A function whose library entry cannot be deleted stays.
        for (const UdfEntry* g : gone)
            if (unstoreUdf(model, *g)) udfs.remove(g);
        clearUdfMarks(udfs);
        req.function = nullptr;
        return;
    }
    UdfEntry& f = *p.function;
    if (p.mode == 1 && p.hasCallers && p.changed) {
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate()) continue;
            const auto* code = entryCode(*e);
            if (!code || code->empty() || !codeCallsUdf(code->data(), code->size(), f.id)) continue;
            // A caller that still compiles gets new code. One that does not keeps its text but
            // loses its code, so no code built for the old types can run.
            if (recompileField(model, *e, true) != 0) {
                if (e->isTotal())
                    e->totalCondCode.clear();
                else
                    e->code.clear();
            }
        }
        for (std::size_t i = 0; i < udfs.size(); ++i)
            if (udfs.at(i).typeWord & 0x20) udfs.at(i).code.clear();
    }
    // The previous name lets the library replace the old entry after a rename. A new function has
    // none and passes an empty name.
    storeUdf(model, f, p.mode == 1 ? std::string_view(p.saved.name) : std::string_view());
    // Calls of a function with a character result are measured again,
    // and so are the character calculations built on them.
    if (p.mode == 1 && p.hasCallers && (f.typeWord & kUdfTypeMask) == 0 && f.hasCode()) {
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate() || !(e->fieldFlags & kFfCalculation) || e->valueType() != 0 || e->code.empty() ||
                !codeCallsUdf(e->code.data(), e->code.size(), f.id))
                continue;
            // The calling field's own width must be settled first: remeasureCharacterUsers
            // measures the calculations built on it and leaves out the field it is given.
            validateExpressionWidth(model, e->code.data(), e->code.size(), *e);
            remeasureCharacterUsers(model, *e);
        }
    }
    if (p.mode == 1 && p.hasCallers && !sameName(p.saved.name, f.name)) {
        // The callers' texts name the function by its old name.
        std::string newName = f.name;
        // The function carries its old name while the callers' texts are rewritten, so that it
        // matches what those texts still say. The calls themselves are found by id, which a rename
        // does not change.
        f.name = p.saved.name;
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate()) continue;
            if ((e->fieldFlags & kFfCalculation) && codeCallsUdf(e->code.data(), e->code.size(), f.id))
                rewriteNamesInText(model, e->exprText, RenameUdf, p.saved.name, newName, -1, f.id);
            if (e->isTotal() && codeCallsUdf(e->totalCondCode.data(), e->totalCondCode.size(), f.id))
                rewriteNamesInText(model, e->totalCondText, RenameUdf, p.saved.name, newName, -1, f.id);
        }
        // Other functions whose bodies call it.
        std::vector<const UdfEntry*> rewritten;
        for (std::size_t i = 0; i < udfs.size(); ++i) {
            UdfEntry& other = udfs.at(i);
            if (&other != &f && other.hasCode() && codeCallsUdf(other.code.data(), other.code.size(), f.id) &&
                rewriteNamesInText(model, other.body, RenameUdf, p.saved.name, newName, -1, f.id))
                rewritten.push_back(&other);
        }
        f.name = newName;
        // The rewritten functions are written only after the new name is in place. Their own names
        // did not change, so each is saved under its present name.
        for (const UdfEntry* other : rewritten) storeUdf(model, *other, other->name);
    }
    // The marks left by prepare have been needed up to this point and must not reach the next
    // definition.
    clearUdfMarks(udfs);
    clearWorkMarks(model);
    req.function = &f;
}

}  // namespace definition_detail

int recompileUdf(CKzComposite& model, UdfEntry& f, bool store) {
    // Compiled in its own place in the list (so that its name is its own),
    // and put back unless the new result is kept.
    const UdfEntry saved = f;
    std::string body = f.body;
    trimRight(body);
    int position = 0;
    int rc = compileUdf(model, f, saved.declaration, body, position);
    // A changed result type counts as an error even though the function compiles, because its
    // callers were compiled for the old type.
    if (rc == 0 && (f.typeWord & kUdfTypeMask) != (saved.typeWord & kUdfTypeMask)) rc = kErrInvalidOperation;
    if (rc == 0 && store) {
        const CompileState& cs = compileState(model);
        std::size_t need = body.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
        if (need > std::size_t(kExprTextLimit))
            rc = kErrTextOverflow;
        else {
            f.body = body;
            f.body.resize(need - 1, ' ');
            return 0;
        }
    }
    // Reached on every error, and also after a successful check with store false, where 0 is
    // returned and the entry is still put back.
    f = saved;
    return rc;
}

}  // namespace kz::expr
