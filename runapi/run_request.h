#pragma once
// What a run through the run-time API does differently from the report's
// saved settings, and the control-key lines that tell the viewer so. Only
// what the caller set becomes a key; everything else stays as saved.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runapi/saved_settings.h"

namespace kz::runapi {

struct RelationOverride {
    std::string file, index, tag, alias;
};

struct RunRequest {
    bool sqlEdition = false;
    std::string library, report;
    // SQL edition: the data source the run reads (empty: the report's) and
    // the logon for it.
    std::string dataSource;
    std::string user, password;
    std::optional<bool> displayStatus, displayErrors;
    std::optional<char> filterUsage, scopeUsage;
    std::optional<std::string> destination, title, filter, masterTable, printer, outputFile, lowScope, highScope;
    std::optional<int> beginPage, endPage, copies;
    std::vector<std::pair<std::string, std::string>> parameters;  // in the order set; a later value replaces
    std::optional<std::string> indexFile, indexTag;
    char indexKeyType = 0;
    std::map<int, RelationOverride> relations;  // by number from 1 (joins: file is the table)
};

// The control-key lines of a run, or nothing with the reason (a value the
// viewer would refuse or misread: class 'J' for the caller). saved says
// whether the report has a query of its own, for the combined usage.
std::optional<std::vector<std::string>> controlKeyLines(const RunRequest& request, const SavedSettings& saved,
                                                        std::string* error = nullptr);

}  // namespace kz::runapi
