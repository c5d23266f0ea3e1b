/*
 * Adds, changes, deletes and describes the joins of a report's tables. A join is held in two
 * places: SqlTables keeps its kinds and field pairs by slot, and the record model keeps the table
 * slot, its link field and relation bits, so both must change together. applyJoin checks the form
 * and alias, then runs addJoin or changeJoin, which bind to-field names to field indexes, store
 * the pairs, link the slot and rebuild the evaluation order. deleteJoin marks dependent fields
 * before it asks the user. Callers pass 1-based positions, which joinSlotAt turns into slots.
 */
#include "dialogs/sql/joins.h"

#include <algorithm>
#include <optional>

#include "dialogs/data/master_table.h"
#include "dialogs/fields/dependency_question.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/expression_services.h"
#include "model/model_host.h"
#include "model/relation_change.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"
#include "sql/select_builder.h"
#include "sql/sql_tables.h"
#include "sql/table_names.h"

namespace kz::sqldlg {

namespace {

constexpr std::uint32_t kMissingFromTable = 0x100;  // useFlags of a placeholder
// The type flags that two joined fields must share. A field with none of them set counts as
// character, so 0 is a type of its own here and not "unknown".
constexpr std::uint32_t kJoinTypeBits = kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical;

// The texts whose ids the Xbase edition's relations use for their own.
constexpr const char* kEditJoinCaption = "Edit Join";
constexpr const char* kDeleteJoinCaption = "Delete Join";
constexpr const char* kJoinChanged = "the join is changed.";
constexpr const char* kJoinRemoved = "the join is removed.";
constexpr const char* kDeleteJoinQuestion = "Delete join?";
constexpr const char* kFromFieldMissing = "From-field is no longer in table";

std::string text(unsigned id) { return stringTableString(id); }

// Inverse of unmatchedOf. A number outside the enum falls to Inner, so a bad form value never
// produces an outer join.
sql::JoinKind kindOf(int unmatched) {
    switch (unmatched) {
    case kUnmatchedLeft: return sql::JoinKind::LeftOuter;
    case kUnmatchedRight: return sql::JoinKind::RightOuter;
    default: return sql::JoinKind::Inner;
    }
}

// Turns the stored kind back into the radio button number. Together with kindOf it must
// round-trip, or opening and accepting an unchanged join would alter it: kUnmatchedRight (2)
// becomes RightOuter and comes back as 2.
int unmatchedOf(sql::JoinKind kind) {
    switch (kind) {
    case sql::JoinKind::LeftOuter: return kUnmatchedLeft;
    case sql::JoinKind::RightOuter: return kUnmatchedRight;
    default: return kUnmatchedNone;
    }
}

// Inverse of matchOf; a new match kind has to be added to both, since each default silently yields
// an exact match.
sql::MatchKind matchKindOf(int match) {
    switch (match) {
    case kMatchHigh: return sql::MatchKind::ApproximateHigh;
    case kMatchLow: return sql::MatchKind::ApproximateLow;
    default: return sql::MatchKind::Exact;
    }
}

int matchOf(sql::MatchKind kind) {
    switch (kind) {
    case sql::MatchKind::ApproximateHigh: return kMatchHigh;
    case sql::MatchKind::ApproximateLow: return kMatchLow;
    default: return kMatchExact;
    }
}

// The relation bits the slot keeps, as a report file stores them.
std::uint8_t relationBits(int match, int unmatched) {
    // Exactly one of the three unmatched patterns is chosen, then at most one match bit is added.
    // High match with kUnmatchedLeft gives 0x20 | 0x04 = 0x24, low match with kUnmatchedRight
    // gives 0x60 | 0x02 = 0x62, and an exact match adds nothing.
    std::uint8_t f = unmatched == kUnmatchedLeft ? 0x20 : unmatched == kUnmatchedRight ? 0x60 : 0x40;
    if (match == kMatchHigh) f |= 0x04;
    if (match == kMatchLow) f |= 0x02;
    return f;
}

// The name a field shows without a placeholder's "?_".
std::string plainName(const FieldEntry& e) {
    // The prefix goes only when the placeholder flag is set as well, so a real field whose name
    // happens to start with "?_" keeps it. A flagged "?_cust_id" becomes "cust_id".
    return isMissingField(e) && e.name.rfind("?_", 0) == 0 ? e.name.substr(2) : e.name;
}

// The field of a slot with a name (letter case ignored), a placeholder of
// that name too; -1 none.
int fieldOfSlot(const CKzComposite& model, int slot, const std::string& name) {
    // Returns an index into model.fields, which is what SqlTables stores in its pairs. Duplicates
    // and calculations are passed over because they can carry a table slot without being a column
    // of that table. The first match wins.
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const FieldEntry& e = *model.fields[i];
        if (e.isDuplicate() || e.tableSlot != slot || (e.fieldFlags & kFfCalculation)) continue;
        if (codepage::equalNoCase(plainName(e), name)) return static_cast<int>(i);
    }
    return -1;
}

std::string aliasOfSlot(const CKzComposite& model, int slot) {
    // The range is tested before the slot is looked up, so a field whose tableSlot is no real slot
    // number yields an empty alias.
    const TableSlot* t = slot >= 0 && slot < kMaxTables ? model.Slot(slot) : nullptr;
    return t ? t->alias : std::string();
}

void showError(CKzComposite& model, fields::CalcPrompts& prompts, EngineError code) {
    // Routes the model's error text to the dialog's own prompts. The callback has to return an
    // answer, and 1 is returned whatever the message was.
    model.ShowEngineErrorFor(
        [&prompts](std::string_view message) {
            prompts.error(message);
            return 1;
        },
        code);
}

// The question of the dependency dialog with the join's own caption and
// sentence in place of the relation's.
fields::DependencyQuestion joinQuestion(CKzComposite& model, int action) {
    // Takes the finished relation question and swaps one sentence in its heading. If the sentence
    // from the string table does not occur there, the heading stays as built and only the caption
    // changes.
    fields::DependencyQuestion q = fields::dependencyQuestion(model, action, "");
    const bool edit = action == fields::kEditRelation;
    const std::string relation = text(edit ? 183 : 184);
    const std::string join = edit ? kJoinChanged : kJoinRemoved;
    if (const auto at = q.heading.find(relation); at != std::string::npos) q.heading.replace(at, relation.size(), join);
    q.caption = edit ? kEditJoinCaption : kDeleteJoinCaption;
    return q;
}

// The from-field of a slot's join: its link field, counted.
void linkJoin(CKzComposite& model, int slot, int from, int match, int unmatched) {
    // Only adds a link: it sets the flag, raises linkCount by one and points the slot at the
    // field. An existing link must therefore be taken off first, as changeJoin does with
    // UnlinkTable. A null slot or field leaves everything unchanged.
    TableSlot* t = model.Slot(slot);
    FieldEntry* link = model.GetFieldEntry(from);
    if (!t || !link) return;
    link->fieldFlags |= kFfLinkField;
    ++link->linkCount;
    t->linkField = from;
    t->relationFlags = relationBits(match, unmatched);
}

// The pairs of the form as field indexes of the related slot; the first
// to-field the slot lacks is named in missing.
std::optional<std::vector<std::pair<int, int>>> bindPairs(const CKzComposite& model, int slot, const JoinForm& form,
                                                          std::string& missing) {
    // All or nothing: one name that cannot be bound discards the pairs collected so far. The
    // form's order is kept, which matters because the first pair supplies the link field and the
    // text of the one-line form.
    std::vector<std::pair<int, int>> pairs;
    for (const JoinPairForm& p : form.pairs) {
        const int to = fieldOfSlot(model, slot, p.to);
        // A placeholder is found by name too, but it stands for a column the table no longer has,
        // so it is refused like an absent field.
        if (to < 0 || isMissingField(*model.GetFieldEntry(to))) {
            missing = p.to;
            return std::nullopt;
        }
        pairs.emplace_back(p.from, to);
    }
    return pairs;
}

// What deleting the joined table of a slot removes, as the relations'
// delete check marks it (the joins are numbered by slot, not by the
// relation tree): its fields and every calculation and total reading the
// table; refused when a field that goes links another table. The model's
// delete then finds the slot it names.
EngineError checkTableDelete(CKzComposite& model, int slot, std::uint32_t& fieldsLost) {
    fieldsLost = 0;
    TableSlot* t = model.Slot(slot);
    // DeleteRelation takes no slot argument, so the slot left here is how it learns what to
    // delete. It stays set after Ok; a caller that backs out must reset it, as deleteJoin does.
    model.relationChange.slot = t;
    model.relationChange.slotIndex = t ? slot : -1;
    if (!t) return EngineError::InternalSetup;
    model.engine.countAllMarked = model.HasMemoFields() ? 1 : 0;
    model.host->markUsedFields(false);
    model.ClearFieldMarks();
    // The table's own fields get the work mark before dependants are searched. User-defined fields
    // do not get it here, even when they carry this slot.
    for (auto& f : model.fields) {
        f->newFieldMark = false;
        if (f->tableSlot == slot && !(f->fieldFlags & kFfUserDefined)) f->fieldFlags |= kFfWorkMark;
    }
    // Each round marks one field that reads the table and asks again. The search ends when no user
    // is found or when the one found is already marked; the guard bounds it to one round more than
    // there are fields, so it ends in any case.
    for (std::size_t guard = 0; guard <= model.fields.size(); ++guard) {
        FieldEntry* user = model.expressions().findTableUser(model, slot);
        if (!user || (user->fieldFlags & (kFfWorkMark | kFfMarked))) break;
        user->fieldFlags |= kFfWorkMark;
    }
    // Extends the marks to everything that depends on the marked fields. On refusal the slot is
    // withdrawn, so no later delete can act on it, but the field marks stay for the caller to
    // clear.
    if (const EngineError rc = model.MarkDependentFieldsCheckLinks(); rc != EngineError::Ok) {
        model.relationChange.slot = nullptr;
        return rc;
    }
    fieldsLost = model.CountMarkedFields();
    return EngineError::Ok;
}

// A joined table's link field no longer in its table: the join must be
// edited before its statement can mean anything.
bool linkFieldMissing(const CKzComposite& model, const sql::SqlTables& tables) {
    // Looks at the first pair of each join only, since its from-field is the one linkJoin makes
    // the slot's link field.
    for (int s : joinSlots(model)) {
        const auto& pairs = tables.joinPairs(s);
        const FieldEntry* link = pairs.empty() ? nullptr : model.GetFieldEntry(pairs.front().first);
        if (link && isMissingField(*link)) return true;
    }
    return false;
}

// After a join change the report's statement is tried (when the setting
// asks for it); a refusal is only a warning, the change stays.
void tryStatement(const CKzComposite& model, sql::SqlTables& tables) {
    if (!linkFieldMissing(model, tables)) tables.TryJoinStatement();
}

// After a join was stored: levels, tree and evaluation order again.
void rebuildOrder(CKzComposite& model) {
    // Levels and tree come before the evaluation order, which is built on the new links. A
    // circular dependency is reported to the user, but the stored join is not taken back.
    model.ComputeTableLevels();
    model.BuildRelationTree();
    if (FieldEntry* circular = model.BuildEvaluationOrder()) model.ShowEvaluationOrderError(*circular);
}

// The checks of the form before the record model is asked, in the order
// of the editor's OK.
bool formChecked(const CKzComposite& model, const JoinForm& form, fields::CalcPrompts& prompts, JoinOkResult& r) {
    // The focus is set once for all the pair checks; only the check for the related table, which
    // comes last, changes it. Pairs are tested in order and the first failure ends the check, so
    // the user sees one message at a time.
    r.focus = JoinFocus::FromField;
    if (form.pairs.empty()) {
        prompts.error(text(kStrSelectAField));
        return false;
    }
    for (const JoinPairForm& p : form.pairs) {
        const FieldEntry* from = model.GetFieldEntry(p.from);
        // A new JoinPairForm starts with from = -1, so a pair the user never filled in ends here.
        if (!from) {
            prompts.error(text(kStrSelectAField));
            return false;
        }
        if (isMissingField(*from)) {
            prompts.error(kFromFieldMissing);
            return false;
        }
        if (p.to.empty()) {
            prompts.error(text(kStrSelectAField));
            return false;
        }
        if (p.toMissing) {
            prompts.error(text(kStrToFieldMissing));
            return false;
        }
    }
    if (form.table.empty()) {
        r.focus = JoinFocus::None;
        prompts.error(text(kStrSelectRelatedTable));
        return false;
    }
    return true;
}

JoinOkResult addJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, JoinForm& form,
                     fields::CalcPrompts& prompts) {
    // Order matters: the table must be open before the to-field names can be bound to indexes, and
    // the pairs must be bound before anything is stored. formChecked has already refused an empty
    // pair list, so pairs.front() is valid below.
    std::string path = form.table;
    int slot = -1;
    const EngineError rc = model.source().openTable(path, slot, true, form.alias.c_str());
    if (rc != EngineError::Ok) {
        // The data source's own message says more than the engine's code, so it is preferred
        // whenever there is one.
        if (!tables.lastError().empty())
            prompts.error(tables.lastError());
        else
            showError(model, prompts, rc);
        return {false, JoinFocus::None};
    }
    std::string missing;
    const auto pairs = bindPairs(model, slot, form, missing);
    if (!pairs) {
        // The table was opened only for this join, so it is closed again before the refusal;
        // otherwise the report would keep a table that nothing joins.
        model.CloseTable(slot, true);
        prompts.error(text(kStrToFieldMissing) + ": " + missing);
        return {false, JoinFocus::FromField};
    }
    tables.SetJoin(slot, kindOf(form.unmatched), matchKindOf(form.match), *pairs);
    linkJoin(model, slot, form.pairs.front().from, form.match, form.unmatched);
    // Marks every field the new table brought in as new, before the order is rebuilt and the
    // duplicate names are qualified.
    for (auto& f : model.fields)
        if (f->tableSlot == slot) f->newFieldMark = true;
    rebuildOrder(model);
    model.QualifyDuplicateFieldNames(slot);
    tryStatement(model, tables);
    doc.DiscardSortFile();
    model.host->updateDataDictionary(slot, std::string());
    data::refreshAfterTableChange(doc, model, std::string(), form.alias);
    return {true, JoinFocus::None};
}

