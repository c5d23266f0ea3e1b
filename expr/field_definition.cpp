/*
 * Carries changes to calculations, index expressions, parameters, total conditions, validations
 * and user functions through two steps: prepare compiles the new text and writes it into the
 * model, then apply completes the change or cancel takes it back. Between the steps one Pending or
 * UdfPending record per model holds the old state, and the work marks on fields and functions
 * carry findings from prepare to apply. An error from prepare has already been undone and leaves
 * nothing to apply. Compiles share the model's CompileState and code area, so results are copied
 * out before the next compile. Helpers find circular definitions, follow table moves and renames
 * into other texts, and build parameter constants without the compiler.
 */
#include "expr/field_definition.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

#include "app/services/date_text.h"
#include "expr/code_format.h"
#include "expr/compile.h"
#include "expr/definition_errors.h"
#include "expr/expr_text.h"
#include "expr/expr_text_rename.h"
#include "expr/field_dictionary.h"
#include "expr/function_library.h"
#include "app/services/message_sink.h"
#include "expr/sizing.h"
#include "expr/interpreter_model.h"
#include "expr/udf.h"
#include "expr/udf_compile.h"
#include "expr/work_area.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

namespace {

// These bits are replaced together with the type bits whenever an entry takes a new compile
// result. Other bits of fieldFlags, such as marks, survive that step, so a new dependency flag has
// to be added here or a stale value would remain.
constexpr std::uint32_t kDependencyBits =
    kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend;

// Snapshot and findings of one field definition. By the time it is stored the entry already
// carries the new definition, except for a condition removal, so this record is what cancel needs
// to get back to the old state.
struct Pending {
    bool active = false;
    std::uint8_t kind = 0;
    int mode = 0;  // 0 new, 1 redefinition
    FieldEntry* entry = nullptr;
    // Set when a total condition or validation is redefined with empty text. Prepare then leaves
    // the entry as it is, and the clearing happens in apply.
    bool conditionRemoval = false;
    // The entry as it was.
    std::string oldName;
    // Holds the expression text or the total condition text depending on kind, as oldCode does for
    // the code. A validation is kept in oldValidation instead.
    std::string oldText;
    std::vector<std::uint8_t> oldCode;
    std::uint32_t oldFlags = 0;
    std::uint8_t oldTable = 0;
    std::int32_t oldSource = -1;
    std::uint32_t oldOption = 0;
    ValidationSlot oldValidation;
    bool hadValidation = false;
    // Duplicates follow the table of the entry they copy. Their previous tables are listed here so
    // that a restore can move them back one by one.
    std::vector<std::pair<FieldEntry*, std::uint8_t>> duplicateTables;
    // The change.
    std::string newText;
    std::vector<std::uint8_t> newCode;
    bool typeChanged = false, tableChanged = false, hasUsers = false, isLinked = false,
         usedByQuery = false, totaled = false, sortedOrGrouped = false, codeChanged = false;
    // Counts the user-defined entries that fail to compile against the new type. Entries that are
    // not user-defined can fail too but are not counted.
    int affected = 0;
};

// The function counterpart of Pending. A redefinition is undone by copying saved back over the
// function, a new function by removing it from the list, and a deletion changes nothing but marks
// before apply.
struct UdfPending {
    bool active = false;
    int mode = 0;  // 0 new, 1 redefinition, 2 deletion
    UdfEntry* function = nullptr;
    UdfEntry saved;
    bool hasCallers = false;
    bool changed = false;
};

// Definition data that lives as long as the model's ExprState: the two pending records, the hooks
// supplied from outside, the function library and side tables for values that the entries have no
// member for.
struct DefinitionState {
    Pending pending;
    UdfPending udfPending;
    FieldUseQueries uses;
    UdfStore store;
    // Keyed by the entry's address. A slot has to be dropped when its entry is deleted, or a later
    // entry at the same address would inherit the validation.
    std::map<const FieldEntry*, ValidationSlot> validations;
    // Calculations whose home table changed while a definition was pending
    // (entry, old table): their qualified references move to the new alias
    // when the change is applied.
    std::vector<std::pair<FieldEntry*, std::uint8_t>> tableChanges;
    // The key type of the links whose link field changed type (slot number
    // to 'N', 'D' or 'C'); the table slot has no place for it.
    std::map<int, char> linkKeyTypes;
};

// Creates the state on first use, so callers need no set-up call. ExprState keeps it without its
// type and the cast below trusts that, so nothing but a DefinitionState may be stored in that
// member.
DefinitionState& definitionState(CKzComposite& model)
{
    ExprState& es = exprState(model);
    if (!es.definitionState)
        es.definitionState = std::make_shared<DefinitionState>();
    return *static_cast<DefinitionState*>(es.definitionState.get());
}

// The kinds whose expression is the entry's own value. They can create an entry and take a name,
// while a condition or validation needs an entry that exists.
bool isNamedKind(std::uint8_t k)
{
    return k == DefCalculation || k == DefIndexExpression || k == DefParameter;
}

// A kind outside this set is handled as a user function by prepare, apply, cancel and check alike.
// A new expression kind missing here would end up in the function path.
bool isExpressionKind(std::uint8_t k)
{
    return isNamedKind(k) || k == DefTotalCondition || k == DefValidation;
}

void trimRight(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
}

// Searches the table slots from 1 upwards and stops at the first link through this field. The
// flags returned are those of that one link, even when several tables link through the field, and
// they are left untouched when there is none.
bool isLinkField(CKzComposite& model, int index, std::uint8_t* relationFlags = nullptr)
{
    for (int i = 1; i < kMaxTables; ++i) {
        const TableSlot* s = model.Slot(i);
        if (s && s->linkField == index) {
            if (relationFlags)
                *relationFlags = s->relationFlags;
            return true;
        }
    }
    return false;
}

// Tells whether a total takes this field as its source. Duplicates are passed over because they
// repeat a total that is examined itself.
bool isTotaled(CKzComposite& model, int index)
{
    for (auto& up : model.fields)
        if (up->isTotal() && !up->isDuplicate() && up->sourceIndex == index)
            return true;
    return false;
}

// The query expression itself counts as used by the query. Other entries depend on the hook, and
// without one they count as not used.
bool usedByQuery(CKzComposite& model, int index)
{
    DefinitionState& ds = definitionState(model);
    if (exprState(model).queryEntry == index)
        return true;
    return ds.uses.isUsedByQuery && ds.uses.isUsedByQuery(index);
}

bool sortedOrGrouped(CKzComposite& model, int index)
{
    DefinitionState& ds = definitionState(model);
    return ds.uses.isSortOrGroupField && ds.uses.isSortOrGroupField(index);
}

// A single constant operand (a negated number counts as one).
bool isSingleConstant(const std::vector<std::uint8_t>& code)
{
    if (code.empty())
        return false;
    std::size_t i = 0;
    switch (code[0]) {
    case OpPushNumber: case OpPushText: case OpPushDate: case OpPushDateTime: case OpPushTime:
    case OpPushTrue: case OpPushFalse: case OpPushEmptyMemo:
        break;
    default:
        return false;
    }
    // A text operand has one opcode byte and a four-byte length in front of its characters. With
    // fewer than five bytes the length could not be read by instructionLength.
    if (code[0] == OpPushText && code.size() < 5)
        return false;
    i = instructionLength(code.data());
    // A negative number is compiled as its positive value followed by a negation. For example,
    // push 5, negate, end is accepted, while push 3, push 2 and an operator is not, because the
    // second push stands where the end is expected.
    if (code[0] == OpPushNumber && i < code.size() && code[i] == OpNegate)
        ++i;
    return i < code.size() && code[i] == OpEnd;
}

// Undoes what prepare wrote. A new entry is deleted, and its validation slot goes first because
// the slot is keyed by the entry's address. For an existing entry just the members that this kind
// of definition writes are put back, so the snapshot must cover each member that prepare changes.
void restoreEntry(CKzComposite& model, Pending& p)
{
    FieldEntry* e = p.entry;
    if (!e)
        return;
    if (p.mode == 0) {
        DefinitionState& ds = definitionState(model);
        ds.validations.erase(e);
        model.DeleteFieldEntry(e, 2);
        p.entry = nullptr;
        return;
    }
    switch (p.kind) {
    case DefTotalCondition:
        e->totalCondText = p.oldText;
        e->totalCondCode = p.oldCode;
        break;
    case DefValidation: {
        DefinitionState& ds = definitionState(model);
        if (p.hadValidation)
            ds.validations[e] = p.oldValidation;
        else
            ds.validations.erase(e);
        break;
    }
    default:
        e->name = p.oldName;
        e->exprText = p.oldText;
        e->code = p.oldCode;
        e->fieldFlags = p.oldFlags;
        e->tableSlot = p.oldTable;
        e->sourceIndex = p.oldSource;
        e->optionFlags = p.oldOption;
        // The duplicates were moved along with the entry, so their tables go back with it.
        for (auto& [dup, table] : p.duplicateTables)
            dup->tableSlot = table;
        break;
    }
}

}  // namespace

