/*
 * Keeps the lines of a field list: which entries show, under which headings, in what order, and
 * which line is selected. fill rebuilds the lines from the model through fillSection, which asks
 * inSection about each entry and formats those that belong. A heading line carries field -1 and a
 * field line the entry's position in model_.fields, so the lines must be refilled when that order
 * changes. selectionChanged folds or unfolds a table in place, and the folded state lives outside
 * the object, shared by the lists of the process.
 */
#include "dialogs/fields/field_list.h"

#include <cctype>
#include <set>
#include <utility>

#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "services/collation.h"

namespace kz::fields {

namespace {

// Entries of no table (numbers above the table slots) go with the master.
int listTableOf(const FieldEntry& e) { return e.tableSlot > 99 ? 0 : e.tableSlot; }

// Folded tables by slot object and file: one document (and one record
// model) per process, so the lists of every dialog share it.
std::set<std::pair<const TableSlot*, std::string>>& foldedTables() {
    // The path is part of the key, so a slot that gets another file starts out unfolded.
    static std::set<std::pair<const TableSlot*, std::string>> folded;
    return folded;
}

// Indexed by section number; section 0, the undivided list, pushes no heading from here.
const char* const kSectionHeadings[] = {"", "Fields...", "Calculations...", "Totals...", "Parameters..."};

}  // namespace

bool isTableFolded(const CKzComposite& model, int slot) {
    const TableSlot* t = model.Slot(slot);
    return t && foldedTables().count({t, t->path}) != 0;
}

void setTableFolded(const CKzComposite& model, int slot, bool folded) {
    const TableSlot* t = model.Slot(slot);
    if (!t) return;
    if (folded)
        foldedTables().insert({t, t->path});
    else
        foldedTables().erase({t, t->path});
}

// The marker and a blank always take the first two characters, which selectionChanged and
// typeAhead test. Marker '?', name NET, description Net price and suffix ORD give "? NET: Net
// price (ORD)" with NameAndDescription.
std::string formatFieldLine(char marker, const FieldEntry& entry, LineText lineText, const std::string& suffix) {
    std::string line{marker, ' '};
    const std::string description(entry.description.view());
    if (lineText == LineText::Description && !description.empty())
        line += description;
    else
        line += entry.name;
    if (lineText == LineText::NameAndDescription && !description.empty()) line += ": " + description;
    if (!suffix.empty()) line += " (" + suffix + ")";
    return line;
}

FieldList::FieldList(CKzComposite& model, FieldListSettings settings, FieldFilter filter)
    : model_(model), settings_(settings), filter_(std::move(filter)), arrangement_(settings.startArrangement()) {}

int FieldList::tablesOpen() const {
    int n = 0;
    for (const auto& t : model_.tables)
        if (t) ++n;
    return n;
}

// The three dots matter: selectionChanged cuts three characters off a heading to get the alias
// back.
std::string FieldList::headingOf(int slot) const {
    const TableSlot* t = model_.Slot(slot);
    if (!t || t->alias.empty()) return stringTableString(kStrNoMasterTable);
    return t->alias + "...";
}

bool FieldList::matches(const FieldEntry& e, int slot) const {
    if (e.name.empty() || isReferenceCopy(e)) return false;
    if (e.tableSlot != slot && !(slot == 0 && e.tableSlot > 99)) return false;
    return !filter_ || filter_(e);
}

// Sections 1 and 2 leave out what 3 and 4 take, so a calculated parameter appears under Parameters
// and not also under Calculations.
bool FieldList::inSection(const FieldEntry& e, int index, int section, int slot, int currentField) const {
    const bool m = matches(e, slot);
    switch (section) {
    case 0:
        // The current field shows even when the caller's filter rejects it.
        return m || (index == currentField && listTableOf(e) == slot && !isReferenceCopy(e) && !e.name.empty() &&
                     !isDictionaryCalculation(e));
    case 1: return m && !isCalculated(e) && !isTotal(e) && !isParameter(e);
    case 2: return m && isCalculated(e) && !isParameter(e) && !isTotal(e);
    case 3: return m && isTotal(e);
    case 4: return m && isParameter(e);
    default: return false;
    }
}

// Lines before from, such as the heading, stay where they are. The <= puts a line after those with
// equal text, so equal texts keep the order in which they were added.
void FieldList::insertSorted(FieldListLine line, std::size_t from) {
    std::size_t at = from;
    while (at < lines_.size() && strCompareNoCase(lines_[at].text.c_str(), line.text.c_str()) <= 0) ++at;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), std::move(line));
}

