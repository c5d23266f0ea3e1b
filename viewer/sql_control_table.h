#pragma once
// The SQL viewer's control table: a table of a data source whose columns
// are control keys, one report per row. Its rows are read once, on a
// connection of their own, into the control work file; the connection is
// closed before the first report runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/control_work_file.h"

namespace kz::viewer {

struct SqlControlSource {
    std::string dataSource;  // /CS
    std::string database;    // /CD: another database of that data source
    std::string userName;    // /CU, else /U
    std::string password;    // /CP, else /P
    std::string table;       // the /T name
    // RI_ID values to select, in order; none: every row.
    std::vector<std::uint32_t> numbers;
};

// Why the work file could not be built: a message id of the viewer with its
// argument, and the data source's own words when it gave some.
struct ControlTableProblem {
    unsigned id = 0;
    std::string argument;
    std::string detail;
};

// BuildControlWorkFile: the table's rows as control records in the work
// file (set back to its start); nothing, or what stopped it.
std::optional<ControlTableProblem> buildControlWorkFile(const SqlControlSource& source, ControlWorkFile& work);

}  // namespace kz::viewer