FieldUseQueries& fieldUseQueries(CKzComposite& model) { return definitionState(model).uses; }

UdfStore& udfStore(CKzComposite& model) { return definitionState(model).store; }

// Returns null for an entry without a slot unless create is set. The pointer stays valid while
// other slots are added or erased, because map nodes do not move, and ends with this entry's own
// slot.
ValidationSlot* validationSlot(CKzComposite& model, const FieldEntry* entry, bool create)
{
    DefinitionState& ds = definitionState(model);
    auto it = ds.validations.find(entry);
    if (it != ds.validations.end())
        return &it->second;
    if (!create)
        return nullptr;
    return &ds.validations[entry];
}

void dropValidationSlot(CKzComposite& model, const FieldEntry* entry)
{
    definitionState(model).validations.erase(entry);
}

// Returns 0 or the error for a new name. An entry that keeps its name passes before the other
// tests. Otherwise the name must begin with a letter, go on with letters, digits or underscores,
// differ from the reserved words and be free among the entries that are not duplicates. Qty_2 has
// a valid form, while 2Qty fails at its first character.
int checkFieldName(CKzComposite& model, std::string_view name, const FieldEntry* renamed)
{
    if (renamed && sameName(renamed->name, name))
        return 0;
    if (name.empty() || !codepage::isAlpha(static_cast<unsigned char>(name[0])))
        return kErrInvalidFieldName;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(codepage::isAlpha(u) || (u >= '0' && u <= '9') || u == '_'))
            return kErrInvalidFieldName;
    }
    for (const std::string& word : expressionWords().plainWords)
        if (sameName(word, name))
            return kErrInvalidFieldName;
    for (auto& up : model.fields) {
        const FieldEntry* e = up.get();
        if (e == renamed || e->isDuplicate())
            continue;
        if (sameName(e->name, name))
            return kErrFieldNameUsed;
    }
    return 0;
}

// Compiles an entry's stored text again: the condition of a total, otherwise the expression. With
// store false it is a trial that returns after the compile and type checks without writing text,
// code or flags. A calculation whose value type would change is refused, since its users were
// compiled for the old type.
int recompileField(CKzComposite& model, FieldEntry& e, bool store)
{
    const bool total = e.isTotal();
    std::string text = total ? e.totalCondText : e.exprText;
    // Stored texts are padded with blanks. They come off before compiling, or the padding would
    // grow with each recompile.
    trimRight(text);
    // A total without a condition has nothing to compile and counts as a success.
    if (total && text.empty())
        return 0;
    CompileOutput out;
    CompileState& kindState = compileState(model);
    kindState.sqlKind = (e.fieldFlags & kFfCalculation) && !total ? 1 : 4;
    int err = compileExpression(model, text, out, &e);
    // Set back before the error is looked at, so that a failed compile does not leave the
    // calculation setting behind for the next one.
    kindState.sqlKind = 4;
    if (err)
        return err;
    if (!total && (out.typeFlags & kFfTypeMask) != e.valueType())
        return kErrInvalidOperation;
    if (!store)
        return 0;
    const CompileState& cs = compileState(model);
    // Room for the text, its terminator and the extra characters the compile asked for, where a
    // negative request counts as none. Ten characters with a textRoom of 4 need 15, so the text is
    // padded to 14 characters below.
    std::size_t need = text.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit))
        return kErrTextOverflow;
    std::string padded = text;
    padded.resize(need - 1, ' ');
    // This area holds the result of the last compile, so the bytes are copied into the entry
    // before anything else is compiled.
    const std::uint8_t* code = codeArea(model);
    if (total) {
        e.totalCondText = padded;
        e.totalCondCode.assign(code, code + out.codeLength);
    } else {
        e.exprText = padded;
        e.code.assign(code, code + out.codeLength);
        e.fieldFlags = (e.fieldFlags & ~(kFfTypeMask | kDependencyBits)) |
                       (out.typeFlags & (kFfTypeMask | kDependencyBits)) | kFfUserDefined |
                       kFfCalculation;
        // A negative home table leaves the entry where it is. A move is queued with the old table,
        // and rewriteMovedFields later uses the pair to change the alias in qualified references.
        if (out.homeTable >= 0 && out.homeTable != e.tableSlot) {
            definitionState(model).tableChanges.push_back({&e, e.tableSlot});
            e.tableSlot = std::uint8_t(out.homeTable);
        }
    }
    return 0;
}

// Walks the graph of which definition reads which, depth first, and returns a member of the first
// circle found, or null. preferAfter picks the member that follows the given entry. If field 0
// reads 1, 1 reads 2 and 2 reads 0, the circle is 0, 1, 2, and preferring after 0 gives field 1,
// so the message can name a partner and not the entry being edited.
FieldEntry* findCircularDefinition(CKzComposite& model, const FieldEntry* preferAfter)
{
    const int n = int(model.fieldCount());
    // Dependencies: the fields a calculation reads (not its previous values,
    // not itself) and, for a total, the field it totals.
    auto deps = [&](int i) {
        std::vector<int> out;
        const FieldEntry* e = model.fields[std::size_t(i)].get();
        if (e->isDuplicate())
            return out;
        if (e->isTotal() && e->sourceIndex >= 0 && e->sourceIndex != i)
            out.push_back(e->sourceIndex);
        if (const auto* code = entryCode(*e); code && !code->empty()) {
            std::size_t k = 0;
            while (k < code->size()) {
                const std::uint8_t* ip = code->data() + k;
                // instructionLength reads the length bytes of a text operand, so they must lie
                // inside the code before it is called.
                if (*ip == OpPushText && k + 5 > code->size())
                    break;
                std::size_t len = instructionLength(ip);
                // A zero length would keep the loop in place, and a length beyond the end would
                // read past the buffer. Both end the scan, and the references found so far still
                // count.
                if (len == 0 || k + len > code->size() || *ip == OpEnd)
                    break;
                if (*ip == OpPushField) {
                    int ref = readI32(ip + 1);
                    // A calculation may refer to itself without that being a circle. References
                    // outside the entry list are dropped, because the number is used as an index
                    // into color.
                    if (ref != i && ref >= 0 && ref < n)
                        out.push_back(ref);
                }
                k += len;
            }
        }
        return out;
    };
    // Colour 0 is a field not yet visited, 1 a field on the current path and 2 a field finished
    // without meeting a circle. Finished fields are not walked again, so shared dependencies cost
    // one visit.
    std::vector<int> color(std::size_t(n), 0), parent(std::size_t(n), -1);
    for (int start = 0; start < n; ++start) {
        if (color[std::size_t(start)])
            continue;
        // Iterative depth-first walk.
        std::vector<std::pair<int, std::vector<int>>> stack;
        stack.push_back({start, deps(start)});
        color[std::size_t(start)] = 1;
        while (!stack.empty()) {
            auto& [node, rest] = stack.back();
            // Nothing that can be reached from this field closes a circle, so it is finished and
            // the walk goes back to the field that reads it.
            if (rest.empty()) {
                color[std::size_t(node)] = 2;
                stack.pop_back();
                continue;
            }
            int next = rest.back();
            rest.pop_back();
            // The dependency is still on the path, so this edge leads back to it. The path itself
            // is the stack, which is why the members can be read off its frames.
            if (color[std::size_t(next)] == 1) {
                // A circle: the members from next up to node.
                std::vector<int> circle;
                bool in = false;
                for (auto& frame : stack) {
                    if (frame.first == next)
                        in = true;
                    if (in)
                        circle.push_back(frame.first);
                }
                int pick = circle.front();
                if (preferAfter) {
                    for (std::size_t c = 0; c < circle.size(); ++c)
                        if (model.fields[std::size_t(circle[c])].get() == preferAfter) {
                            // The remainder wraps from the last member to the first, so the entry
                            // gets a partner wherever it stands in the circle.
                            pick = circle[(c + 1) % circle.size()];
                            break;
                        }
                }
                return model.fields[std::size_t(pick)].get();
            }
            if (color[std::size_t(next)] == 0) {
                color[std::size_t(next)] = 1;
                // The push may move the stack's storage, after which node and rest no longer refer
                // to valid frames. They are not used again before the loop binds them to the new
                // top.
                stack.push_back({next, deps(next)});
            }
        }
    }
    return nullptr;
}

