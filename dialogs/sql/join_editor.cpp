/*
 * Keeps the state behind the join editor and works out from it what the window may show or enable.
 * An existing join is loaded by begin(), which must run first; a new one gets its columns from
 * setTable(). Choices of fields then go through pair(), which picks the entry of form_.pairs being
 * edited from expanded_ and line_, and each choice repairs what it invalidates: the to-field, the
 * match kind or the unmatched setting. Labels and enabled states are computed from form_ and
 * columns_ on every call, so nothing has to be refreshed after a change.
 */
#include "dialogs/sql/join_editor.h"

#include <algorithm>

#include "dialogs/sql/sql_dialog_strings.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

namespace {

constexpr unsigned kStrFromFieldMissing = 2550;  // the SQL edition's text, shown by the dialog

// The mark is cut only from missing fields, so a present field whose own name starts with "?_"
// keeps it: a missing "?_CITY" gives "CITY".
std::string withoutPlaceholderMark(const FieldEntry& e) {
    return isMissingField(e) && e.name.rfind("?_", 0) == 0 ? e.name.substr(2) : e.name;
}

// The columns of a slot's table as the to-field list offers them.
std::vector<JoinColumn> columnsOf(const CKzComposite& model, int slot) {
    std::vector<JoinColumn> columns;
    for (const auto& f : model.fields) {
        if (f->tableSlot != slot || f->isDuplicate() || (f->fieldFlags & kFfCalculation)) continue;
        // The mask limits what admits() can see: a type flag tested there has to be let through
        // here.
        columns.push_back({withoutPlaceholderMark(*f), f->fieldFlags & 0x32304u, isMissingField(*f)});
    }
    return columns;
}

// A field no longer in its table is offered too: it is how the join
// stands, and choosing it says so.
bool admits(const JoinColumn& c, const FieldEntry* from) {
    // Logical and memo columns are refused even when no from-field is chosen yet.
    if ((c.typeBits & kFfLogical) || (c.typeBits & kFfMemo)) return false;
    if (!from) return true;
    const std::uint32_t want = joinTypeBits(*from);
    const std::uint32_t have = c.typeBits & (kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical);
    // One shared type bit is enough. A from-field with none of these bits matches only columns
    // that have none either.
    return want == 0 ? have == 0 : (have & want) != 0;
}

}  // namespace

// The outer join style is read once, so outerEnabled() keeps using that value for the editor's
// lifetime.
JoinEditor::JoinEditor(CKzComposite& model, sql::SqlTables& tables, int position)
    : model_(model), tables_(tables), position_(position) {
    outerJoinStyle_ = tables.session().GetOuterJoinStyle();
    form_.unmatched = kUnmatchedNone;
}

unsigned JoinEditor::begin() {
    if (position_ == 0) return 0;
    editedSlot_ = joinSlotAt(model_, position_);
    if (editedSlot_ < 0) return kStrErrorGettingJoin;
    // Counted before loadJoin, so a join over the limit is refused with form_ still untouched.
    if (tables_.joinPairs(editedSlot_).size() > static_cast<std::size_t>(kMaxJoinPairs)) return kStrTooManyJoinPairs;
    if (!loadJoin(model_, tables_, position_, form_)) return kStrErrorGettingJoin;
    columns_ = columnsOf(model_, editedSlot_);
    // A join of several pairs opens with its pairs shown.
    if (form_.pairs.size() > 1) {
        form_.match = kMatchExact;
        expand();
    }
    return 0;
}

std::string JoinEditor::setTable(const std::string& name) {
    if (name.empty()) return {};
    // The edited join's own table already has a slot, so its columns are read from there without
    // opening it again.
    if (editedSlot_ > 0 && codepage::equalNoCase(model_.Slot(editedSlot_)->path, name)) {
        columns_ = columnsOf(model_, editedSlot_);
    } else {
        // The table is opened in a spare slot for its fields only.
        std::string path = name;
        int spare = -1;
        const EngineError rc = model_.source().openTable(path, spare, true, "");
        if (rc != EngineError::Ok) {
            const std::string why = tables_.lastError();
            return why.empty() ? model_.GetEngineErrorText(rc) : why;
        }
        // The columns are copied by name and flags, so they outlive the spare slot; they must be
        // read before CloseTable.
        columns_ = columnsOf(model_, spare);
        model_.CloseTable(spare, true);
    }
    form_.table = name;
    form_.alias = defaultTableAlias(model_, name);
    const int selected = line_;
    std::vector<JoinPairForm> kept;
    int newLine = 0;
    for (int i = 0; i < static_cast<int>(form_.pairs.size()); ++i) {
        JoinPairForm p = form_.pairs[static_cast<std::size_t>(i)];
        if (p.from < 0) continue;
        if (i <= selected) newLine = static_cast<int>(kept.size());
        p.to.clear();
        p.toMissing = false;
        kept.push_back(p);
    }
    // The new list and line must be in place before pair() is called below. Only that current pair
    // gets a to-field by name; the others stay empty and hold OK back until they are filled.
    form_.pairs = std::move(kept);
    line_ = expanded_ ? std::min(newLine, static_cast<int>(form_.pairs.size())) : 0;
    // The pair's to-field list opens on the field named as its from-field.
    if (JoinPairForm* p = pair())
        if (const FieldEntry* from = model_.GetFieldEntry(p->from)) takeToOfName(*p, withoutPlaceholderMark(*from));
    return {};
}

