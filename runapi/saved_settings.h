#pragma once
// The settings a report keeps for its runs, as the run-time API hands them
// out: the master table, its index and scope, the related tables (joins in
// the SQL edition), the data source and the database fields. Read straight
// from a report file or a report library's entry, without opening any
// table.
#include <optional>
#include <string>
#include <vector>

#include "document/report_data.h"

namespace kz::runapi {

struct SavedRelation {
    std::string file, index, tag, alias;
};

struct SavedSettings {
    bool sqlEdition = false;
    std::string masterTable;
    std::string indexFile;
    char keyType = 0;  // 'C', 'N', 'D', 'A' (date and time); 0 without an index
    std::string tag;
    std::string lowScope, highScope;
    std::vector<SavedRelation> relations;  // related tables (joins: file is the table)
    std::string dataSource;
    std::vector<std::string> fieldNames;
    // The report has a query of its own; queryFilter writes it as a filter
    // expression, or queryFilterError says why it cannot be written.
    bool hasQuery = false;
    std::string queryFilter;
    std::string queryFilterError;
};

// The settings of a decoded report.
SavedSettings savedSettingsOf(const doc::ReportContent& content);

// Reads a report: the entry `report` of the report library `library`, or
// the report file `report` when the library is empty. Nothing, with the
// reason, when it cannot be read or is not a report.
std::optional<doc::ReportContent> readReportContent(const std::string& library, const std::string& report,
                                                    std::string* error = nullptr);

// The entries of a report library, in its order (nothing when it cannot be
// read).
std::optional<std::vector<std::string>> libraryEntries(const std::string& library, std::string* error = nullptr);

}  // namespace kz::runapi