namespace {

void remeasureCharacterUsers(CKzComposite& model, FieldEntry& changed);

// Writes a function to the user library (under its previous name, which a
// rename replaces); 0 when there is no library or it was written.
int storeUdf(CKzComposite& model, const UdfEntry& f, std::string_view previousName)
{
    UdfStore& store = definitionState(model).store;
    // Both the library and its manager are needed. Without them functions live in the model alone,
    // and that counts as success.
    if (!store.library || !store.manager)
        return 0;
    // The clock is a hook as well. Without it the entry is saved with a default time.
    const LibraryTime now = store.now ? store.now() : LibraryTime{};
    int rc = store.manager->save(*store.library, f, previousName, now);
    if (rc)
        showMessage(kMsgWarning, udfLibraryErrorText(rc, store.library->errorText(), f.name));
    return rc;
}

// Deletes a function's library entry: true when it may go from the list.
bool unstoreUdf(CKzComposite& model, const UdfEntry& f)
{
    UdfStore& store = definitionState(model).store;
    // With no library there is no entry that could refuse deletion, so the function may leave the
    // list.
    if (!store.library || !store.manager)
        return true;
    int rc = store.manager->remove(*store.library, f);
    if (rc)
        showMessage(kMsgWarning, udfLibraryErrorText(rc, store.library->errorText(), f.name));
    return rc == 0;
}

// Work bits in a function's typeWord. This code sets 0x20 on functions that no longer compile, and
// apply reads that bit to find functions to remove or to strip of their code.
constexpr std::uint32_t kUdfMarks = 0x30;
// The bits whose change makes callers compile again. The low byte is 0x45, which contains neither
// 0x10 nor 0x20, so work marks do not count as a change.
constexpr std::uint32_t kUdfChangeMask = 0x32F45 | 0x1000;

void clearUdfMarks(UdfList& udfs)
{
    for (std::size_t i = 0; i < udfs.size(); ++i)
        udfs.at(i).typeWord &= ~kUdfMarks;
}

// Compares argument lists by count and then type by type, ignoring bit 0x20. Thus 0x21 and 0x01
// are equal, while 0x02 and 0x01 differ.
bool argumentTypesDiffer(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size())
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20))
            return true;
    return false;
}

// Errors that belong to the name and argument part and not to the body. The range test relies on
// these codes keeping their order, so a code placed between the two ends is treated as a
// declaration error.
bool isDeclarationError(int code) { return (code >= kErrNameInUse && code <= kErrNameNotUnique) || code == kErrNoMemory; }

// Test-compiles another function's stored declaration and body without
// keeping the result.
int testCompileUdf(CKzComposite& model, UdfEntry& f)
{
    // compileUdf writes its result into the function it is given, so the whole entry is copied
    // first and put back after success and failure alike.
    UdfEntry keep = f;
    int position = 0;
    std::string body = f.body;
    trimRight(body);
    int rc = compileUdf(model, f, f.declaration, body, position);
    f = keep;
    return rc;
}

// Prepares creating, redefining or deleting a function. The function is compiled in its place in
// the list and an error after that point goes through undo. For a deletion just the dependents are
// marked. On success the marks stay set, because apply works from them.
int prepareUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req, int& affected)
{
    DefinitionState& ds = definitionState(model);
    UdfList& udfs = modelUdfs(model);
    UdfPending p;
    clearUdfMarks(udfs);

    // The delete request arrives in the same status word that reports the outcome, so the bit is
    // tested before the word is overwritten.
    if (req.status & kDefStatusDelete) {
        req.status = kDefConcernsExpression;
        if (!req.function)
            return kErrInvalidUdf;
        p.mode = 2;
        p.function = req.function;
        // Functions that depend on this one are marked first, and from them the fields. Apply
        // removes what is marked here, so nothing may clear the marks after a successful return.
        bool any = markUdfDependents(model, udfs, req.function->id);
        markDependentFields(model);
        for (auto& up : model.fields) {
            if (!(up->fieldFlags & (kFfWorkMark | kFfMarked)))
                continue;
            // Deleting the function would take a link field with it and break the table link. The
            // deletion is refused, the field is named and the marks are cleared, since no apply
            // will follow.
            if (isLinkField(model, model.GetFieldIndex(up.get()))) {
                req.nameInError = up->name;
                clearUdfMarks(udfs);
                clearWorkMarks(model);
                return kErrUdfInLinkField;
            }
        }
        // For a deletion this is a yes or no and not a count as it is for a redefinition.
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
        // The new function joins the list before it compiles, so undo and cancel have to remove it
        // again.
        p.function = &udfs.add();
    } else {
        p.mode = 1;
        p.function = req.function;
        p.saved = *req.function;
        // The marking is used just for its answer whether there are callers. Its marks are cleared
        // at once so that they do not mix with those set after the compile.
        p.hasCallers = markUdfUsers(model, udfs, req.function->id);
        clearUdfMarks(udfs);
        clearWorkMarks(model);
    }
    UdfEntry& f = *p.function;
    // Common way out after the function has been touched: a new one leaves the list and an
    // existing one gets its saved copy back. The code is passed through so that callers can return
    // in one statement.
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
        // Tells the caller to point at the name and arguments and not at the body.
        if (isDeclarationError(rc))
            req.status = kDefConcernsName;
        return undo(rc);
    }
    const CompileState& cs = compileState(model);
    std::size_t need = req.expression.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit))
        return undo(kErrTextOverflow);
    f.body = storedExpressionText(req.expression, static_cast<unsigned char>(model.spaceDotChar),
                                  cs.sqlEdition);
    f.body.resize(need - 1, ' ');

    // A changed body alone leaves the callers valid. They are tried when the result type bits or
    // the argument types differ, because their code was compiled against the old declaration.
    if (p.mode == 1) {
        bool typeChanged = ((f.typeWord ^ p.saved.typeWord) & kUdfChangeMask) != 0;
        bool argsChanged = p.hasCallers && argumentTypesDiffer(f.argumentTypes, p.saved.argumentTypes);
        p.changed = typeChanged || argsChanged;
        if (p.hasCallers && p.changed) {
            for (std::size_t i = 0; i < udfs.size(); ++i) {
                UdfEntry& other = udfs.at(i);
                // Functions are tried whether or not their code calls this one, and a failure for
                // another reason is counted too. The mark is set after the trial, because the
                // trial puts the entry back as it was.
                if (&other != &f && other.hasCode() && testCompileUdf(model, other) != 0) {
                    other.typeWord |= 0x20;
                    ++affected;
                }
            }
            for (auto& up : model.fields) {
                FieldEntry* e = up.get();
                if (e->isDuplicate() || !(e->isTotal() || (e->fieldFlags & kFfCalculation)))
                    continue;
                const auto* code = entryCode(*e);
                // Fields are narrowed down to those whose code calls the function. The recompile
                // is a trial, so their stored code stays valid if the change is cancelled.
                if (!code || code->empty() || !codeCallsUdf(code->data(), code->size(), f.id))
                    continue;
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

// Completes a prepared function change. For a redefinition the callers are compiled again first,
// then the function is saved, widths are measured and names in texts are rewritten. The request
// gets the function back, or null after a deletion.
void applyUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req)
{
    DefinitionState& ds = definitionState(model);
    UdfPending p = std::move(ds.udfPending);
    // The pending record is emptied before the work starts, so a second apply finds nothing to do.
    ds.udfPending = UdfPending{};
    UdfList& udfs = modelUdfs(model);
    if (!p.active || !p.function)
        return;
    if (p.mode == 2) {
        // The definitions that depend on the function go with it.
        purgeAndClearMarks(model);
        // The marked functions are collected first, because removing them inside the loop would
        // change the indexes it runs over.
        std::vector<const UdfEntry*> gone;
        for (std::size_t i = 0; i < udfs.size(); ++i)
            if (udfs.at(i).typeWord & 0x20)
                gone.push_back(&udfs.at(i));
        // A function whose library entry cannot be deleted stays.
        for (const UdfEntry* g : gone)
            if (unstoreUdf(model, *g))
                udfs.remove(g);
        clearUdfMarks(udfs);
        req.function = nullptr;
        return;
    }
    UdfEntry& f = *p.function;
    if (p.mode == 1 && p.hasCallers && p.changed) {
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate())
                continue;
            const auto* code = entryCode(*e);
            if (!code || code->empty() || !codeCallsUdf(code->data(), code->size(), f.id))
                continue;
            // Now the result is kept. A caller that fails, which includes one whose own value type
            // would change, loses its code but keeps its text for editing.
            if (recompileField(model, *e, true) != 0) {
                if (e->isTotal())
                    e->totalCondCode.clear();
                else
                    e->code.clear();
            }
        }
        // These are the functions that prepare found not to compile. Their body stays, while the
        // empty code shows that they cannot run.
        for (std::size_t i = 0; i < udfs.size(); ++i)
            if (udfs.at(i).typeWord & 0x20)
                udfs.at(i).code.clear();
    }
    // The old name is passed for a redefinition so that the library can replace the entry after a
    // rename. A new function has no previous name and passes an empty one.
    storeUdf(model, f, p.mode == 1 ? std::string_view(p.saved.name) : std::string_view());
    // Calls of a function with a character result are measured again,
    // and so are the character calculations built on them.
    if (p.mode == 1 && p.hasCallers && (f.typeWord & kUdfTypeMask) == 0 && f.hasCode()) {
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate() || !(e->fieldFlags & kFfCalculation) || e->valueType() != 0 ||
                e->code.empty() || !codeCallsUdf(e->code.data(), e->code.size(), f.id))
                continue;
            validateExpressionWidth(model, e->code.data(), e->code.size(), *e);
            remeasureCharacterUsers(model, *e);
        }
    }
    if (p.mode == 1 && p.hasCallers && !sameName(p.saved.name, f.name)) {
        // The callers' texts name the function by its old name.
        std::string newName = f.name;
        // The function carries its old name while texts are rewritten and gets the new one when
        // the loops are done. Changing it earlier would leave texts that still use a name no
        // function in the list has.
        f.name = p.saved.name;
        for (auto& up : model.fields) {
            FieldEntry* e = up.get();
            if (e->isDuplicate())
                continue;
            if ((e->fieldFlags & kFfCalculation) && codeCallsUdf(e->code.data(), e->code.size(), f.id))
                rewriteNamesInText(model, e->exprText, RenameUdf, p.saved.name, newName, -1, f.id);
            if (e->isTotal() && codeCallsUdf(e->totalCondCode.data(), e->totalCondCode.size(), f.id))
                rewriteNamesInText(model, e->totalCondText, RenameUdf, p.saved.name, newName, -1, f.id);
        }
        // Other functions whose bodies call it.
        std::vector<const UdfEntry*> rewritten;
        for (std::size_t i = 0; i < udfs.size(); ++i) {
            UdfEntry& other = udfs.at(i);
            // The rewriting is part of the condition, so a function joins the list just when its
            // body was changed. Those functions are saved again below, or the library would keep
            // bodies that call the old name.
            if (&other != &f && other.hasCode() && codeCallsUdf(other.code.data(), other.code.size(), f.id) &&
                rewriteNamesInText(model, other.body, RenameUdf, p.saved.name, newName, -1, f.id))
                rewritten.push_back(&other);
        }
        f.name = newName;
        for (const UdfEntry* other : rewritten)
            storeUdf(model, *other, other->name);
    }
    clearUdfMarks(udfs);
    clearWorkMarks(model);
    req.function = &f;
}

}  // namespace

