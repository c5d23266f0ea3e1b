#pragma once
// The field lists of the chart sheet's data pages: a heading "ALIAS..." per
// table in use (item -1), then "  NAME" for each field that may feed the
// list (item: the field's position in the field list, the id the chart
// keeps). Series lists take numeric table fields; the combos also list
// the calculations, totals and parameters under the first table.
#include <string>
#include <vector>

namespace kz {
class CKzComposite;
}

namespace kz::chartsheet {

struct ChartFieldLine {
    std::string text;
    int field = -1;  // -1 a heading
    bool operator==(const ChartFieldLine&) const = default;
};

enum class FieldKinds {
    Numeric,     // numeric, not a duplicate entry
    NotLogical,  // anything but a logical field, not a duplicate entry
};

// The lines of a series list (tables' fields only) or of a combo (with the
// entries of no table under the first table's heading). Sorted: each
// table's lines in alphabetical order regardless of case.
std::vector<ChartFieldLine> seriesFieldLines(const CKzComposite& model, bool sorted);
std::vector<ChartFieldLine> comboFieldLines(const CKzComposite& model, FieldKinds kinds, bool sorted);

// The first line holding a field, or -1.
int findFieldLine(const std::vector<ChartFieldLine>& lines, int field);

// The tables folded away under their headings in one list: choosing a
// heading folds its table's lines away or brings them back.
class TableFolds {
public:
    // Toggles the table whose heading is the shown line `line` and makes
    // `shown` the lines left showing; false (nothing changed) when the line
    // is no heading.
    bool toggle(std::vector<ChartFieldLine>& shown, int line);
    // Brings back the table holding the field when it is folded; false when
    // no folded table holds it.
    bool reveal(std::vector<ChartFieldLine>& shown, int field);

private:
    void show(std::vector<ChartFieldLine>& shown) const;
    std::vector<ChartFieldLine> all_;  // every line, once a table was folded
    std::vector<std::string> folded_;  // the headings folded
};

}  // namespace kz::chartsheet