JoinOkResult changeJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int slot, JoinForm& form,
                        fields::CalcPrompts& prompts) {
    TableSlot* t = model.Slot(slot);
    const std::string oldAlias = t->alias;
    // The path is compared without letter case, but the alias test further down is exact. Changing
    // "orders" to "Orders" as an alias therefore goes through the replacement, while the same
    // change in the path alone does not.
    const bool tableChanged = !codepage::equalNoCase(form.table, t->path);
    // The join as it stands, by names on the related side: a replaced
    // table gives its fields new entries.
    JoinForm before;
    loadJoin(model, tables, joinPositionOf(model, oldAlias), before);
    // Called on the way out of a refused change, after the model's fields were matched again, so
    // that the names are looked up among the entries that are now in place.
    const auto restore = [&] {
        std::string ignored;
        if (const auto pairs = bindPairs(model, slot, before, ignored))
            tables.SetJoin(slot, kindOf(before.unmatched), matchKindOf(before.match), *pairs);
    };
    if (tableChanged || oldAlias != form.alias) {
        model.ClearFieldMarks();
        model.BeginTableEdit();
        EngineError rc = model.ReplaceTable(slot, form.table, form.alias);
        // This first matching, with false, comes before the user is asked; it is what the marked
        // fields are counted from. The call with true follows on both paths, after either the
        // cancellation or the consent.
        if (rc == EngineError::Ok) rc = model.MatchFieldsToNewTable(false);
        if (rc != EngineError::Ok) {
            model.CancelTableReplacement();
            model.MatchFieldsToNewTable(true);
            model.ClearFieldMarks();
            restore();
            if (!tables.lastError().empty() && rc == EngineError::CannotOpenTable)
                prompts.error(tables.lastError());
            else
                showError(model, prompts, rc);
            return {false, JoinFocus::None};
        }
        // The question is put only when at least one field is marked. Saying no cancels the
        // replacement and returns the focus to OK, so the user can go on editing the form.
        if (model.CountMarkedFields() > 0 && !prompts.confirmDependents(joinQuestion(model, fields::kEditRelation))) {
            model.CancelTableReplacement();
            model.MatchFieldsToNewTable(true);
            model.SortObjectsByPosition(false);
            model.ClearFieldMarks();
            restore();
            return {false, JoinFocus::Ok};
        }
        model.MatchFieldsToNewTable(true);
        // The slot is fetched again after the replacement instead of using the pointer taken at
        // the start.
        t = model.Slot(slot);
        t->alias = form.alias;
    }
    std::string missing;
    const auto pairs = bindPairs(model, slot, form, missing);
    if (!pairs) {
        // Only a replaced table can lack a to-field the list offered.
        restore();
        prompts.error(text(kStrToFieldMissing) + ": " + missing);
        return {false, JoinFocus::FromField};
    }
    // The old link has to go before linkJoin runs, because linkJoin only counts upwards and the
    // old from-field would stay linked.
    model.UnlinkTable(slot);
    tables.SetJoin(slot, kindOf(form.unmatched), matchKindOf(form.match), *pairs);
    linkJoin(model, slot, form.pairs.front().from, form.match, form.unmatched);
    // A to-field placeholder no pair names any more leaves the report.
    for (std::size_t i = model.fields.size(); i-- > 0;) {
        FieldEntry* f = model.fields[i].get();
        // Fields that are still in the table stay, and so does a placeholder that serves as link
        // field, because another join hangs on it. The loop runs backwards so that removing an
        // entry does not move the ones still to be visited, whose indexes are compared with the
        // pairs.
        if (f->tableSlot != slot || !isMissingField(*f) || (f->fieldFlags & kFfLinkField)) continue;
        const int index = static_cast<int>(i);
        if (std::none_of(pairs->begin(), pairs->end(), [index](const auto& p) { return p.second == index; }))
            model.DeleteFieldEntry(f, 1);
    }
    rebuildOrder(model);
    if (tableChanged) model.QualifyDuplicateFieldNames(slot);
    tryStatement(model, tables);
    doc.DiscardSortFile();
    model.host->updateDataDictionary(slot, std::string());
    data::refreshAfterTableChange(doc, model, oldAlias, form.alias);
    return {true, JoinFocus::None};
}

}  // namespace

