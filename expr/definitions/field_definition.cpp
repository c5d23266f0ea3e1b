// The two-phase definition of calculations, total conditions, index
// expressions, parameters and validations: prepare makes every check and
// remembers the entry as it was, apply completes the change, cancel restores
// it, and check compiles without storing anything.
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_definition_internal.h"

#include <algorithm>

#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/expr_text_rename.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/compile/sizing.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf_compile.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/query_code.h"

namespace kz::expr {

using namespace definition_detail;

namespace {

// A duplicate is passed over because its sourceIndex names the entry it copies, not a field that
// it totals. Only a total's own entry can answer that index is totaled.
bool isTotaled(CKzComposite& model, int index) {
    for (auto& up : model.fields)
        if (up->isTotal() && !up->isDuplicate() && up->sourceIndex == index) return true;
    return false;
}

// The sources are asked in order: the entry recorded as the query itself, then the installed hook,
// whose answer is final either way. The query's compiled code is searched for the field only when
// there is no hook.
bool usedByQuery(CKzComposite& model, int index) {
    DefinitionState& ds = definitionState(model);
    if (exprState(model).queryEntry == index) return true;
    if (ds.uses.isUsedByQuery) return ds.uses.isUsedByQuery(index);
    return CodeRefersToField(model.query.code.bytes(), index);
}

// Unless the report installed its own answer, the model's sort and group
// order (the document's, through the model's host) decides.
bool sortedOrGrouped(CKzComposite& model, int index) {
    DefinitionState& ds = definitionState(model);
    if (ds.uses.isSortOrGroupField) return ds.uses.isSortOrGroupField(index);
    return model.IsSortField(index) || model.IsGroupField(index);
}

// A single constant operand (a negated number counts as one).
bool isSingleConstant(const std::vector<std::uint8_t>& code) {
    // Reads one push instruction, an optional negate after a number, and then demands OpEnd. For
    // example, the code for -5 (push number, negate, end) passes, while 2+3 fails because a second
    // push stands where OpEnd is expected. Empty code is not a constant.
    if (code.empty()) return false;
    std::size_t i = 0;
    switch (code[0]) {
    case OpPushNumber:
    case OpPushText:
    case OpPushDate:
    case OpPushDateTime:
    case OpPushTime:
    case OpPushTrue:
    case OpPushFalse:
    case OpPushEmptyMemo: break;
    default: return false;
    }
    if (code[0] == OpPushText && code.size() < 5) return false;
    i = instructionLength(code.data());
    if (code[0] == OpPushNumber && i < code.size() && code[i] == OpNegate) ++i;
    return i < code.size() && code[i] == OpEnd;
}

// Undoes what prepare stored in the model, by kind. It touches only the pending entry and its
// duplicates, so a change that prepare makes to another entry must be put back before this runs.
void restoreEntry(CKzComposite& model, Pending& p) {
    FieldEntry* e = p.entry;
    if (!e) return;
    if (p.mode == 0) {
        DefinitionState& ds = definitionState(model);
        // Validations are keyed by the entry's address, so the slot goes before the entry is
        // deleted. Otherwise the map would keep a key to a freed entry.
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
        // hadValidation separates an entry whose old validation must return from one that had
        // none. For the latter, the slot that prepare created is removed.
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
        // Prepare moves the duplicates to the entry's new table, so their own earlier tables are
        // put back one by one from the remembered list.
        for (auto& [dup, table] : p.duplicateTables) dup->tableSlot = table;
        break;
    }
}

// Whether a total-derived calculation would break a query on running
// totals: a grand-total Count or Sum is always safe, and so is a
// pre-processed total. The query code answers through its hook; without
// one, a query that reads the entry while the report has pre-processed
// totals is refused.
bool breaksRunningTotalQuery(CKzComposite& model, const FieldEntry& e, int index) {
    if (e.kindFlags & kKfPreTotal) return false;
    const FieldEntry* t = &e;
    // Follows sourceIndex from the calculation down to the total it is derived from. The guard
    // ends the walk after 1000 steps, should the source indexes form a ring, and a null entry ends
    // it too.
    for (int guard = 0; t && !t->isTotal() && guard < 1000; ++guard) t = model.GetFieldEntry(t->sourceIndex);
    if (t && t->totalLevel == 255 && (t->totalKind == 0 || t->totalKind == 1)) return false;
    DefinitionState& ds = definitionState(model);
    if (ds.uses.breaksRunningTotalQuery) return ds.uses.breaksRunningTotalQuery(index);
    if (!usedByQuery(model, index)) return false;
    for (auto& up : model.fields)
        if (up->isTotal() && (up->kindFlags & kKfPreTotal)) return true;
    return false;
}

// Moves the qualified references of every calculation whose home table
// changed to the new table's alias.
void rewriteMovedFields(CKzComposite& model) {
    DefinitionState& ds = definitionState(model);
    const ExprState& es = exprState(model);
    // An empty alias means that the table has no slot and is not the open text file. The caller
    // then skips the move, since there is no qualifier to replace or to write.
    auto aliasOf = [&](int table) -> std::string {
        if (const TableSlot* slot = model.Slot(table)) return slot->alias;
        if (table == kClassTextFile && es.hasTextFile) return es.textFileAlias;
        return {};
    };
    // Rewriting may recompile nothing, but recompiles made meanwhile add
    // entries: take the list as it stands each round.
    for (int round = 0; round < 8 && !ds.tableChanges.empty(); ++round) {
        // The list is taken away before it is walked, so entries added during the renames land in
        // a fresh list for the next round instead of changing the one being iterated. After eight
        // rounds whatever is left is dropped, which bounds the work.
        auto changes = std::move(ds.tableChanges);
        ds.tableChanges.clear();
        for (auto& [f, oldTable] : changes) {
            int idx = model.GetFieldIndex(f);
            // The index is tested first, so the entry is read only when the model still knows it.
            // An entry that is back on its old table needs no rewrite.
            if (idx < 0 || f->tableSlot == oldTable) continue;
            std::string oldAlias = aliasOf(oldTable), newAlias = aliasOf(f->tableSlot);
            if (oldAlias.empty() || newAlias.empty()) continue;
            renameInExpressions(model, RenameFieldMove, idx, oldTable, oldAlias, newAlias);
        }
    }
    ds.tableChanges.clear();
}

}  // namespace

// On success the new definition already stands in the entry, except for the removal of a
// condition, and ds.pending holds what is needed to go back. The caller must then call apply or
// cancel. affected receives the number of other user-defined entries that would stop compiling
// because of a changed type.
int prepareFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req, int& affected) {
    affected = 0;
    DefinitionState& ds = definitionState(model);
    clearWorkMarks(model);
    ds.tableChanges.clear();
    req.errorPosition = 0;
    req.nameInError.clear();
    if (!isExpressionKind(req.kind)) return prepareUdfDefinition(model, req, affected);
    req.status = kDefConcernsExpression;

    Pending p;
    p.kind = req.kind;
    p.entry = req.entry;
    const bool named = isNamedKind(req.kind);
    if (named && !req.name.empty()) {
        // The name is checked before an entry is added or changed, so a refusal here leaves
        // nothing to undo.
        if (int err = checkFieldName(model, req.name, req.entry)) {
            req.status = kDefConcernsName;
            return err;
        }
    }
    trimRight(req.expression);
    compileState(model).definitionMode = true;

    if (!p.entry) {
        if (!named) return kErrSyntax;  // a condition or validation needs its entry
        p.mode = 0;
        FieldEntry* e = model.AddFieldEntry();
        if (!e) {
            req.status = kDefConcernsMemory;
            return kErrNoMemory;
        }
        e->fieldFlags = kFfUserDefined;
        e->tableSlot = kClassReport;
        e->sourceIndex = -1;
        p.entry = e;
    } else {
        p.mode = 1;
        FieldEntry* e = p.entry;
        int index = model.GetFieldIndex(e);
        // The old values are copied before the first change to the entry, because both a failed
        // check and a later cancel rebuild the entry from them.
        p.oldName = e->name;
        p.oldFlags = e->fieldFlags;
        p.oldTable = e->tableSlot;
        p.oldSource = e->sourceIndex;
        p.oldOption = e->optionFlags;
        if (req.kind == DefTotalCondition) {
            p.oldText = e->totalCondText;
            p.oldCode = e->totalCondCode;
        } else if (req.kind == DefValidation) {
            if (ValidationSlot* v = validationSlot(model, e)) {
                p.oldValidation = *v;
                p.hadValidation = true;
            }
        } else {
            p.oldText = e->exprText;
            p.oldCode = e->code;
            // These answers describe the entry before the change. Apply uses hasUsers and isLinked
            // later, when the old code and type are gone from the entry.
            p.hasUsers = findFieldUser(model, index) != nullptr;
            p.isLinked = isLinkField(model, index);
            p.totaled = isTotaled(model, index);
            p.sortedOrGrouped = sortedOrGrouped(model, index);
            p.usedByQuery = usedByQuery(model, index);
        }
    }
    FieldEntry* e = p.entry;
    const int index = model.GetFieldIndex(e);
    // From here on a refusal has to leave through this helper. It puts the entry back, or deletes
    // it if it is new, and clears the marks that the trial compiles set on other entries.
    auto fail = [&](int code) {
        restoreEntry(model, p);
        clearWorkMarks(model);
        compileState(model).definitionMode = false;
        return code;
    };

    // The new name is stored before compiling, so that an expression naming its own calculation is
    // judged under the name it will have. A failure puts the old name back.
    if (named && !req.name.empty()) e->name = req.name;
    // An empty condition or validation means removal. Nothing is changed yet: apply does the
    // clearing, and a cancel merely writes the same values back.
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
    // The calculation setting lasts for this one compile. It is set back to 4 before the error is
    // looked at, so a failed compile cannot leave it behind.
    compileState(model).sqlKind = req.kind == DefCalculation ? 1 : 4;
    int err = compileExpression(model, req.expression, out, named ? e : nullptr);
    compileState(model).sqlKind = 4;
    if (err) {
        req.errorPosition = out.position;
        return fail(err);
    }
    const CompileState& cs = compileState(model);
    // The limit covers the text, one more position and the spare room the compiler asked for, with
    // a negative room counted as zero. An expression of 20 characters with textRoom 6 needs 27 and
    // is stored padded to 26 characters; the blanks give later renames room to grow.
    std::size_t need = req.expression.size() + 1 + std::size_t(std::max(cs.textRoom, 0));
    if (need > std::size_t(kExprTextLimit)) return fail(kErrTextOverflow);
    // The stored form: upper case outside quotes, hard blanks inside them.
    p.newText =
        storedExpressionText(req.expression, static_cast<unsigned char>(model.compare.spaceDotChar), cs.sqlEdition);
    p.newText.resize(need - 1, ' ');
    // The code lies in an area of the model, not in the compile output, so it is copied before the
    // trial compiles of other entries begin.
    const std::uint8_t* code = codeArea(model);
    p.newCode.assign(code, code + out.codeLength);
    const std::uint32_t newType = out.typeFlags & kFfTypeMask;

    if (named) {
        // A new entry never counts as type-changed, since it has no users to upset; apply tests
        // mode 0 separately where it matters. Its old code is empty, so new code does count as
        // changed.
        p.typeChanged = p.mode == 1 && newType != (p.oldFlags & kFfTypeMask);
        p.codeChanged = p.newCode != p.oldCode;
        // A negative home table leaves the entry where it is. A move is recorded with the old
        // table only for an existing entry, because nothing can refer to a new one yet.
        if (out.homeTable >= 0 && out.homeTable != e->tableSlot) {
            p.tableChanged = p.mode == 1;
            if (p.tableChanged) ds.tableChanges.push_back({e, e->tableSlot});
            e->tableSlot = std::uint8_t(out.homeTable);
        }
        // Only the type and dependency bits are replaced by the compiler's answer. The other bits
        // of the entry, such as its link flag, survive the redefinition.
        e->fieldFlags = (e->fieldFlags & ~(kFfTypeMask | kDependencyBits)) |
                        (out.typeFlags & (kFfTypeMask | kDependencyBits)) | kFfUserDefined | kFfCalculation;
        // This is the link that breaksRunningTotalQuery follows from a calculation to the total
        // behind it, so it must be stored before the checks below.
        e->sourceIndex = out.totalField;
        e->code = p.newCode;
        e->exprText = p.newText;
        if (req.kind == DefParameter) e->optionFlags |= 0x10;
        // Duplicates stand on the same table as their original. Their previous tables are
        // remembered, since they need not be derivable from the entry afterwards.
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
        ValidationSlot* v = validationSlot(model, e, true);
        v->text = p.newText;
        v->code = p.newCode;
        v->type = newType;
    }

    // A changed type: which definitions that use the entry stop compiling.
    std::vector<std::pair<FieldEntry*, std::vector<std::uint8_t>>> setAside;
    // Two marks spread through the users until no more are found. kFfMarked means that an entry
    // fails to compile, kFfWorkMark that it still compiles. If B reads the changed entry and C
    // reads B, B is tried first and, whatever the result, its mark makes C a candidate. Each round
    // marks one unmarked entry, so the loop ends.
    if (p.typeChanged && p.hasUsers) {
        e->fieldFlags |= kFfMarked;
        for (;;) {
            FieldEntry* user = nullptr;
            for (auto& up : model.fields) {
                FieldEntry* f = up.get();
                if (f->isDuplicate() || (f->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
                const auto* c = entryCode(*f);
                if (!c || c->empty()) continue;
                for (auto& mk : model.fields) {
                    if (!(mk->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
                    if (codeRefersToField(*c, model.GetFieldIndex(mk.get()))) {
                        user = f;
                        break;
                    }
                }
                if (user) break;
            }
            if (!user) break;
            // The last argument is false for this trial, where apply passes true. If the query
            // entry itself no longer compiles, the whole definition is refused instead of being
            // counted as one more affected entry.
            if (recompileField(model, *user, false) == 0) {
                user->fieldFlags |= kFfWorkMark;
            } else {
                if (model.GetFieldIndex(user) == exprState(model).queryEntry) return fail(kErrTypeUsedInQuery);
                user->fieldFlags |= kFfMarked;
            }
        }
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f == e || f->isDuplicate() || !(f->fieldFlags & kFfMarked)) continue;
            if (f->isUserDefined()) ++p.affected;
            // Apply will drop the code of these entries, so it is taken out while circles are
            // searched. Otherwise a path through a definition that is about to lose its code could
            // be reported as a circle.
            if (auto* c = const_cast<std::vector<std::uint8_t>*>(entryCode(*f))) {
                setAside.push_back({f, std::move(*c)});
                c->clear();
            }
        }
    }

    // A validation is not searched, because it is not the entry's value: reading the entry it
    // belongs to makes no circle.
    FieldEntry* circle = nullptr;
    if (req.kind != DefValidation) circle = findCircularDefinition(model, e);
    // The code goes back before any of the checks below can fail, because restoreEntry knows
    // nothing of these other entries and their code would be lost.
    for (auto& [f, c] : setAside) *const_cast<std::vector<std::uint8_t>*>(entryCode(*f)) = std::move(c);

    int check = 0;
    if (named) {
        const std::uint32_t flags = e->fieldFlags;
        std::uint8_t relation = 0;
        const bool linked = isLinkField(model, index, &relation);
        // The SQL edition links through join columns; a logical one is
        // allowed, the other link checks hold for them too.
        const bool joined = cs.sqlEdition && ds.uses.isJoinColumn && ds.uses.isJoinColumn(index);
        const bool sorted = sortedOrGrouped(model, index);
        const bool query = usedByQuery(model, index);
        // The first matching test decides the error, so the order is visible to the user. A
        // calculation that depends on the page number and is both sorted and linked gets
        // kErrSortPageNumber, because sorting is tested before linking.
        if (req.kind == DefParameter && !isSingleConstant(p.newCode))
            check = kErrDefaultNotConstant;
        else if ((flags & kFfTotalDerived) && breaksRunningTotalQuery(model, *e, index))
            check = kErrRunningTotalChange;
        else if ((flags & kFfTotalDerived) && ds.uses.bandLineConditionsPass && !ds.uses.bandLineConditionsPass())
            check = kErrPageTotalLine;
        else if ((flags & kFfTotalDerived) && sorted)
            check = (e->kindFlags & kKfPreTotal) && (e->useFlags & 0x04) ? kErrTotalsSort : kErrSortRunningTotal;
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
            auto isKeyed = [](std::uint32_t t) { return (t & (kFfNumeric | kFfDate | kFfDateTime)) != 0; };
            // Going from number to character sets this, and so does the reverse. Number to date
            // does not, since both types are keyed, so an ordinary link accepts that change unless
            // it is a record-number link.
            const bool charToKeyed = (isChar(p.oldFlags) && isKeyed(flags)) || (isKeyed(p.oldFlags) && isChar(flags));
            if ((relation & kRelRecordNumber) || (!(relation & kRelScan) && charToKeyed)) check = kErrTypeLinking;
        }
        if (!check && p.typeChanged && p.totaled) check = kErrTypeTotaled;
    } else if (out.typeFlags & kFfTotalDerived) {
        check = kErrConditionOnTotal;
    } else if (newType == kFfMemo) {
        check = kErrConditionMemo;
    }
    if (!check && circle) {
        check = kErrCircular;
        // When the circle runs through another entry, its stored name is reported. When it closes
        // on the entry itself, the name from the request is used.
        req.nameInError = circle != e ? circle->name : req.name;
    }
    // SQL edition: a redefinition that cannot be put into SQL may not reach
    // a join field that must be translated.
    if (!check && named && p.mode == 1 && cs.sqlEdition && ds.uses.translatesToSql &&
        !ds.uses.translatesToSql(p.newCode, *e)) {
        // Marks left from the trial compiles would be taken for dependents here, so they are
        // cleared before the entry is marked and the mark is spread. Any marked link field without
        // bit 0x4000 in useFlags then refuses the change.
        clearWorkMarks(model);
        e->fieldFlags |= kFfWorkMark;
        markDependentFields(model);
        for (auto& up : model.fields)
            if ((up->fieldFlags & (kFfWorkMark | kFfMarked)) && (up->fieldFlags & kFfLinkField) &&
                !(up->useFlags & 0x4000))
                check = kErrSqlJoinUntranslatable;
        clearWorkMarks(model);
    }
    if (check) return fail(check);

    affected = p.affected;
    p.active = true;
    ds.pending = std::move(p);
    compileState(model).definitionMode = false;
    return 0;
}

void applyFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req) {
    DefinitionState& ds = definitionState(model);
    if (!isExpressionKind(req.kind)) {
        applyUdfDefinition(model, req);
        return;
    }
    // The pending record is taken out and emptied first, so a second apply finds nothing active
    // and returns without touching the model.
    Pending p = std::move(ds.pending);
    ds.pending = Pending{};
    if (!p.active || !p.entry) return;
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

    if (p.mode == 1 && (p.typeChanged || p.tableChanged)) {
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f == e || f->isDuplicate()) continue;
            const bool calc = (f->fieldFlags & kFfCalculation) != 0;
            // Without users there is no code to rebuild. Instead, calculations that have a text
            // but no code get another try, since the change may let them compile now.
            if (!p.hasUsers) {
                if (calc && f->code.empty() && !f->exprText.empty()) recompileField(model, *f, true);
                continue;
            }
            const auto* c = entryCode(*f);
            if (!c || c->empty() || !codeRefersToField(*c, index)) continue;
            // An entry that prepare has already found failing is not compiled again. The pass
            // below takes its code away.
            if (f->fieldFlags & kFfMarked) continue;
            if (recompileField(model, *f, true) != 0) f->fieldFlags |= kFfMarked;
        }
        // Definitions that no longer compile lose their code: they must be
        // edited before the report runs.
        for (auto& up : model.fields) {
            FieldEntry* f = up.get();
            if (f != e && !f->isDuplicate() && (f->fieldFlags & kFfMarked)) {
                // A total loses just the code of its condition, a calculation its own code. The
                // text stays in both cases, so the definition can still be edited and compiled
                // again.
                if (f->isTotal())
                    f->totalCondCode.clear();
                else if (f->fieldFlags & kFfCalculation)
                    f->code.clear();
            }
        }
        // Recompiling the users can move some of them to another table in turn, so the references
        // to those are brought up to date as well.
        rewriteMovedFields(model);
    }

    if (isNamedKind(p.kind)) {
        // Links through the entry compare keys of its new type. The SQL
        // edition's joins carry no key type.
        if (p.isLinked && p.typeChanged && !compileState(model).sqlEdition) {
            // Each table slot from 1 up that links through this entry gets the new key letter: N
            // for a numeric type, D for a date or date-time, and C for anything else. Changing a
            // calculation from number to date thus turns N into D.
            const std::uint32_t t = e->valueType();
            const char key = (t & kFfNumeric) ? 'N' : (t & (kFfDate | kFfDateTime)) ? 'D' : 'C';
            for (int i = 1; i < kMaxTables; ++i)
                if (const TableSlot* s = model.Slot(i); s && s->linkField == index) ds.linkKeyTypes[i] = key;
        }
        // A new entry or a new type takes the default format and a freshly computed width. With an
        // unchanged type the existing format is kept and the width is only checked against the new
        // code.
        if (p.mode == 0 || p.typeChanged) {
            setDefaultFormat(model, *e);
            if (e->valueType() == kFfMemo) e->picture = 0x41;
            computeExpressionWidth(model, e->code.data(), e->code.size(), *e);
        } else {
            validateExpressionWidth(model, e->code.data(), e->code.size(), *e);
            // Type 0 is character. The width of such a value can change without its type changing,
            // so the entries that use it are measured again.
            if (e->valueType() == 0) remeasureCharacterUsers(model, *e);
        }
        // Duplicates take over the format together with the new type, since their old picture and
        // decimals belonged to the old one.
        if (p.typeChanged)
            for (auto& up : model.fields)
                if (up->isDuplicate() && up->sourceIndex == index) {
                    up->picture = e->picture;
                    up->format2 = e->format2;
                    up->displayWidth = e->displayWidth;
                    up->decimals = e->decimals;
                }
        // Prepare has already stored the new name in the entry, as renameInExpressions requires.
        // The table number is -1 because a field rename goes by the field index.
        if (p.mode == 1 && p.oldName != e->name) {
            renameInExpressions(model, RenameField, index, -1, p.oldName, e->name);
            for (auto& up : model.fields)
                if (up->isDuplicate() && up->sourceIndex == index) up->name = e->name;
        }
    }

    // The marks now serve another purpose, finding whatever depends on the changed code, so those
    // of the compile pass must go first. If a sort field reads a calculation that reads this
    // entry, the mark reaches it and the caller is told to sort again.
    clearWorkMarks(model);
    if (p.codeChanged) {
        e->fieldFlags |= kFfWorkMark;
        markDependentFields(model);
        for (auto& up : model.fields) {
            if (!(up->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
            int i = model.GetFieldIndex(up.get());
            if (sortedOrGrouped(model, i) || usedByQuery(model, i) || (up->fieldFlags & kFfLinkField))
                req.status |= kDefStatusResort;
        }
        clearWorkMarks(model);
    }
    // The caller of a new definition had no entry to pass in, so it gets the one that prepare
    // created.
    req.entry = e;
    if (p.kind == DefCalculation) model.host->updateDataDictionaryCalc(*e);
}

// Takes back a successful prepare. A new function or entry is removed, an edited one gets its
// saved state again, and with nothing pending only marks and recorded table changes are cleared.
void cancelFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req) {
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
    ds.tableChanges.clear();
    if (p.active) restoreEntry(model, p);
    clearWorkMarks(model);
    (void)req;
}