// Null means there is no pair yet: an empty list, or the new-pair line. The pointer goes into
// form_.pairs, so adding or erasing a pair invalidates it.
JoinPairForm* JoinEditor::pair() {
    if (!expanded_) return form_.pairs.empty() ? nullptr : &form_.pairs.front();
    return line_ >= 0 && line_ < static_cast<int>(form_.pairs.size()) ? &form_.pairs[static_cast<std::size_t>(line_)]
                                                                      : nullptr;
}

const JoinPairForm* JoinEditor::pair() const { return const_cast<JoinEditor*>(this)->pair(); }

void JoinEditor::selectLine(int line) {
    if (!expanded_) return;
    // The upper bound is inclusive because it is the new-pair line: with three pairs, a request
    // for 7 gives 3.
    line_ = std::clamp(line, 0, static_cast<int>(form_.pairs.size()));
}

const FieldEntry* JoinEditor::currentFrom() const {
    const JoinPairForm* p = pair();
    return p ? model_.GetFieldEntry(p->from) : nullptr;
}

std::string JoinEditor::currentTo() const {
    const JoinPairForm* p = pair();
    return p ? p->to : std::string();
}

std::vector<std::string> JoinEditor::toChoices() const {
    std::vector<std::string> names;
    const FieldEntry* from = currentFrom();
    for (const JoinColumn& c : columns_)
        if (admits(c, from)) names.push_back(c.name);
    return names;
}

// The choices come from the current pair's from-field, not from p, so p must be the current pair
// and its new from-field must already be stored.
void JoinEditor::dropUnmatchedTo(JoinPairForm& p) {
    if (p.to.empty()) return;
    const std::vector<std::string> names = toChoices();
    const bool found =
        std::any_of(names.begin(), names.end(), [&p](const std::string& n) { return codepage::equalNoCase(n, p.to); });
    if (!found) {
        p.to.clear();
        p.toMissing = false;
    }
}

bool JoinEditor::isMissingColumn(const std::string& name) const {
    return std::any_of(columns_.begin(), columns_.end(),
                       [&name](const JoinColumn& c) { return c.missing && codepage::equalNoCase(c.name, name); });
}

void JoinEditor::takeToOfName(JoinPairForm& p, const std::string& name) {
    for (const std::string& n : toChoices())
        if (codepage::equalNoCase(n, name)) {
            // Takes the column's own spelling, which may differ in case from the name looked up.
            // Without a match p stays as it was.
            p.to = n;
            p.toMissing = isMissingColumn(n);
        }
}

std::string JoinEditor::toLabel(const std::string& name) const { return isMissingColumn(name) ? "?_" + name : name; }

void JoinEditor::forceExactWithPairs() {
    if (form_.pairs.size() > 1) form_.match = kMatchExact;
}

unsigned JoinEditor::chooseFrom(int field) {
    const FieldEntry* f = model_.GetFieldEntry(field);
    if (!f) return 0;
    // Refused before anything is changed, so the pair keeps its earlier from-field.
    if (isMissingField(*f)) return kStrFromFieldMissing;
    JoinPairForm* p = pair();
    if (!p) {
        if (static_cast<int>(form_.pairs.size()) >= kMaxJoinPairs) return kStrTooManyJoinPairs;
        form_.pairs.push_back({});
        p = &form_.pairs.back();
        // The added pair becomes the current one, since the to-field steps below look it up
        // through pair(). The compact form adds only to an empty list, where the first pair is
        // already the new one.
        if (expanded_) line_ = static_cast<int>(form_.pairs.size()) - 1;
    }
    p->from = field;
    // A to-field of another type no longer fits; one of the same name as
    // the from-field is taken when there is none.
    dropUnmatchedTo(*p);
    if (p->to.empty()) takeToOfName(*p, withoutPlaceholderMark(*f));
    forceExactWithPairs();
    // The table of the first pair's from-field decides whether outer joins are allowed, so a new
    // from-field can rule out an unmatched setting made earlier.
    if (!outerEnabled() && form_.unmatched != kUnmatchedNone) form_.unmatched = kUnmatchedNone;
    return 0;
}

// Unlike a missing from-field, a missing to-field is stored as well as reported; its toMissing
// flag then keeps OK disabled.
unsigned JoinEditor::chooseTo(const std::string& name) {
    JoinPairForm* p = pair();
    if (!p) {
        if (static_cast<int>(form_.pairs.size()) >= kMaxJoinPairs) return kStrTooManyJoinPairs;
        form_.pairs.push_back({});
        p = &form_.pairs.back();
        if (expanded_) line_ = static_cast<int>(form_.pairs.size()) - 1;
    }
    p->to = name;
    p->toMissing = isMissingColumn(name);
    forceExactWithPairs();
    return p->toMissing ? unsigned{kStrToFieldMissing} : 0U;
}