std::string defaultTableAlias(const CKzComposite& model, const std::string& table) {
    // "owner.table" or "database.owner.table": the alias comes from the
    // table, not from the owner (every table of one owner would share it).
    std::string alias;
    model.MakeDefaultAlias(sql::tableAliasBase(table, true), alias);
    return alias;
}

bool isMissingField(const FieldEntry& e) { return (e.useFlags & kMissingFromTable) != 0; }

std::uint32_t joinTypeBits(const FieldEntry& e) { return e.fieldFlags & kJoinTypeBits; }

bool isJoinFromField(const FieldEntry& e) {
    // A placeholder passes, so a broken join can still show its from-field; isJoinToField turns
    // placeholders away and formChecked refuses them on OK.
    if (e.isDuplicate() || e.isTotal() || e.isMemo() || e.isUserDefined()) return false;
    if (e.fieldFlags & (kFfCalculation | kFfRecordNumberDepend | kFfPageDepend)) return false;
    return e.tableSlot < kMaxTables && !e.name.empty();
}

bool isJoinToField(const FieldEntry& e, const FieldEntry* from) {
    // Starts from the from-field rules and narrows them. Without a from-field every type is
    // offered.
    if (!isJoinFromField(e) || isMissingField(e) || (e.fieldFlags & kFfLogical)) return false;
    if (!from) return true;
    const std::uint32_t want = joinTypeBits(*from);
    // No type bits on the from-field means character, and then the to-field must have none either.
    // Otherwise one shared bit is enough, so a numeric from-field accepts numeric to-fields and
    // rejects dates and character fields.
    return want == 0 ? joinTypeBits(e) == 0 : (joinTypeBits(e) & want) != 0;
}

