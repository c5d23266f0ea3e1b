#pragma once
// The wizard script writer: the text report definition of a columnar,
// grouped or label report from the choices of the steps, after the
// leading comment lines start-up recorded. Column widths fit the page,
// each item's left edge is written from its alignment and the width the
// designer prints it at, so that the heading, fields and totals of a
// column share its left edge, centre or right edge.
#include <array>
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

namespace kz::wiz {

// What the final step of a columnar or grouped report holds at Finish.
struct ColumnReportChoices {
    std::array<std::string, kColumnSlots> headings;             // the heading labels' captions
    std::array<std::string, kColumnSlots> fields;               // the record labels' captions
    std::array<std::string, kColumnSlots> summaryCaptions;      // "Sum", "Grnd Avg", ... or empty
    std::array<std::string, kColumnSlots> groupFooterCaptions;  // "Grp Sum", ... or empty
    bool title = true;
    bool pageHeader = false;
    bool record = false;
    bool groupFooter = false;
    bool pageFooter = true;
    bool summary = false;
    bool preview = true;
    std::string tableText;  // the table label; empty when trashed
    std::string titleText = "Enter a Title Here";
    std::string dateText;    // the date label; empty when trashed
    std::string groupField;  // empty for a columnar report
    std::vector<std::string> sortFields;
};

// What the label steps hold at Finish.
struct LabelReportChoices {
    bool preview = true;
    std::string stock;  // a stock's name, empty for "User-defined"
    std::string across = "2";
    std::string width = "3.5";
    std::string height = "2";
    std::vector<std::string> sortFields;
};

struct ColumnLayoutSlot {
    int width = 0;      // characters; 0 for an empty slot
    std::string digit;  // alignment digit; empty for an empty slot
};
using ColumnLayout = std::array<ColumnLayoutSlot, kColumnSlots>;

// FieldColumnWidth: the characters a field's values take, plus 2.
int FieldColumnWidth(const WizardState& state, const std::string& name);
// ComputeColumnLayout: the column widths, shrinking left-aligned columns
// so that the report fits the line.
ColumnLayout ComputeColumnLayout(const WizardState& state, const ColumnReportChoices& choices);
// Where one column's items stand: its field and totals at one left edge
// (tenths of an inch) and as wide, its heading (hundredths) so that it
// ends, is centred or starts where they do.
struct ColumnPlace {
    int slot = 0;
    std::string digit;    // the column's alignment digit
    std::string heading;  // as written: cut to the column
    int fieldTenths = 0;
    int columns = 0;  // the field's and its totals' width in characters
    int headingHundredths = 0;
    std::string size;              // the record line's size: width, or digits and decimals
    int digits = 0, decimals = 0;  // a numeric column's field and totals
};
// PlaceColumns: the columns of the layout, left to right, each item's left
// edge written from its alignment and the width the designer prints it at.
std::vector<ColumnPlace> PlaceColumns(const WizardState& state, const ColumnReportChoices& choices,
                                      const ColumnLayout& layout);
// TotalDigits: the digits before the point of a total ("1" Sum .. "4" Max)
// of a numeric field with those digits and decimals.
int TotalDigits(int digits, int decimals, const std::string& kind);
// TotalKindDigit: "1" Sum, "2" Avg, "3" Min, "4" Max from a total caption.
std::string TotalKindDigit(const std::string& caption);

// The whole script, each line ended by CR LF.
std::string ColumnScript(const WizardState& state, const ColumnReportChoices& choices);
std::string LabelScript(const WizardState& state, const LabelReportChoices& choices);

// The script as start-up leaves it: its comment lines only, so that a
// wizard ended before Finish leaves the beginning of its work where the
// designer keeps the work files. Not complete; false when it cannot be
// written (Finish says why).
bool WriteUnfinishedScript(const WizardState& state);

// Writes the script in place of the designer's empty file (through a
// temporary file beside it) and marks it complete; false with the reason
// when it cannot be written.
bool WriteScriptFile(WizardState& state, const std::string& text, std::string* error = nullptr);

}  // namespace kz::wiz
