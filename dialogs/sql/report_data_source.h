#pragma once
// The data source a report file names, read from its records without
// opening the report: the connection records stand before the first field
// record, so the search stops there.
#include <filesystem>
#include <string>

namespace kz::sqldlg {

struct ReportDataSource {
    std::string name;  // " (None)" for a report stored with an empty name
    std::string attributes;
    std::string driver;
};

// GetReportDataSource: true when the file is a report whose records name a
// data source. A file that is no report file, or whose first record is not
// the report's first, names none.
bool readReportDataSource(const std::filesystem::path& file, ReportDataSource& out);

}  // namespace kz::sqldlg