std::vector<int> joinSlots(const CKzComposite& model) {
    std::vector<int> slots;
    // Slot 0 is the master table, which is joined to nothing, so counting starts at 1. Slots may
    // have gaps: with 1, 3 and 4 in use the result is {1, 3, 4}.
    for (int s = 1; s < kMaxTables; ++s)
        if (model.Slot(s)) slots.push_back(s);
    return slots;
}

int joinSlotAt(const CKzComposite& model, int position) {
    const std::vector<int> slots = joinSlots(model);
    // With slots {1, 3, 4}, position 2 gives slot 3, while positions 0 and 4 give -1. Positions
    // shift when an earlier join is deleted, so a stored position must not outlive a deletion.
    return position >= 1 && position <= static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(position - 1)]
                                                                       : -1;
}

int joinPositionOf(const CKzComposite& model, const std::string& alias) {
    const std::vector<int> slots = joinSlots(model);
    // Returns the first table whose alias matches, ignoring letter case; a caller relies on
    // aliases being distinct in that sense. The master table is not searched.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (codepage::equalNoCase(model.Slot(slots[i])->alias, alias)) return static_cast<int>(i) + 1;
    return 0;
}

bool loadJoin(const CKzComposite& model, const sql::SqlTables& tables, int position, JoinForm& form) {
    const int slot = joinSlotAt(model, position);
    if (slot < 0) return false;
    const TableSlot& t = *model.Slot(slot);
    // The form is emptied only after the position proved valid, so a failed call leaves the
    // caller's form untouched.
    form = {};
    form.table = t.path;
    form.alias = t.alias;
    form.match = matchOf(tables.joinMatch(slot));
    form.unmatched = unmatchedOf(tables.joinKind(slot));
    for (const auto& [from, to] : tables.joinPairs(slot)) {
        JoinPairForm p;
        p.from = from;
        // From-fields are kept as indexes, to-fields as plain names, because replacing the related
        // table gives it new entries. An index without an entry leaves the name empty, which
        // formChecked refuses.
        if (const FieldEntry* e = model.GetFieldEntry(to)) {
            p.to = plainName(*e);
            p.toMissing = isMissingField(*e);
        }
        form.pairs.push_back(std::move(p));
    }
    return true;
}

