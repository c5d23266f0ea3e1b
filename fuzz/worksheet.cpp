// Fuzz target: the input read as the workbook stream of an exported
// worksheet, and the rows it gives made into a pivot table.
#include <cstdint>
#include <cstdlib>

#include "pivot/pivot_table.h"
#include "pivot/worksheet_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kz::pivot;
    std::string error;
    auto rows = parseWorksheetRows(data, size, &error);
    if (!rows) return 0;
    PivotArguments args;
    args.rowFieldCount = 1;
    args.columnFieldCount = 1;
    args.valueFieldCount = 2;
    args.valueFunctions[0] = ValueFunction::Sum;
    args.valueFunctions[1] = ValueFunction::StdDev;
    const PivotTable t = BuildPivot(*rows, args);
    if (t.values.size() != t.rowKeys.size() + 1) std::abort();
    return 0;
}
