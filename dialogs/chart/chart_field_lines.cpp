// The data pages' field lines.
#include "dialogs/chart/chart_field_lines.h"

#include <algorithm>
#include <cctype>

#include "model/composite.h"

namespace kz::chartsheet {

namespace {

// Turns the model's field entries into heading and field lines, and folds tables away in a list of
// such lines. The two public builders share fieldLines() and differ in the kinds they admit and in
// whether entries of no table and calculations are listed; unnamed and duplicate entries get no
// line. TableFolds keeps the full list and the folded headings, and rebuilds the shown lines from
// them after each change.
bool passes(const FieldEntry& e, FieldKinds kinds) {
    if (e.name.empty() || e.isDuplicate()) return false;
    if (kinds == FieldKinds::Numeric) return (e.fieldFlags & kFfNumeric) != 0;
    return (e.fieldFlags & kFfLogical) == 0;
}

bool lessNoCase(const std::string& a, const std::string& b) {
    // The casts matter because tolower() is undefined for a negative char, which letters beyond
    // ASCII can be.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::vector<ChartFieldLine> fieldLines(const CKzComposite& model, FieldKinds kinds, bool withOthers, bool sorted) {
    std::vector<ChartFieldLine> lines;
    for (int slot = 0; slot < kMaxTables; ++slot) {
        const TableSlot* t = model.Slot(slot);
        if (!t) continue;
        lines.push_back({t->alias + "...", -1});
        // The first place after this table's heading; sorted inserts search from here, so they
        // cannot stray into an earlier table.
        const std::size_t start = lines.size();
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            const FieldEntry& e = *model.fields[i];
            // Entries with a slot above 99 belong to no table; tying them to slot 0 lists them
            // once and not under each heading.
            const bool inSlot = e.tableSlot == slot || (withOthers && slot == 0 && e.tableSlot > 99);
            // Calculations go with the combos only, wherever their table.
            if (!inSlot || !passes(e, kinds) || (!withOthers && (e.fieldFlags & kFfCalculation))) continue;
            ChartFieldLine line{"  " + e.name, static_cast<int>(i)};
            if (!sorted) {
                lines.push_back(std::move(line));
                continue;
            }
            // Finds the first line that sorts after the new one: "name" goes between "Amount" and
            // "Zip". Names equal but for case keep the model's order.
            const auto at = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end(),
                                         [&](const ChartFieldLine& l) { return lessNoCase(line.text, l.text); });
            lines.insert(at, std::move(line));
        }
    }
    return lines;
}

}  // namespace

std::vector<ChartFieldLine> seriesFieldLines(const CKzComposite& model, bool sorted) {
    return fieldLines(model, FieldKinds::Numeric, false, sorted);
}

std::vector<ChartFieldLine> comboFieldLines(const CKzComposite& model, FieldKinds kinds, bool sorted) {
    return fieldLines(model, kinds, true, sorted);
}

int findFieldLine(const std::vector<ChartFieldLine>& lines, int field) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].field == field && field >= 0) return static_cast<int>(i);
    return -1;
}

bool TableFolds::toggle(std::vector<ChartFieldLine>& shown, int line) {
    if (line < 0 || line >= static_cast<int>(shown.size()) || shown[static_cast<std::size_t>(line)].field >= 0)
        return false;
    // The full list is taken at the first fold, while nothing is hidden yet; later calls must pass
    // the same list.
    if (all_.empty()) all_ = shown;
    // A copy, because show() clears the vector this text lives in.
    const std::string heading = shown[static_cast<std::size_t>(line)].text;
    const auto at = std::find(folded_.begin(), folded_.end(), heading);
    if (at == folded_.end())
        folded_.push_back(heading);
    else
        folded_.erase(at);
    show(shown);
    return true;
}

bool TableFolds::reveal(std::vector<ChartFieldLine>& shown, int field) {
    std::string heading;
    for (const ChartFieldLine& l : all_) {
        if (l.field < 0) heading = l.text;
        if (l.field == field && field >= 0) break;
    }
    const auto at = std::find(folded_.begin(), folded_.end(), heading);
    // For an unknown field the loop above ends on the last heading, so the field must be looked up
    // too before that table is unfolded.
    if (findFieldLine(all_, field) < 0 || at == folded_.end()) return false;
    folded_.erase(at);
    show(shown);
    return true;
}

void TableFolds::show(std::vector<ChartFieldLine>& shown) const {
    shown.clear();
    // Carries a heading's state to the lines below it: with A folded, "A...", x, "B...", y becomes
    // "A...", "B...", y.
    bool hidden = false;
    for (const ChartFieldLine& l : all_) {
        if (l.field < 0) hidden = std::find(folded_.begin(), folded_.end(), l.text) != folded_.end();
        if (l.field < 0 || !hidden) shown.push_back(l);
    }
}

}  // namespace kz::chartsheet