std::string formatJoin(const CKzComposite& model, const sql::SqlTables& tables, int position) {
    const int slot = joinSlotAt(model, position);
    if (slot < 0) return {};
    const TableSlot& t = *model.Slot(slot);
    const auto& pairs = tables.joinPairs(slot);
    bool broken = false;
    // Every pair is examined although only the first is printed, so the leading "? " can point at
    // a pair the line does not show.
    for (const auto& [from, to] : pairs) {
        const FieldEntry* a = model.GetFieldEntry(from);
        const FieldEntry* b = model.GetFieldEntry(to);
        if (!a || !b || isMissingField(*a) || isMissingField(*b)) broken = true;
    }
    std::string s = broken ? "? " : "";
    switch (tables.joinMatch(slot)) {
    case sql::MatchKind::ApproximateLow: s += "approxlo("; break;
    case sql::MatchKind::ApproximateHigh: s += "approxhi("; break;
    default: s += "join("; break;
    }
    const FieldEntry* from = pairs.empty() ? nullptr : model.GetFieldEntry(pairs.front().first);
    const FieldEntry* to = pairs.empty() ? nullptr : model.GetFieldEntry(pairs.front().second);
    if (!from || !to) return s + aliasOfSlot(model, 0) + "," + t.alias + ")";
    // Two pairs with a low match and left outer kind read like "approxlo(O.day..., R.day...,
    // related-blank)"; the dots stand for the further pairs.
    const std::string more = pairs.size() > 1 ? "..." : "";
    s += aliasOfSlot(model, from->tableSlot) + "." + plainName(*from) + more + ", ";
    s += t.alias + "." + plainName(*to) + more + ", ";
    switch (tables.joinKind(slot)) {
    case sql::JoinKind::LeftOuter: s += "related-blank)"; break;
    case sql::JoinKind::RightOuter: s += "initial-blank)"; break;
    default: s += "skip)"; break;
    }
    return s;
}