namespace {

// Whether a total-derived calculation would break a query on running
// totals: a grand-total Count or Sum is always safe, and so is a
// pre-processed total. The query code answers through its hook; without
// one, a query that reads the entry while the report has pre-processed
// totals is refused.
bool breaksRunningTotalQuery(CKzComposite& model, const FieldEntry& e, int index)
{
    if (e.kindFlags & kKfPreTotal)
        return false;
    const FieldEntry* t = &e;
    // Follows sourceIndex from a calculation to the total it derives from. The guard ends the walk
    // if the chain runs in a circle, which is possible here because prepare reports a circle after
    // this check.
    for (int guard = 0; t && !t->isTotal() && guard < 1000; ++guard)
        t = model.GetFieldEntry(t->sourceIndex);
    if (t && t->totalLevel == 255 && (t->totalKind == 0 || t->totalKind == 1))
        return false;
    DefinitionState& ds = definitionState(model);
    if (ds.uses.breaksRunningTotalQuery)
        return ds.uses.breaksRunningTotalQuery(index);
    if (!usedByQuery(model, index))
        return false;
    for (auto& up : model.fields)
        if (up->isTotal() && (up->kindFlags & kKfPreTotal))
            return true;
    return false;
}

// Moves the qualified references of every calculation whose home table
// changed to the new table's alias.
void rewriteMovedFields(CKzComposite& model)
{
    DefinitionState& ds = definitionState(model);
    const ExprState& es = exprState(model);
    // Gives the alias that qualifies fields of a table, or empty text where there is none. Moves
    // with an empty alias on either side are skipped below, since there would be nothing to search
    // for or to write.
    auto aliasOf = [&](int table) -> std::string {
        if (const TableSlot* slot = model.Slot(table))
            return slot->alias;
        if (table == kClassTextFile && es.hasTextFile)
            return es.textFileAlias;
        return {};
    };
    // Rewriting may recompile nothing, but recompiles made meanwhile add
    // entries: take the list as it stands each round.
    for (int round = 0; round < 8 && !ds.tableChanges.empty(); ++round) {
        // The list is moved out because the rewriting may add to it while it is being read. The
        // round limit keeps entries that move back and forth from holding the loop.
        auto changes = std::move(ds.tableChanges);
        ds.tableChanges.clear();
        for (auto& [f, oldTable] : changes) {
            int idx = model.GetFieldIndex(f);
            // The entry may be gone, or may have returned to its old table since the move was
            // queued. In both cases its references need no change.
            if (idx < 0 || f->tableSlot == oldTable)
                continue;
            std::string oldAlias = aliasOf(oldTable), newAlias = aliasOf(f->tableSlot);
            if (oldAlias.empty() || newAlias.empty())
                continue;
            renameInExpressions(model, RenameFieldMove, idx, oldTable, oldAlias, newAlias);
        }
    }
    ds.tableChanges.clear();
}

}  // namespace

namespace {

// The character length of a calculation follows the lengths of the
// character values it joins: after a character result changed, the
// character calculations that depend on it are measured again, in as many
// rounds as the longest chain needs (each keeps its own format).
void remeasureCharacterUsers(CKzComposite& model, FieldEntry& changed)
{
    // The work mark on the changed entry is the starting point from which markDependentFields
    // marks the entries that depend on it. Older marks must be gone first, or unrelated entries
    // would be measured.
    clearWorkMarks(model);
    changed.fieldFlags |= kFfWorkMark;
    markDependentFields(model);
    // The users are collected before the marks are cleared, since nothing else records them.
    std::vector<FieldEntry*> users;
    for (auto& up : model.fields) {
        FieldEntry* f = up.get();
        if (f != &changed && !f->isDuplicate() && (f->fieldFlags & kFfMarked) &&
            (f->fieldFlags & kFfCalculation) && f->valueType() == 0 && !f->code.empty())
            users.push_back(f);
    }
    clearWorkMarks(model);
    // A user may be measured before the one it builds on. If C joins B and the list holds C before
    // B, the first round measures C with B's old length, and the second puts C right. As many
    // rounds as users cover a chain through all of them, and a round without change ends the work
    // early.
    for (std::size_t round = 0; round < users.size(); ++round) {
        bool moved = false;
        for (FieldEntry* f : users) {
            // The length is stored in two bytes. For example, 300 is 44 in the low byte and 1 in
            // the high byte.
            const int before = f->resultSizeLow + 256 * f->resultSizeHigh;
            validateExpressionWidth(model, f->code.data(), f->code.size(), *f);
            moved = moved || before != f->resultSizeLow + 256 * f->resultSizeHigh;
        }
        if (!moved)
            break;
    }
}

}  // namespace

