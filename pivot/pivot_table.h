#pragma once
// The pivot table of an export: the data's rows grouped by the values of
// the row fields and of the column fields, each value field summarised by
// its function in every cell, with the totals of each row and column and
// the grand total. Items sort ascending, numbers before texts, empty cells
// last as "(blank)".
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pivot/pivot_arguments.h"
#include "pivot/worksheet_reader.h"

namespace kz::pivot {

// One summarised cell: empty when no record falls into it or the function
// has no value for what fell (an average of texts, a deviation of one).
using PivotValue = std::optional<double>;

struct PivotTable {
    std::vector<std::string> rowFieldNames, columnFieldNames;
    // "Sum of AMOUNT", one per value field.
    std::vector<std::string> valueCaptions;
    std::vector<std::vector<SheetCell>> rowKeys, columnKeys;
    // values[rowKey][valueField][columnKey]; a column past the keys is the
    // row's total. A row past the keys holds the columns' totals.
    std::vector<std::vector<std::vector<PivotValue>>> values;
};

// The heading a spreadsheet gives a value field ("Sum of " + name).
std::string valueCaption(ValueFunction f, const std::string& fieldName);

// A summary export's value column holds the host's group total of a field,
// named after it with "x" and two letters of the total's kind ("AMOUNTxMX",
// or "AMOUNTxM0" when that name was taken): the field's own name, for the
// value's caption. Any other heading is given back as it is.
std::string summaryFieldName(ValueFunction f, const std::string& heading);

// What the command line asks of the data that the data does not have: row,
// column and value fields past its last column ("The exported data has 3
// columns; 2 row, 1 column and 2 value fields need 5"); empty when it has
// them all. Without value fields the counting column is added after the
// row and column fields.
std::string missingFields(const std::vector<SheetRow>& rows, const PivotArguments& args);

// AddRecordsColumn: an export without value fields gets a "Records" column
// of ones after the row and column fields, counted.
void AddRecordsColumn(std::vector<SheetRow>& rows, PivotArguments& args);

// The pivot table of the data (rows[0] holds the headings).
PivotTable BuildPivot(const std::vector<SheetRow>& rows, const PivotArguments& args);

}  // namespace kz::pivot
