#pragma once
// What a chosen report itself holds ("Report Settings"), read once through
// the run-time API library when an item is shown, for the item dialogs to
// show beside the overrides.
#include <string>
#include <vector>

#include "launcher/report_item.h"

namespace kz::launcher {

class ItemRunner;

inline constexpr int kSavedListMax = 21;

struct SavedReportSettings {
    std::string MasterTable;
    std::string Filter;
    // The library's words when the saved filter could not be read (a query
    // too complex to be given back as text); empty when it was read.
    std::string FilterError;
    // Xbase reports.
    std::string MasterIndex;
    std::string IndexTag;
    std::string LowScope;
    std::string HighScope;
    std::vector<RelationEntry> Relations;  // at most 21
    // SQL reports.
    std::string DataSource;
    std::vector<JoinEntry> Joins;  // at most 21
};

// GetReportSettings (Xbase) and GetReportSettingsSQL: read the settings of
// the report of handle into settings. Answers the errors met, each as a
// CR, the library's text and the read's label; empty when none. The
// message box that shows them is the caller's.
std::string GetReportSettings(ItemRunner& runner, std::int32_t handle, SavedReportSettings& settings);
std::string GetReportSettingsSQL(ItemRunner& runner, std::int32_t handle, SavedReportSettings& settings);

// The words of the query dialog by the item's type: "Query" or "Filter".
struct QueryWords {
    std::string word;    // "Query" / "Filter"
    std::string plural;  // "Queries" / "Filters"
};
QueryWords queryWords(const std::string& reportType);
// The filter usage list: texts and their letters.
std::vector<std::pair<std::string, char>> FillUsageList(const std::string& reportType);
// The operators: eight, and for SQL items "Like" and "IsNull".
std::vector<std::string> FillOperatorList(const std::string& reportType);
// The query dialog's note on quoting values.
std::string queryNote(const std::string& reportType);
// The field names of the item's report, read through the library; a
// report that cannot be chosen gives its error text in *error.
std::vector<std::string> FillQueryFieldList(ItemRunner& runner, ReportItem& item, std::string* error);

}  // namespace kz::launcher
