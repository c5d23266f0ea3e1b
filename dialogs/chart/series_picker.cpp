// The Data page's field choices.
#include "dialogs/chart/series_picker.h"

#include <algorithm>
#include <utility>

namespace kz::chartsheet {

// Heading lines hold a negative field, so a current line on a heading reads as no field, as does
// one outside the list.
int FieldCombo::field() const {
    return current >= 0 && current < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(current)].field
                                                                    : -1;
}

bool FieldCombo::chooseField(int f) {
    // Looks among the shown lines first. If the field is not there, reveal may bring its table
    // back, and the search is repeated because the line has no index until then. On failure the
    // current line is left as it was.
    int at = findFieldLine(lines, f);
    if (at < 0 && folds.reveal(lines, f)) at = findFieldLine(lines, f);
    if (at < 0) return false;
    current = at;
    return true;
}

bool FieldCombo::choose(int line) {
    // The fold is tried first because a heading is a valid line to stand on but never a choice,
    // hence false with current still set.
    if (folds.toggle(lines, line)) {
        current = line;  // the heading's place is the same after the fold
        return false;
    }
    current = line;
    // Checked after current is set, so field() also catches a line outside the list, and the
    // choice is then cleared.
    if (field() >= 0) return true;
    current = -1;
    return false;
}

SeriesPicker::SeriesPicker(chart::CChartData& settings, std::vector<ChartFieldLine> fields,
                           std::vector<ChartFieldLine> labels, std::vector<ChartFieldLine> numbers)
    : s_(settings), fields_(std::move(fields)) {
    // Each of the four combos gets its own copy of the lines, so folding a table in one does not
    // fold it in the others.
    label.lines = sort.lines = subLabel.lines = subSort.lines = std::move(labels);
    subValue.lines = std::move(numbers);
    // With no series defined yet the combos stay empty and every follow flag stays true, ready for
    // the first add.
    if (!s_.seriesDefined) return;
    // A chart being edited, or a page shown again: its choices back.
    for (int f : s_.valueFields) {
        // A value field without a line among the candidates gets no place in the selected list.
        const int at = findFieldLine(fields_, f);
        if (at >= 0) addLine(at);
    }
    if (label.chooseField(s_.labelField)) labelFollows_ = false;
    // A restored sort field counts as the user's own: neither a new series nor a new label moves
    // it.
    if (sort.chooseField(s_.sortField)) sortFollows_ = sortFollowsLabel_ = false;
    subValue.chooseField(s_.subValueField);
    subLabel.chooseField(s_.subLabelField);
    if (subSort.chooseField(s_.subSortField)) subSortFollowsSubLabel_ = false;
}

void SeriesPicker::selectLine(int line) {
    selectedLine_ = line >= 0 && line < static_cast<int>(selected_.size()) ? line : -1;
}

// Expects a valid field line; add and the constructor check that first. It only extends the
// selected list and leaves the settings to the caller.
void SeriesPicker::addLine(int line) {
    const ChartFieldLine& f = fields_[static_cast<std::size_t>(line)];
    if (std::any_of(selected_.begin(), selected_.end(), [&](const ChartFieldLine& l) { return l.field == f.field; }))
        return;  // a field is a series at most once
    // For a text of blanks only, the search gives npos; the min turns that into the text's length,
    // so substr returns an empty name instead of throwing.
    std::string name = f.text.substr(std::min(f.text.find_first_not_of(' '), f.text.size()));
    // Walks up to the nearest heading to put the table before the field: under a heading
    // "ORDERS...", the line "  AMOUNT" becomes "ORDERS->AMOUNT". A heading that begins with the
    // dots is kept whole.
    for (int i = line - 1; i >= 0; --i) {
        const ChartFieldLine& h = fields_[static_cast<std::size_t>(i)];
        if (h.field >= 0) continue;
        std::string table = h.text;
        const std::size_t dots = table.find("...");
        if (dots != std::string::npos && dots > 0) table.erase(dots);
        name = table + "->" + name;
        break;
    }
    selected_.push_back({name, f.field});
}

bool SeriesPicker::add(int line) {
    if (line < 0 || line >= static_cast<int>(fields_.size()) || fields_[static_cast<std::size_t>(line)].field < 0)
        return false;
    addLine(line);
    // Rebuilt from the selected list rather than appended to, so a field that was already a series
    // does not get in twice.
    s_.valueFields.clear();
    for (const ChartFieldLine& l : selected_) s_.valueFields.push_back(l.field);
    const int f = fields_[static_cast<std::size_t>(line)].field;
    // The first added field also becomes the label and the sort field. If a combo has no line for
    // it, its flag stays set and the next added field is tried.
    if (labelFollows_ && label.chooseField(f)) labelFollows_ = false;
    if (sortFollows_ && sort.chooseField(f)) sortFollows_ = false;
    s_.modified = 1;
    return true;
}