// Compiles a function again from its stored declaration and body. It returns 0 or the error, and
// the entry keeps the new result just when store is set and the text fits.
int recompileUdf(CKzComposite& model, UdfEntry& f, bool store)
{
    // Compiled in its own place in the list (so that its name is its own),
    // and put back unless the new result is kept.
    const UdfEntry saved = f;
    std::string body = f.body;
    trimRight(body);
    int position = 0;
    int rc = compileUdf(model, f, saved.declaration, body, position);
    // Callers were compiled for the old result type, so a different type is an error here even
    // though the function itself compiled.
    if (rc == 0 && (f.typeWord & kUdfTypeMask) != (saved.typeWord & kUdfTypeMask))
        rc = kErrInvalidOperation;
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
    // Reached after errors and also after a trial that succeeded, because the compile has already
    // written into the entry.
    f = saved;
    return rc;
}

// Returns 1 when no linked table hangs on a field that cannot serve as a key: a memo, a logical
// value, or a value that depends on the page or record number. Slots at level 0 are passed over.
int linkFieldsAreValid(CKzComposite& model)
{
    constexpr std::uint32_t kRefused = kFfMemo | kFfLogical | kFfPageDepend | kFfRecordNumberDepend;
    for (int i = 1; i < kMaxTables; ++i) {
        const TableSlot* s = model.Slot(i);
        if (!s || s->level == 0)
            continue;
        const FieldEntry* link = model.GetFieldEntry(s->linkField);
        if (link && (link->fieldFlags & kRefused))
            return 0;
    }
    return 1;
}

// Returns 'N', 'D' or 'C' for a link whose field changed its type through apply, and a zero
// character when no such change was recorded for the table.
char linkKeyType(CKzComposite& model, int table)
{
    const auto& types = definitionState(model).linkKeyTypes;
    auto it = types.find(table);
    return it == types.end() ? 0 : it->second;
}