std::string describeJoin(const CKzComposite& model, const sql::SqlTables& tables, int position) {
    const int slot = joinSlotAt(model, position);
    if (slot < 0) return {};
    const auto& pairs = tables.joinPairs(slot);
    const FieldEntry* first = pairs.empty() ? nullptr : model.GetFieldEntry(pairs.front().first);
    // The sentence names the table of the first pair's from-field, or the master table when there
    // is no such field.
    const std::string l = aliasOfSlot(model, first ? first->tableSlot : 0);
    const std::string r = model.Slot(slot)->alias;
    std::string fieldsText;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const FieldEntry* a = model.GetFieldEntry(pairs[i].first);
        const FieldEntry* b = model.GetFieldEntry(pairs[i].second);
        if (!a || !b) continue;
        // The last pair is tied on with "and", earlier ones with commas, so three pairs read "a =
        // x, b = y and c = z".
        if (!fieldsText.empty()) fieldsText += i + 1 == pairs.size() ? " and " : ", ";
        fieldsText += aliasOfSlot(model, a->tableSlot) + "." + plainName(*a) + " = " + r + "." + plainName(*b);
    }
    std::string s = "For each " + l + " record, use the matching ";
    switch (tables.joinMatch(slot)) {
    case sql::MatchKind::ApproximateHigh: s += "or next higher "; break;
    case sql::MatchKind::ApproximateLow: s += "or next lower "; break;
    default: break;
    }
    s += r + " table records where " + fieldsText + ". If no record is found, ";
    switch (tables.joinKind(slot)) {
    case sql::JoinKind::LeftOuter: s += "use one blank " + r + " table record."; break;
    case sql::JoinKind::RightOuter:
        s += "skip the " + l + " table record. " + r + " records that match none are used with blank " + l + " fields.";
        break;
    default: s += "skip the " + l + " table record."; break;
    }
    return s;
}

