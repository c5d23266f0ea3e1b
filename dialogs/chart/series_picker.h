#pragma once
// The Data page's decisions: the candidate fields, the selected series
// fields in series order, the label, sort and sub-category combos with the
// rules by which a choice sets the next combo, and the drag of a field
// from the candidates onto either list. What the page stores into the
// sheet's settings when it is left. Plain C++: the page shows these lists
// and hands every click, key and drag back here.
#include <vector>

#include "chart/chart_data.h"
#include "dialogs/chart/chart_field_lines.h"

namespace kz::chartsheet {

// One combo of the page: its lines shown and the chosen line (-1 none).
struct FieldCombo {
    std::vector<ChartFieldLine> lines;
    int current = -1;
    TableFolds folds;
    // The chosen line's field, -1 for none or a heading.
    int field() const;
    // Chooses the line of a field (its table brought back when folded);
    // false (nothing chosen) when none holds it.
    bool chooseField(int field);
    // Chooses a line: false for a heading or no line, which clears the
    // choice. A heading folds its table away or brings it back, and stays
    // the current line (so the arrow keys go on past it).
    bool choose(int line);
};

class SeriesPicker {
public:
    // fields: the series candidates; labels: the not-logical combo lines
    // (label, sort, sub-category label and sort); numbers: the numeric
    // combo lines (sub-category value).
    SeriesPicker(chart::CChartData& settings, std::vector<ChartFieldLine> fields, std::vector<ChartFieldLine> labels,
                 std::vector<ChartFieldLine> numbers);

    const std::vector<ChartFieldLine>& fields() const { return fields_; }
    // A candidate line chosen: a table heading folds its table away or
    // brings it back (true); false for a field's line.
    bool chooseFieldLine(int line) { return fieldFolds_.toggle(fields_, line); }
    const std::vector<ChartFieldLine>& selected() const { return selected_; }
    int selectedLine() const { return selectedLine_; }
    void selectLine(int line);
    FieldCombo label, sort, subValue, subLabel, subSort;

    // Double-click or Add on a candidate line: false (the beep) for a
    // heading or no line. A field already a series is not added again.
    bool add(int line);
    // Double-click or Remove: the selected series goes; the line before it
    // is selected then.
    void removeSelected();
    void moveUp();
    void moveDown();
    // Offered while there is a series; with none picked it removes nothing.
    bool canRemove() const { return !selected_.empty(); }
    bool canMoveUp() const;
    bool canMoveDown() const;
    // The sheet's OK: only with a series.
    bool canConfirm() const { return !selected_.empty(); }

    // A line chosen in a combo (the label choice also sets the sort combo
    // while that still follows; the sub-category label the sub-category sort).
    void chooseLabel(int line);
    void chooseSort(int line);
    void chooseSubValue(int line);
    void chooseSubLabel(int line);
    void chooseSubSort(int line);
    // Clear: no sub-category, its order ascending and duplicates combined.
    void clearSubCategory();

    // A drag from a candidate line: false (no drag) for a heading.
    bool beginDrag(int line);
    // The dragged field let go over either list: added as a series.
    void drop();

    // Leaving the page: the series fields, the label and sort fields (kept
    // when no field is chosen), the sub-category fields (-1 when none).
    void leave();

private:
    void addLine(int line);
    chart::CChartData& s_;
    std::vector<ChartFieldLine> fields_;  // the candidate lines shown
    TableFolds fieldFolds_;
    std::vector<ChartFieldLine> selected_;
    int selectedLine_ = -1;
    bool labelFollows_ = true, sortFollows_ = true, sortFollowsLabel_ = true, subSortFollowsSubLabel_ = true;
    int dragLine_ = -1;
};

}  // namespace kz::chartsheet