void SeriesPicker::removeSelected() {
    if (selectedLine_ < 0) return;
    selected_.erase(selected_.begin() + selectedLine_);
    s_.valueFields.clear();
    for (const ChartFieldLine& l : selected_) s_.valueFields.push_back(l.field);
    s_.modified = 1;
    // With the last series gone the label and sort choices go too and the flags start over, so the
    // next field added fills both combos again. The sub-category choices stay.
    if (selected_.empty()) {
        selectedLine_ = -1;
        label.current = sort.current = -1;
        labelFollows_ = sortFollows_ = sortFollowsLabel_ = subSortFollowsSubLabel_ = true;
        return;
    }
    selectedLine_ = std::max(0, selectedLine_ - 1);
}

bool SeriesPicker::canMoveUp() const { return selectedLine_ > 0; }
bool SeriesPicker::canMoveDown() const {
    return selectedLine_ >= 0 && selectedLine_ + 1 < static_cast<int>(selected_.size());
}

void SeriesPicker::moveUp() {
    if (!canMoveUp()) return;
    std::swap(selected_[static_cast<std::size_t>(selectedLine_)],
              selected_[static_cast<std::size_t>(selectedLine_ - 1)]);
    // The selection moves with the field, so repeated calls carry the same series further up.
    --selectedLine_;
    s_.modified = 1;
}

void SeriesPicker::moveDown() {
    if (!canMoveDown()) return;
    std::swap(selected_[static_cast<std::size_t>(selectedLine_)],
              selected_[static_cast<std::size_t>(selectedLine_ + 1)]);
    ++selectedLine_;
    s_.modified = 1;
}

// Choosing a heading makes the label follow the next added field again. A real field stops that,
// and the first such choice also sets the sort combo; later label choices leave the sort alone.
void SeriesPicker::chooseLabel(int line) {
    s_.modified = 1;
    if (!label.choose(line)) {
        labelFollows_ = true;
        return;
    }
    labelFollows_ = false;
    if (sortFollowsLabel_ && sort.choose(line)) sortFollowsLabel_ = false;
    sortFollows_ = false;
}

void SeriesPicker::chooseSort(int line) {
    s_.modified = 1;
    // A heading picked here hands the sort back to the next added field.
    sortFollows_ = !sort.choose(line);
    // A sort field of the user's own is no longer moved by the label.
    if (!sortFollows_) sortFollowsLabel_ = false;
}

void SeriesPicker::chooseSubValue(int line) {
    s_.modified = 1;
    subValue.choose(line);
}

void SeriesPicker::chooseSubLabel(int line) {
    s_.modified = 1;
    // The order of the tests matters: the label is chosen in any case, and the sort is touched
    // only if that gave a field and the sort still follows.
    if (subLabel.choose(line) && subSortFollowsSubLabel_ && subSort.choose(line)) subSortFollowsSubLabel_ = false;
}

void SeriesPicker::chooseSubSort(int line) {
    s_.modified = 1;
    subSortFollowsSubLabel_ = !subSort.choose(line);
}

void SeriesPicker::clearSubCategory() {
    s_.subSortAscending = 1;
    s_.subCombineDuplicates = 1;
    // Combos and settings are cleared together, since leave copies the combos over the settings
    // and would otherwise bring the old fields back.
    subValue.current = subLabel.current = subSort.current = -1;
    s_.subValueField = s_.subLabelField = s_.subSortField = -1;
    s_.modified = 1;
}

bool SeriesPicker::beginDrag(int line) {
    if (line < 0 || line >= static_cast<int>(fields_.size()) || fields_[static_cast<std::size_t>(line)].field < 0)
        return false;
    dragLine_ = line;
    return true;
}

void SeriesPicker::drop() {
    if (dragLine_ >= 0) add(dragLine_);
    // Forgotten after each drop, so a drop without a new beginDrag adds nothing.
    dragLine_ = -1;
}

void SeriesPicker::leave() {
    s_.valueFields.clear();
    for (const ChartFieldLine& l : selected_) s_.valueFields.push_back(l.field);
    if (label.current > 0) s_.labelField = label.field();
    if (sort.current > 0) s_.sortField = sort.field();
    s_.subValueField = subValue.field();
    s_.subLabelField = subLabel.field();
    s_.subSortField = subSort.field();
    // From here on a new SeriesPicker restores these choices, and ChartSheetModel::leaveTypePage
    // keeps the type code.
    s_.seriesDefined = 1;
}

}  // namespace kz::chartsheet