bool outerJoinAllowed(const CKzComposite& model, const sql::SqlTables& tables, int outerJoinStyle, int fromSlot,
                      int editedSlot) {
    // Styles 1 and 2 allow every outer join and style 7 none; any other value goes through the
    // structural rule below.
    if (outerJoinStyle == 1 || outerJoinStyle == 2) return true;
    if (outerJoinStyle == 7) return false;
    const auto outer = [&](int s) {
        const sql::JoinKind k = tables.joinKind(s);
        return k == sql::JoinKind::LeftOuter || k == sql::JoinKind::RightOuter;
    };
    // The slot a join starts from, taken from its first pair; -1 when it has no usable pair.
    const auto firstFromSlot = [&](int s) {
        const auto& pairs = tables.joinPairs(s);
        const FieldEntry* f = pairs.empty() ? nullptr : model.GetFieldEntry(pairs.front().first);
        return f ? static_cast<int>(f->tableSlot) : -1;
    };
    // The from-table is the master or an inner-joined table, and no other
    // outer join hangs on it.
    if (fromSlot > 0 && fromSlot != editedSlot && outer(fromSlot)) return false;
    for (int s : joinSlots(model)) {
        if (s == editedSlot || !outer(s)) continue;
        if (firstFromSlot(s) == fromSlot) return false;
        // The related table of the edited join has no outer-joined tables.
        if (editedSlot > 0 && firstFromSlot(s) == editedSlot) return false;
    }
    return true;
}