// Compiles against a scratch function or entry that is removed again whether or not the compile
// succeeds. Beyond the name and the compile it tests only the result type of a total condition.
// The sort, link, query and circle checks belong to prepare, which may therefore still refuse a
// definition that passes here.
int checkFieldDefinition(CKzComposite& model, FieldDefinitionRequest& req) {
    req.status = kDefConcernsExpression;
    req.errorPosition = 0;
    if (!isExpressionKind(req.kind)) {
        UdfList& udfs = modelUdfs(model);
        UdfEntry& scratch = udfs.add();
        std::string body = req.expression;
        trimRight(body);
        int position = 0;
        int rc = compileUdf(model, scratch, req.name, body, position);
        udfs.remove(&scratch);
        req.errorPosition = position;
        if (rc && isDeclarationError(rc)) req.status = kDefConcernsName;
        return rc;
    }
    if (isNamedKind(req.kind) && !req.name.empty()) {
        if (int err = checkFieldName(model, req.name, req.entry)) {
            req.status = kDefConcernsName;
            return err;
        }
    }
    trimRight(req.expression);
    // For a condition or validation an empty text is valid, because it asks for removal. A named
    // definition must have an expression.
    if (req.expression.empty()) return req.kind == DefTotalCondition || req.kind == DefValidation ? 0 : kErrSyntax;
    FieldEntry* scratch = model.AddFieldEntry();
    if (!scratch) {
        req.status = kDefConcernsMemory;
        return kErrNoMemory;
    }
    scratch->fieldFlags = kFfUserDefined;
    scratch->tableSlot = kClassReport;
    scratch->sourceIndex = -1;
    // The scratch entry stands for the calculation as OK will store it: it
    // answers to the name in the box (an edited entry gives its name up
    // meanwhile), so an expression that names its own calculation, or the
    // old name of one being renamed, gets the answer OK will give.
    FieldEntry* edited = isNamedKind(req.kind) ? req.entry : nullptr;
    std::string editedName;
    if (edited) {
        scratch->fieldFlags = edited->fieldFlags | kFfUserDefined;
        scratch->tableSlot = edited->tableSlot;
        scratch->displayWidth = edited->displayWidth;
        scratch->decimals = edited->decimals;
        // The name is moved out so that two entries never answer to the same one during the
        // compile. If the name box is empty, the scratch entry takes this old name.
        editedName = std::move(edited->name);
        edited->name.clear();
    }
    if (isNamedKind(req.kind)) scratch->name = !req.name.empty() ? req.name : editedName;
    CompileOutput out;
    compileState(model).sqlKind = req.kind == DefCalculation ? 1 : 4;
    int err = compileExpression(model, req.expression, out, scratch);
    compileState(model).sqlKind = 4;
    req.errorPosition = out.position;
    // The edited entry gets its name back before the error is returned, so a failed compile leaves
    // the model as it was.
    if (edited) edited->name = std::move(editedName);
    model.DeleteFieldEntry(scratch, 2);
    if (err) return err;
    if (req.kind == DefTotalCondition) {
        if (out.typeFlags & kFfTotalDerived) return kErrConditionOnTotal;
        if ((out.typeFlags & kFfTypeMask) == kFfMemo) return kErrConditionMemo;
    }
    return 0;
}

}  // namespace kz::expr