void JoinEditor::deletePair() {
    if (!deleteEnabled()) return;
    // deleteEnabled() has made sure that line_ is on an existing pair and not on the new-pair
    // line, where erase would be undefined.
    form_.pairs.erase(form_.pairs.begin() + line_);
    line_ = std::max(0, line_ - 1);
}

void JoinEditor::expand() {
    expanded_ = true;
    // The new-pair line when the first pair is complete, else the first.
    const bool complete = !form_.pairs.empty() && form_.pairs.front().from >= 0 && !form_.pairs.front().to.empty();
    line_ = form_.pairs.empty() || complete ? static_cast<int>(form_.pairs.size()) : 0;
    if (form_.pairs.size() > 1) line_ = static_cast<int>(form_.pairs.size());
}

// A pair without a from-field still yields an empty line, so that an index here equals line_ and
// matches the same index in toLines().
std::vector<std::string> JoinEditor::fromLines() const {
    std::vector<std::string> lines;
    for (const JoinPairForm& p : form_.pairs) {
        const FieldEntry* f = model_.GetFieldEntry(p.from);
        std::string line;
        if (f) {
            // The slot number is checked before the lookup; a field outside the table slots is
            // shown without an alias.
            const TableSlot* t = f->tableSlot < kMaxTables ? model_.Slot(f->tableSlot) : nullptr;
            line = (t ? t->alias + "." : std::string()) + withoutPlaceholderMark(*f);
        }
        lines.push_back(std::move(line));
    }
    lines.emplace_back();
    return lines;
}

std::vector<std::string> JoinEditor::toLines() const {
    std::vector<std::string> lines;
    for (const JoinPairForm& p : form_.pairs) lines.push_back(p.to);
    lines.emplace_back();
    return lines;
}

std::string JoinEditor::fromTableName() const {
    int slot = -1;
    for (const JoinPairForm& p : form_.pairs) {
        const FieldEntry* f = model_.GetFieldEntry(p.from);
        if (!f) continue;
        if (slot >= 0 && slot != f->tableSlot) return stringTableString(kStrMultiTable);
        slot = f->tableSlot;
    }
    // Before any from-field is chosen, a new join in a model without joins takes slot 0 as its
    // from-table.
    if (slot < 0 && position_ == 0 && joinSlots(model_).empty()) slot = 0;
    const TableSlot* t = slot >= 0 && slot < kMaxTables ? model_.Slot(slot) : nullptr;
    return t ? t->path : stringTableString(kStrNone);
}

std::string JoinEditor::relatedTableName() const {
    return form_.table.empty() ? stringTableString(kStrNone) : form_.table;
}

// Follows the same slot rules as fromTableName() and must stay in step with it. From-fields in
// slots 0 and 2 give an empty alias, which also makes joinHelpReady() false.
std::string JoinEditor::fromTableAlias() const {
    int slot = -1;
    for (const JoinPairForm& p : form_.pairs) {
        const FieldEntry* f = model_.GetFieldEntry(p.from);
        if (!f) continue;
        if (slot >= 0 && slot != f->tableSlot) return {};
        slot = f->tableSlot;
    }
    if (slot < 0 && position_ == 0 && joinSlots(model_).empty()) slot = 0;
    const TableSlot* t = slot >= 0 && slot < kMaxTables ? model_.Slot(slot) : nullptr;
    return t ? t->alias : std::string();
}

void JoinEditor::setMatch(int match) {
    // A request for another match kind falls back to exact unless there is exactly one pair.
    form_.match = approximateEnabled() ? match : kMatchExact;
    // An approximate join keeps no unmatched records.
    if (form_.match != kMatchExact) form_.unmatched = kUnmatchedNone;
}

bool JoinEditor::approximateEnabled() const { return approximateAllowed_ && form_.pairs.size() == 1; }

bool JoinEditor::unmatchedEnabled() const { return !form_.pairs.empty() && form_.match == kMatchExact; }

bool JoinEditor::outerEnabled() const {
    // This test also rules out an empty pair list, which front() below relies on.
    if (!unmatchedEnabled()) return false;
    const FieldEntry* first = model_.GetFieldEntry(form_.pairs.front().from);
    const int fromSlot = first ? static_cast<int>(first->tableSlot) : 0;
    return outerJoinAllowed(model_, tables_, outerJoinStyle_, fromSlot, editedSlot_);
}

bool JoinEditor::okEnabled() const {
    // The empty test is needed because all_of is true for an empty list.
    if (!tableChosen() || form_.pairs.empty()) return false;
    return std::all_of(form_.pairs.begin(), form_.pairs.end(), [this](const JoinPairForm& p) {
        const FieldEntry* f = model_.GetFieldEntry(p.from);
        return f && !isMissingField(*f) && !p.to.empty() && !p.toMissing;
    });
}

// A pair with neither field filled in cannot be deleted, and neither can the new-pair line, for
// which pair() is null.
bool JoinEditor::deleteEnabled() const {
    if (!expanded_) return false;
    const JoinPairForm* p = pair();
    return p && (p->from >= 0 || !p->to.empty());
}

}  // namespace kz::sqldlg
