#pragma once
// Prints the composite records of a report file, one line each: the
// report's tables read as a run reads them (scope, relations, query), every
// field of every table in slot order, separated by '|', blank values empty.
#include <filesystem>
#include <ostream>

namespace kz {

// 0 after the last record; 1 when the report cannot be opened or a read
// fails (the message on errors). Sorted: the selected records in the
// report's sort order, each line the record numbers of its tables.
int scanReport(const std::filesystem::path& report, std::ostream& out, std::ostream& errors, bool sorted = false);

}  // namespace kz
