#pragma once
// The finished workbook: one sheet "Report Export PivotTable" holding the
// exported data from column A and, four empty columns after it, the pivot
// table: its caption and column field names on the first row, the row
// field names and column items on the second, then one line per row item
// and value field with the row's total, and the grand totals last.
#include <filesystem>
#include <string>
#include <vector>

#include "pivot/pivot_table.h"
#include "pivot/worksheet_reader.h"

namespace kz::pivot {

inline constexpr const char* kPivotSheetName = "Report Export PivotTable";

// The first column of the pivot table, 1-based: four empty columns after
// the data's row, column and value fields.
int pivotFirstColumn(const PivotArguments& args);

// Writes the workbook (".xlsx") to a temporary file beside the target and
// renames it over the target; the old file stays whole on failure.
bool writePivotWorkbook(const std::filesystem::path& target, const std::vector<SheetRow>& data, const PivotTable& pivot,
                        int firstColumn, std::string* error);

}  // namespace kz::pivot