JoinOkResult applyJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position, JoinForm& form,
                       fields::CalcPrompts& prompts) {
    JoinOkResult r;
    if (!formChecked(model, form, prompts, r)) return r;
    // The default alias is written into the caller's form, so it stays visible there even if a
    // later check refuses the join.
    if (form.alias.empty()) form.alias = defaultTableAlias(model, form.table);
    // Position 0 means a new join and gives slot -1. A positive position without a slot is an
    // error of its own, so it cannot fall through and add a join by mistake.
    const int slot = position > 0 ? joinSlotAt(model, position) : -1;
    if (position > 0 && slot < 0) {
        prompts.error(text(kStrErrorGettingJoin));
        return {false, JoinFocus::None};
    }
    RelationRequest request;
    request.alias = form.alias;
    request.editedSlot = slot > 0 ? model.Slot(slot) : nullptr;
    // The alias is checked before any table is opened or replaced, so a refusal here has nothing
    // to undo. editedSlot is null for a new join.
    if (const EngineError rc = model.CheckRelationAlias(request); rc != EngineError::Ok) {
        showError(model, prompts, rc);
        return {false, JoinFocus::Alias};
    }
    return slot > 0 ? changeJoin(doc, model, tables, slot, form, prompts) : addJoin(doc, model, tables, form, prompts);
}

bool deleteJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position, JoinPrompts& prompts) {
    const int slot = joinSlotAt(model, position);
    if (slot < 0) return false;
    // A join that takes a field of this table cannot keep its pair.
    for (int other : joinSlots(model)) {
        if (other == slot) continue;
        for (const auto& [from, to] : tables.joinPairs(other))
            if (const FieldEntry* f = model.GetFieldEntry(from); f && f->tableSlot == slot) {
                showError(model, prompts, EngineError::LinkFieldDelete);
                return false;
            }
    }
    std::uint32_t lost = 0;
    if (const EngineError rc = checkTableDelete(model, slot, lost); rc != EngineError::Ok) {
        showError(model, prompts, rc);
        model.ClearFieldMarks();
        return false;
    }
    // Without dependants a plain question is enough; otherwise the user sees the fields that would
    // go.
    const bool go = lost == 0 ? prompts.confirmDelete(kDeleteJoinCaption, kDeleteJoinQuestion)
                              : prompts.confirmDependents(joinQuestion(model, fields::kDeleteRelation));
    if (!go) {
        model.ClearFieldMarks();
        model.relationChange.slot = nullptr;
        return false;
    }
    // The alias is copied first because the slot is gone after DeleteRelation, while the refresh
    // still needs the name.
    const std::string alias = model.Slot(slot)->alias;
    tables.RemoveJoin(slot);
    model.DeleteRelation();
    tryStatement(model, tables);
    doc.DiscardSortFile();
    data::refreshAfterTableChange(doc, model, alias, alias);
    return true;
}

}  // namespace kz::sqldlg