// Compiles a new or changed definition, writes it into the entry and checks whether the report can
// bear it. On success the model already holds the new definition and the call must be followed by
// apply or cancel. Once the entry has been touched an error goes through fail, which restores it.
// affected tells how many user-defined entries would lose their code.
int prepareFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req, int& affected)
{
    affected = 0;
    DefinitionState& ds = definitionState(model);
    clearWorkMarks(model);
    // Moves left over from an earlier definition would otherwise be applied with this one.
    ds.tableChanges.clear();
    req.errorPosition = 0;
    req.nameInError.clear();
    if (!isExpressionKind(req.kind))
        return prepareUdfDefinition(model, req, affected);
    req.status = kDefConcernsExpression;

    Pending p;
    p.kind = req.kind;
    p.entry = req.entry;
    const bool named = isNamedKind(req.kind);
    // The name is tested before anything is created or changed, so a bad one can return directly.
    // Empty text means that the name is not being changed.
    if (named && !req.name.empty()) {
        if (int err = checkFieldName(model, req.name, req.entry)) {
            req.status = kDefConcernsName;
            return err;
        }
    }
    trimRight(req.expression);
    compileState(model).definitionMode = true;

    if (!p.entry) {
        if (!named)
            return kErrSyntax;  // a condition or validation needs its entry
        p.mode = 0;
        FieldEntry* e = model.AddFieldEntry();
        if (!e) {
            req.status = kDefConcernsMemory;
            return kErrNoMemory;
        }
        e->fieldFlags = kFfUserDefined;
        // A new entry belongs to the report until the compile finds a home table for it, and a
        // source of -1 says that it derives from no total.
        e->tableSlot = kClassReport;
        e->sourceIndex = -1;
        p.entry = e;
    } else {
        // The snapshot is taken before the first change. The questions about links, totals,
        // sorting and the query are asked here as well, while the old definition is still in
        // place.
        p.mode = 1;
        FieldEntry* e = p.entry;
        int index = model.GetFieldIndex(e);
        p.oldName = e->name;
        p.oldFlags = e->fieldFlags;
        p.oldTable = e->tableSlot;
        p.oldSource = e->sourceIndex;
        p.oldOption = e->optionFlags;
        if (req.kind == DefTotalCondition) {
            p.oldText = e->totalCondText;
            p.oldCode = e->totalCondCode;
        } else if (req.kind == DefValidation) {
            // Asked without creating a slot, so that the snapshot can tell an absent validation
            // from an empty one. Restoring an absent one erases the slot that the new definition
            // made.
            if (ValidationSlot* v = validationSlot(model, e)) {
                p.oldValidation = *v;
                p.hadValidation = true;
            }
        } else {
            p.oldText = e->exprText;
            p.oldCode = e->code;
            p.hasUsers = findFieldUser(model, index) != nullptr;
            p.isLinked = isLinkField(model, index);
            p.totaled = isTotaled(model, index);
            p.sortedOrGrouped = sortedOrGrouped(model, index);
            p.usedByQuery = usedByQuery(model, index);
        }
    }
    FieldEntry* e = p.entry;
    const int index = model.GetFieldIndex(e);
    // Common way out once the entry exists. It puts back the snapshot, or deletes a new entry,
    // clears the marks and ends definition mode.
    auto fail = [&](int code) {
        restoreEntry(model, p);
        clearWorkMarks(model);
        compileState(model).definitionMode = false;
        return code;
    };

    if (named && !req.name.empty())
        e->name = req.name;
    // Empty text means that the condition is to be removed. Nothing is compiled, and the old text
    // and code stay until apply.
    if ((req.kind == DefTotalCondition || req.kind == DefValidation) && req.expression.empty()) {
        p.conditionRemoval = true;
        p.active = true;
        ds.pending = std::move(p);
        compileState(model).definitionMode = false;
        return 0;
    }

    // A condition or validation is not the entry's own value: it is
    // compiled without it (a total would otherwise count as read by it).
    CompileOutput out;
    compileState(model).sqlKind = req.kind == DefCalculation ? 1 : 4;
    int err = compileExpression(model, req.expression, out, named ? e : nullptr);
    compileState(model).sqlKind = 4;
    if (err) {
        // Taken over before fail returns, so that the caller can place the cursor at the error.
        req.errorPosition = out.position;
        return fail(err);
    }
    const CompileState& cs = compileState(model);
    std::size_t need = req.expression.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit))
        return fail(kErrTextOverflow);
    // The stored form: upper case outside quotes, hard blanks inside them.
    p.newText = storedExpressionText(req.expression, static_cast<unsigned char>(model.spaceDotChar),
                                     cs.sqlEdition);
    p.newText.resize(need - 1, ' ');
    const std::uint8_t* code = codeArea(model);
    // Copied at once, because the trial compiles further down write their results to the same
    // area.
    p.newCode.assign(code, code + out.codeLength);
    const std::uint32_t newType = out.typeFlags & kFfTypeMask;

    if (named) {
        // A new entry cannot have changed its type, as nothing uses it yet. Its code does count as
        // changed, since the old code is empty.
        p.typeChanged = p.mode == 1 && newType != (p.oldFlags & kFfTypeMask);
        p.codeChanged = p.newCode != p.oldCode;
        // A move is queued for a redefinition alone, because a new entry has no references with an
        // old alias. The old table is read before the assignment below replaces it.
        if (out.homeTable >= 0 && out.homeTable != e->tableSlot) {
            p.tableChanged = p.mode == 1;
            if (p.tableChanged)
                ds.tableChanges.push_back({e, e->tableSlot});
            e->tableSlot = std::uint8_t(out.homeTable);
        }
        e->fieldFlags = (e->fieldFlags & ~(kFfTypeMask | kDependencyBits)) |
                        (out.typeFlags & (kFfTypeMask | kDependencyBits)) | kFfUserDefined |
                        kFfCalculation;
        // Links the calculation to the total it derives from. breaksRunningTotalQuery follows this
        // index.
        e->sourceIndex = out.totalField;
        e->code = p.newCode;
        e->exprText = p.newText;
        if (req.kind == DefParameter)
            e->optionFlags |= 0x10;
        // Duplicates are kept in the same table as their original, and the previous table of each
        // is noted for restoreEntry.
        for (auto& up : model.fields)
            if (up->isDuplicate() && up->sourceIndex == index) {
                p.duplicateTables.push_back({up.get(), up->tableSlot});
                up->tableSlot = e->tableSlot;
            }
    } else if (req.kind == DefTotalCondition) {
        p.codeChanged = p.newCode != p.oldCode;
        e->totalCondText = p.newText;
        e->totalCondCode = p.newCode;
    } else {
        // The slot is created if needed. Its previous content, or the fact that there was none, is
        // already in the snapshot.
        ValidationSlot* v = validationSlot(model, e, true);
        v->text = p.newText;
        v->code = p.newCode;
        v->type = newType;
    }

    // A changed type: which definitions that use the entry stop compiling.
    std::vector<std::pair<FieldEntry*, std::vector<std::uint8_t>>> setAside;
    // Starting from the changed entry, the loop takes one definition at a time that reads a marked
    // one and compiles it as a trial. Success gives the work mark and failure gives kFfMarked.
    // Both lead on to further users, so if B reads this entry and C reads B, C is tried after B
    // whatever became of B. Each pass marks one more entry, so the loop ends.
    if (p.typeChanged && p.hasUsers) {
        e->fieldFlags |= kFfMarked;
        for (;;) {
            FieldEntry* user = nullptr;
            for (auto& up : model.fields) {
                FieldEntry* f = up.get();
                if (f->isDuplicate() || (f->fieldFlags & (kFfWorkMark | kFfMarked)))
                    continue;
                const auto* c = entryCode(*f);
                if (!c || c->empty())
                    continue;
                for (auto& mk : model.fields) {
                    if (!(mk->fieldFlags & (kFfWorkMark | kFfMarked)))
                        continue;
                    if (codeRefersToField(*c, model.GetFieldIndex(mk.get()))) {
                        user = f;
                        break;
                    }
                }
                if (user)
                    break;
            }
            if (!user)
                break;
            if (recompileField(model, *user, false) == 0) {
                user->fieldFlags |= kFfWorkMark;
            } else {
                // The query expression may not be left without code, so its failure refuses the
                // whole change where other entries would just be counted.
                if (model.GetFieldIndex(user) == exprState(model).queryEntry)
                    return fail(kErrTypeUsedInQuery);
                user->fieldFlags |= kFfMarked;
            }
        }
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f == e || f->isDuplicate() || !(f->fieldFlags & kFfMarked))
                continue;
            if (f->isUserDefined())
                ++p.affected;
            // Entries that fail will lose their code in apply. It is moved out for the circle
            // search, so that a circle through such an entry does not refuse the change.
            if (auto* c = const_cast<std::vector<std::uint8_t>*>(entryCode(*f))) {
                setAside.push_back({f, std::move(*c)});
                c->clear();
            }
        }
    }

    FieldEntry* circle = nullptr;
    // Other definitions do not read a validation, so it cannot close a circle. A total's condition
    // can, because it is part of what findCircularDefinition reads.
    if (req.kind != DefValidation)
        circle = findCircularDefinition(model, e);
    // The code goes back before the checks below, so an error from one of them leaves these
    // entries complete.
    for (auto& [f, c] : setAside)
        *const_cast<std::vector<std::uint8_t>*>(entryCode(*f)) = std::move(c);

    // Holds the first refusal found. The order of the tests decides which message appears when
    // several apply, so moving a test changes what the user sees.
    int check = 0;
    if (named) {
        const std::uint32_t flags = e->fieldFlags;
        std::uint8_t relation = 0;
        // relation describes the first link through the entry. It stays 0 when there is none, so
        // the tests on its bits then fail.
        const bool linked = isLinkField(model, index, &relation);
        // The SQL edition links through join columns; a logical one is
        // allowed, the other link checks hold for them too.
        const bool joined = cs.sqlEdition && ds.uses.isJoinColumn && ds.uses.isJoinColumn(index);
        const bool sorted = sortedOrGrouped(model, index);
        const bool query = usedByQuery(model, index);
        if (req.kind == DefParameter && !isSingleConstant(p.newCode))
            check = kErrDefaultNotConstant;
        else if ((flags & kFfTotalDerived) && breaksRunningTotalQuery(model, *e, index))
            check = kErrRunningTotalChange;
        else if ((flags & kFfTotalDerived) && ds.uses.bandLineConditionsPass &&
                 !ds.uses.bandLineConditionsPass())
            check = kErrPageTotalLine;
        else if ((flags & kFfTotalDerived) && sorted)
            check = (e->kindFlags & kKfPreTotal) && (e->useFlags & 0x04) ? kErrTotalsSort
                                                                         : kErrSortRunningTotal;
        else if ((flags & kFfTotalDerived) && linked && (relation & kRelNoMatchMask) == kRelNoMatchSkip)
            check = kErrSkipTotalLink;
        else if ((flags & kFfPageDepend) && sorted)
            check = kErrSortPageNumber;
        else if ((flags & kFfPageDepend) && (linked || joined))
            check = kErrLinkPageNumber;
        else if ((flags & kFfPageDepend) && query)
            check = kErrQueryPageNumber;
        else if ((flags & kFfRecordNumberDepend) && (linked || joined))
            check = kErrLinkRecordNumber;
        else if ((flags & kFfRecordNumberDepend) && query)
            check = kErrQueryRecordNumber;
        else if ((flags & kFfRecordNumberDepend) && sorted)
            check = kErrSortRecordNumber;
        else if ((flags & kFfMemo) && sorted)
            check = kErrSortMemo;
        else if ((flags & kFfMemo) && (linked || joined))
            check = kErrLinkMemo;
        else if ((flags & kFfPrevDepend) && sorted)
            check = kErrSortPrevious;
        else if ((e->kindFlags & kKfSelfRef) && sorted)
            check = kErrSortSelfReference;
        else if (p.typeChanged && query)
            check = kErrTypeUsedInQuery;
        else if (p.typeChanged && linked) {
            // A record-number link always refuses; an ordinary link (not a
            // scan) refuses a key that changes between character and a
            // number, date or date-time.
            auto isChar = [](std::uint32_t t) { return (t & kFfTypeMask) == 0; };
            auto isKeyed = [](std::uint32_t t) {
                return (t & (kFfNumeric | kFfDate | kFfDateTime)) != 0;
            };
            // True when one side is character and the other a number, date or date-time. A key
            // that goes from number to date is not caught, because both are keyed, and neither are
            // changes from or to a logical value.
            const bool charToKeyed = (isChar(p.oldFlags) && isKeyed(flags)) ||
                                     (isKeyed(p.oldFlags) && isChar(flags));
            if ((relation & kRelRecordNumber) || (!(relation & kRelScan) && charToKeyed))
                check = kErrTypeLinking;
        }
        // A total keeps figures of the type it was built for, so the type of its field may not
        // change. The test runs here so that the more specific messages come first.
        if (!check && p.typeChanged && p.totaled)
            check = kErrTypeTotaled;
    } else if (out.typeFlags & kFfTotalDerived) {
        check = kErrConditionOnTotal;
    } else if (newType == kFfMemo) {
        check = kErrConditionMemo;
    }
    if (!check && circle) {
        check = kErrCircular;
        // The name is copied now because fail is about to restore or delete the entry. When the
        // circle yields the entry itself, the name from the request is used.
        req.nameInError = circle != e ? circle->name : req.name;
    }
    // SQL edition: a redefinition that cannot be put into SQL may not reach
    // a join field that must be translated.
    if (!check && named && p.mode == 1 && cs.sqlEdition && ds.uses.translatesToSql &&
        !ds.uses.translatesToSql(p.newCode, *e)) {
        // Earlier marks are cleared and the entry alone is marked, so that the marking yields just
        // what depends on this definition. The loop then looks among those for link fields.
        clearWorkMarks(model);
        e->fieldFlags |= kFfWorkMark;
        markDependentFields(model);
        for (auto& up : model.fields)
            if ((up->fieldFlags & (kFfWorkMark | kFfMarked)) && (up->fieldFlags & kFfLinkField) &&
                !(up->useFlags & 0x4000))
                check = kErrSqlJoinUntranslatable;
        clearWorkMarks(model);
    }
    if (check)
        return fail(check);

    affected = p.affected;
    p.active = true;
    ds.pending = std::move(p);
    compileState(model).definitionMode = false;
    return 0;
}