void FieldList::fillSection(int section, int currentField) {
    // The current field's table is unfolded first, otherwise its line would be missing when fill
    // tries to select it. The change goes to the shared state and so outlasts this fill.
    if (const FieldEntry* cur = currentField >= 0 ? model_.GetFieldEntry(currentField) : nullptr)
        setTableFolded(model_, listTableOf(*cur), false);

    const bool byTable = section == 0 && arrangement_ == Arrangement::ByTable;
    const bool sorted = arrangement_ == Arrangement::AtoZ || settings_.sortNames;
    const std::size_t sectionStart = lines_.size();
    if (section > 0) lines_.push_back({kSectionHeadings[section], -1});

    for (int slot = 0; slot < kMaxTables; ++slot) {
        const TableSlot* table = model_.Slot(slot);
        // Slot 0 is visited even without a table, because entries that belong to no table are
        // listed there.
        if (!table && slot != 0) continue;
        const bool collapsed = isTableFolded(model_, slot);
        std::string suffix;
        if (!byTable && table) suffix = table->alias;
        bool headed = false;
        std::size_t tableStart = lines_.size();
        int index = 0;
        for (const auto& up : model_.fields) {
            const FieldEntry& e = *up;
            // Counted before the filter can skip the entry, since i has to be the position in
            // model_.fields and not among the shown lines.
            const int i = index++;
            if (!inSection(e, i, section, slot, currentField)) continue;
            // The heading waits for the first entry that belongs, so a table with nothing to show
            // gets none. It comes before the collapsed test because a folded table still needs its
            // heading to be unfolded again.
            if (byTable && !headed) {
                lines_.push_back({headingOf(slot), -1});
                headed = true;
                tableStart = lines_.size();
            }
            if (collapsed) break;
            FieldListLine line{formatFieldLine(lacksCode(e) ? '?' : ' ', e, settings_.lineText, suffix), i};
            // Sorting stays within the table when tables have headings; otherwise it runs over the
            // whole section, past its heading if there is one.
            if (sorted)
                insertSorted(std::move(line), byTable ? tableStart : sectionStart + (section > 0 ? 1 : 0));
            else
                lines_.push_back(std::move(line));
        }
    }
}

// Returns the number of field lines, headings not counted. The selection is a line position, so it
// is dropped with the old lines and looked up again after filling; it stays -1 when currentField
// has no line.
int FieldList::fill(int currentField) {
    lines_.clear();
    selected_ = -1;
    keyboardMove_ = false;
    if (arrangement_ == Arrangement::ByType) {
        for (int section = 1; section <= 4; ++section) fillSection(section, currentField);
    } else {
        fillSection(0, currentField);
    }
    selectField(currentField);
    int count = 0;
    for (const auto& l : lines_)
        if (l.field >= 0) ++count;
    return count;
}

FieldEntry* FieldList::fieldAt(int line) const {
    if (line < 0 || line >= int(lines_.size()) || lines_[std::size_t(line)].field < 0) return nullptr;
    return model_.GetFieldEntry(lines_[std::size_t(line)].field);
}

int FieldList::selectedFieldIndex() const { return selectedField() ? lines_[std::size_t(selected_)].field : -1; }

bool FieldList::selectField(int fieldIndex) {
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        // The test for a negative index keeps -1 from matching a heading, whose field is also -1.
        if (lines_[k].field == fieldIndex && fieldIndex >= 0) {
            selected_ = int(k);
            return true;
        }
    }
    return false;
}

// Returns true only when a table was folded or unfolded and the lines changed. A pending
// keyboardMove_ is used up by one call, which selects the line but leaves the folding alone.
bool FieldList::selectionChanged(int line) {
    select(line);
    if (keyboardMove_) {
        keyboardMove_ = false;
        return false;
    }
    if (selected_ < 0) return false;
    const std::string& text = lines_[std::size_t(selected_)].text;
    // A field line has a blank as its second character, so only headings pass. "ORD..." then gives
    // the alias ORD.
    if (text.size() < 2 || text[0] == ' ' || text[1] == ' ' || text.size() < 3) return false;
    const std::string alias = text.substr(0, text.size() - 3);
    int slot = -1;
    for (int s = 0; s < kMaxTables; ++s) {
        const TableSlot* t = model_.Slot(s);
        // The only table of a report cannot be folded (but one folded
        // earlier can still be unfolded).
        if (t && t->alias == alias && (tablesOpen() > 1 || isTableFolded(model_, s))) {
            slot = s;
            break;
        }
    }
    if (slot < 0) return false;
    const bool folded = isTableFolded(model_, slot);
    const auto after = lines_.begin() + selected_ + 1;
    if (folded) {
        // Unfolded lines come in field-list order, whatever the sorting.
        std::vector<FieldListLine> added;
        int index = 0;
        for (const auto& up : model_.fields) {
            const FieldEntry& e = *up;
            const int i = index++;
            if (!matches(e, slot)) continue;
            const char marker = isCalculated(e) && e.code.empty() ? '?' : ' ';
            added.push_back({formatFieldLine(marker, e, settings_.lineText, {}), i});
        }
        lines_.insert(after, added.begin(), added.end());
        // Steps from the heading to the first line just unfolded.
        if (!added.empty()) selected_ = std::min(selected_ + 1, int(lines_.size()) - 1);
    } else {
        // The table's lines end at the next line that is not a field line, or at the end of the
        // list.
        auto end = after;
        while (end != lines_.end() && isFieldLineText(end->text)) ++end;
        lines_.erase(after, end);
    }
    setTableFolded(model_, slot, !folded);
    return true;
}

int FieldList::typeAhead(char c) const {
    const int n = int(lines_.size());
    if (n == 0) return -1;
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // may hold.
    const auto lower = [](char ch) { return std::tolower(static_cast<unsigned char>(ch)); };
    for (int step = 1; step <= n; ++step) {
        const int k = ((selected_ < 0 ? -1 : selected_) + step) % n;
        const std::string& t = lines_[std::size_t(k)].text;
        if (t.size() >= 3 && t[0] == ' ' && t[1] == ' ' && lower(t[2]) == lower(c)) return k == selected_ ? -1 : k;
    }
    return -1;
}

}  // namespace kz::fields