// Completes a prepared definition, or hands a function to applyUdfDefinition. The order matters:
// aliases are rewritten before users compile, users compile before widths are measured, and a
// rename reaches other texts after the recompiles that still read the old name. Calling it without
// a pending change does nothing to a field.
void applyFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req)
{
    DefinitionState& ds = definitionState(model);
    if (!isExpressionKind(req.kind)) {
        applyUdfDefinition(model, req);
        return;
    }
    Pending p = std::move(ds.pending);
    // Emptied right away, so that the same change cannot be applied or cancelled a second time.
    ds.pending = Pending{};
    if (!p.active || !p.entry)
        return;
    FieldEntry* e = p.entry;
    const int index = model.GetFieldIndex(e);

    if (p.conditionRemoval) {
        if (p.kind == DefTotalCondition) {
            e->totalCondText.clear();
            e->totalCondCode.clear();
        } else {
            ds.validations.erase(e);
        }
        clearWorkMarks(model);
        return;
    }

    // Qualified references of a calculation that moved to another table
    // take the new alias before its users are compiled again.
    rewriteMovedFields(model);

    // Definitions that read the entry directly were compiled for its old type or table and are
    // compiled again with the result kept. New entries have no such readers.
    if (p.mode == 1 && (p.typeChanged || p.tableChanged)) {
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f == e || f->isDuplicate())
                continue;
            const bool calc = (f->fieldFlags & kFfCalculation) != 0;
            // When no code refers to the entry, there may still be calculations that lost their
            // code earlier. They cannot show up as users, so those with text and no code get
            // another try, and a failure leaves them as they were.
            if (!p.hasUsers) {
                if (calc && f->code.empty() && !f->exprText.empty())
                    recompileField(model, *f, true);
                continue;
            }
            const auto* c = entryCode(*f);
            if (!c || c->empty() || !codeRefersToField(*c, index))
                continue;
            // The trial in prepare has already failed for this one, so it is not tried again and
            // loses its code below.
            if (f->fieldFlags & kFfMarked)
                continue;
            if (recompileField(model, *f, true) != 0)
                f->fieldFlags |= kFfMarked;
        }
        // Definitions that no longer compile lose their code: they must be
        // edited before the report runs.
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f != e && !f->isDuplicate() && (f->fieldFlags & kFfMarked)) {
                if (f->isTotal())
                    f->totalCondCode.clear();
                else if (f->fieldFlags & kFfCalculation)
                    f->code.clear();
            }
        }
        // The recompiles can move users to another home table and queue them, so the queue is
        // worked off a second time.
        rewriteMovedFields(model);
    }

    if (isNamedKind(p.kind)) {
        // Links through the entry compare keys of its new type. The SQL
        // edition's joins carry no key type.
        if (p.isLinked && p.typeChanged && !compileState(model).sqlEdition) {
            const std::uint32_t t = e->valueType();
            // Numbers give 'N', dates and date-times 'D', and other types 'C'. linkKeyType returns
            // the value to whoever compares keys.
            const char key = (t & kFfNumeric) ? 'N' : (t & (kFfDate | kFfDateTime)) ? 'D' : 'C';
            for (int i = 1; i < kMaxTables; ++i)
                if (const TableSlot* s = model.Slot(i); s && s->linkField == index)
                    ds.linkKeyTypes[i] = key;
        }
        // A format chosen for the old type does not suit a new one, so it is replaced by the
        // default and the width is computed afresh. With the type unchanged the format stays, and
        // the width is just checked against the new code.
        if (p.mode == 0 || p.typeChanged) {
            setDefaultFormat(model, *e);
            if (e->valueType() == kFfMemo)
                e->picture = 0x41;
            computeExpressionWidth(model, e->code.data(), e->code.size(), *e);
        } else {
            validateExpressionWidth(model, e->code.data(), e->code.size(), *e);
            // The length of a character result feeds into calculations that join it, so those are
            // measured again. Other types have no such effect.
            if (e->valueType() == 0)
                remeasureCharacterUsers(model, *e);
        }
        if (p.typeChanged)
            for (auto& up : model.fields)
                if (up->isDuplicate() && up->sourceIndex == index) {
                    // Duplicates hold their own copies of the display settings, which would
                    // otherwise still describe the old type.
                    up->picture = e->picture;
                    up->format2 = e->format2;
                    up->displayWidth = e->displayWidth;
                    up->decimals = e->decimals;
                }
        // Texts name the entry, so a new name is written into them. Duplicates carry a copy of the
        // name and are updated separately.
        if (p.mode == 1 && p.oldName != e->name) {
            renameInExpressions(model, RenameField, index, -1, p.oldName, e->name);
            for (auto& up : model.fields)
                if (up->isDuplicate() && up->sourceIndex == index)
                    up->name = e->name;
        }
    }

    clearWorkMarks(model);
    // Marks the entry and what depends on it, then asks for a new sort if one of them is a sort or
    // group field, is used by the query or is a link field. The bit is added to status, so what
    // prepare reported there stays readable.
    if (p.codeChanged) {
        e->fieldFlags |= kFfWorkMark;
        markDependentFields(model);
        for (auto& up : model.fields) {
            if (!(up->fieldFlags & (kFfWorkMark | kFfMarked)))
                continue;
            int i = model.GetFieldIndex(up.get());
            if (sortedOrGrouped(model, i) || usedByQuery(model, i) || (up->fieldFlags & kFfLinkField))
                req.status |= kDefStatusResort;
        }
        clearWorkMarks(model);
    }
    // Hands the entry back, which matters for a new one that the request did not know.
    req.entry = e;
}

// Gives up a prepared change and returns the model to its state before prepare. A function
// deletion has nothing to restore but its marks. With no pending record just the queue and the
// marks are cleared.
void cancelFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req)
{
    DefinitionState& ds = definitionState(model);
    if (!isExpressionKind(req.kind)) {
        UdfPending up = std::move(ds.udfPending);
        ds.udfPending = UdfPending{};
        UdfList& udfs = modelUdfs(model);
        if (up.active && up.mode == 0 && up.function)
            udfs.remove(up.function);
        else if (up.active && up.mode == 1 && up.function)
            *up.function = up.saved;
        clearUdfMarks(udfs);
        clearWorkMarks(model);
        return;
    }
    Pending p = std::move(ds.pending);
    ds.pending = Pending{};
    // The entries return to their old tables, so the queued alias changes no longer apply.
    ds.tableChanges.clear();
    if (p.active)
        restoreEntry(model, p);
    clearWorkMarks(model);
    (void)req;
}

// Tests a definition without keeping it, using a scratch function or field that is removed before
// returning. It makes the name, compile and condition tests, while the checks on links, sorting
// and the query belong to prepare.
int checkFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req)
{
    req.status = kDefConcernsExpression;
    req.errorPosition = 0;
    if (!isExpressionKind(req.kind)) {
        UdfList& udfs = modelUdfs(model);
        UdfEntry& scratch = udfs.add();
        std::string body = req.expression;
        trimRight(body);
        int position = 0;
        int rc = compileUdf(model, scratch, req.name, body, position);
        // Removed whether or not the compile succeeded, so the list is the same afterwards.
        udfs.remove(&scratch);
        req.errorPosition = position;
        if (rc && isDeclarationError(rc))
            req.status = kDefConcernsName;
        return rc;
    }
    if (isNamedKind(req.kind) && !req.name.empty()) {
        if (int err = checkFieldName(model, req.name, req.entry)) {
            req.status = kDefConcernsName;
            return err;
        }
    }
    trimRight(req.expression);
    // Empty text is valid for a condition or validation, where it means removal, and an error for
    // a kind that must have a value.
    if (req.expression.empty())
        return req.kind == DefTotalCondition || req.kind == DefValidation ? 0 : kErrSyntax;
    FieldEntry* scratch = model.AddFieldEntry();
    if (!scratch) {
        req.status = kDefConcernsMemory;
        return kErrNoMemory;
    }
    scratch->fieldFlags = kFfUserDefined;
    scratch->tableSlot = kClassReport;
    scratch->sourceIndex = -1;
    CompileOutput out;
    compileState(model).sqlKind = req.kind == DefCalculation ? 1 : 4;
    int err = compileExpression(model, req.expression, out, scratch);
    compileState(model).sqlKind = 4;
    req.errorPosition = out.position;
    // Deleted before the error is examined, so both outcomes leave no scratch entry. The position
    // and type flags are already in out.
    model.DeleteFieldEntry(scratch, 2);
    if (err)
        return err;
    if (req.kind == DefTotalCondition) {
        if (out.typeFlags & kFfTotalDerived)
            return kErrConditionOnTotal;
        if ((out.typeFlags & kFfTypeMask) == kFfMemo)
            return kErrConditionMemo;
    }
    return 0;
}

}  // namespace kz::expr

namespace kz::expr {

// Writes text as a literal that the expression language can read back. A delimiter pair is usable
// when its closing character does not occur in the text, so it's is put in double quotes and empty
// text in single ones.
std::string quoteTextLiteral(std::string_view text)
{
    for (auto [open, close] : {std::pair{'\'', '\''}, std::pair{'"', '"'}, std::pair{'[', ']'}})
        if (text.find(close) == std::string_view::npos)
            return std::string(1, open) + std::string(text) + std::string(1, close);
    // Every delimiter is in the text: pieces that each lack the single quote
    // or the double quote, joined with "+".
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A piece that starts with a single quote goes in double quotes and others go in single
        // quotes, so each piece takes in at least one character. The text a'b"c] gives 'a' + "'b"
        // + '"c]'.
        char avoid = text.find('\'', i) == i ? '"' : '\'';
        std::size_t end = text.find(avoid, i);
        if (end == std::string_view::npos)
            end = text.size();
        if (!out.empty())
            out += " + ";
        char q = avoid;
        out += q;
        out.append(text.substr(i, end - i));
        out += q;
        i = end;
    }
    return out;
}

// Turns a typed value into the constant code and text of a parameter according to its present
// type, without the compiler. Everything is built in local variables, so a refused value leaves
// the parameter as it was.
int setParameterValue(CKzComposite& model, FieldEntry& param, std::string_view typed)
{
    const CompileState& cs = compileState(model);
    const ExprState& es = exprState(model);
    std::string value(typed);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    std::size_t lead = value.find_first_not_of(" \t");
    // Numbers, logical values and dates are read from this fully trimmed form. Text uses value,
    // which has lost its trailing blanks but keeps leading ones.
    std::string trimmed = lead == std::string::npos ? std::string() : value.substr(lead);

    std::vector<std::uint8_t> code;
    std::string text;
    auto u32 = [&](std::uint32_t v) {
        std::uint8_t b[4];
        writeU32(b, v);
        code.insert(code.end(), b, b + 4);
    };
    auto f64 = [&](double v) {
        std::uint8_t b[8];
        writeDouble(b, v);
        code.insert(code.end(), b, b + 8);
    };
    const std::uint32_t type = param.valueType();
    if (type & kFfNumeric) {
        double v = 0;
        const char* b = trimmed.data();
        const char* e = b + trimmed.size();
        bool negative = b != e && *b == '-';
        if (b != e && (*b == '-' || *b == '+'))
            ++b;
        // The sign has been taken off above, as from_chars does not accept a plus. The fixed
        // format knows no exponent, so 1e5 stops at the letter and is refused because the input is
        // not used up.
        auto res = std::from_chars(b, e, v, std::chars_format::fixed);
        if (trimmed.empty())
            v = 0;
        else if (res.ec != std::errc() || res.ptr != e)
            return kErrInvalidArgument;
        std::size_t point = trimmed.find('.');
        // The decimals byte counts the point as well as the digits after it: 12.50 gives 5 - 2 =
        // 3, and 12 gives 0. Larger counts are cut to 255 to fit the byte.
        int decimals = point == std::string::npos ? 0 : int(trimmed.size() - point);
        code.push_back(OpPushNumber);
        code.push_back(std::uint8_t(std::min(decimals, 255)));
        f64(v);
        // A negative value is stored as its magnitude and a negation, the form isSingleConstant
        // accepts. Thus -2.5 becomes push with decimals byte 2 and 2.5, then negate. Zero with a
        // minus sign gets no negation.
        if (negative && v != 0)
            code.push_back(OpNegate);
        // The digits as typed, so that the text reads back with the same
        // decimals byte.
        text = (negative && v != 0 ? "-" : "") + std::string(b, e);
        if (text.empty())
            text = "0";
    } else if (type & kFfLogical) {
        std::string up;
        for (char c : trimmed)
            up += char(codepage::toUpper(static_cast<unsigned char>(c)));
        // The accepted words come from the word table by position, so its order matters here.
        // Empty input counts as no, and the text is written with the table's operator word
        // whatever was typed.
        const auto& w = expressionWords();
        bool yes = up == w.plainWords[0] || up == w.plainWords[1] || up == w.plainWords[2] ||
                   up == w.operatorWords[3] || up == "T" || up == "Y";
        bool no = up.empty() || up == w.plainWords[3] || up == w.plainWords[4] ||
                  up == w.plainWords[5] || up == w.operatorWords[4] || up == "F" || up == "N";
        if (!yes && !no)
            return kErrInvalidArgument;
        code.push_back(yes ? OpPushTrue : OpPushFalse);
        text = yes ? w.operatorWords[3] : w.operatorWords[4];
    } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
        // The text is stored between braces, so a brace inside the value would end the literal
        // early.
        if (trimmed.find('}') != std::string::npos || trimmed.find('{') != std::string::npos)
            return kErrInvalidDate;
        DayNumber day = kBlankDate;
        double time = 0;
        // As used below, 1 stands for a date, 2 for a date with a time and 3 for a time alone.
        // Empty input gives 0, which a date takes as the blank date, while a date-time or a time
        // refuses it.
        int kind = trimmed.empty() ? 0 : kz::parseDateTime(trimmed, cs.dateSettings, time, day);
        if (type & kFfDate) {
            if (kind != 1 && !trimmed.empty())
                return kErrInvalidDate;
            code.push_back(OpPushDate);
            u32(std::uint32_t(day));
        } else if (type & kFfDateTime) {
            if (kind != 1 && kind != 2)
                return kErrInvalidDate;
            code.push_back(OpPushDateTime);
            u32(std::uint32_t(day));
            // A date typed for a date-time parameter is accepted and stands for the start of that
            // day.
            f64(kind == 1 ? 0.0 : time);
        } else {
            if (kind != 3)
                return kErrInvalidDate;
            code.push_back(OpPushTime);
            f64(time);
        }
        text = "{" + trimmed + "}";
    } else {
        std::string literal = value;
        // Longer input is cut to the limit without an error.
        if (int(literal.size()) > es.maxText())
            literal.resize(std::size_t(es.maxText()));
        std::string stored = literal;
        // Blanks inside the value are stored as the model's hard blank character, in the code and
        // in the text alike.
        for (char& c : stored)
            if (c == ' ')
                c = char(static_cast<unsigned char>(model.spaceDotChar));
        if (type & kFfMemo) {
            // A memo parameter can just be emptied, since the one memo constant built here is the
            // empty one.
            if (!stored.empty())
                return kErrInvalidArgument;
            code.push_back(OpPushEmptyMemo);
        } else {
            code.push_back(OpPushText);
            // The stored length includes the closing zero: AB is written as length 3, followed by
            // A, B and 0.
            u32(std::uint32_t(stored.size() + 1));
            code.insert(code.end(), stored.begin(), stored.end());
            code.push_back(0);
        }
        text = quoteTextLiteral(stored);
    }
    code.push_back(OpEnd);
    // From here on nothing can fail, so code, text and flags change together. The type bits are
    // left alone, because the value was built to match them.
    param.code = std::move(code);
    param.exprText = text;
    param.fieldFlags |= kFfUserDefined | kFfCalculation;
    param.optionFlags |= 0x10;
    return 0;
}

}  // namespace kz::expr
