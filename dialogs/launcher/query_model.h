#pragma once
// The Query (Filter) Settings dialog apart from its widgets (its wording,
// usage entries and operators are the session's): which controls each
// usage shows, the scroll range of the rows area and what OK checks and
// stores.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/launcher/filter_text.h"
#include "launcher/report_item.h"
#include "launcher/saved_report_settings.h"

namespace kz::launcher {

struct UsageEntry {
    std::string caption;
    char letter;
};

// The entry of the item's usage letter; the first when none has it.
int queryUsageIndex(std::int32_t letterCode, const std::string& reportType);
// The saved filter as the saved box shows it: "(None)" when blank, or
// why it cannot be shown when the library could not give it back.
std::string savedFilterDisplay(const std::string& saved, const std::string& error = {});

// What the dialog shows: nothing of the query (S, E, ?), the rows, or the
// advanced text (C and O, by the Advanced box).
enum class QueryMode { Hidden, Rows, Advanced };
QueryMode queryMode(char letter, bool advanced);

// The rows area's scroll bar after a row is added: enabled with its range
// 1..maximum and at its maximum once the rows no longer fit.
struct QueryScroll {
    bool enabled = false;
    int maximum = 1;
    int value = 1;
};
QueryScroll scrollAfterAdd(int rowCount, int areaHeight, int rowHeight);

// OK: the refusal when usage C or O has no query or one longer than a run
// can hand over (kFilterSize less its terminator); otherwise the item
// stores the letter, the text (the advanced text as typed, or the rows
// built) and the Advanced flag.
inline constexpr const char* kNoQueryMessage =
    "Please provide a query, or select 'Use Saved Query' in the Query Usage list box.";
// The refusal of a query longer than a run can hand over.
std::string queryTooLongMessage(std::size_t length);
std::optional<std::string> storeQuery(ReportItem& item, char letter, bool advanced, const std::string& advancedText,
                                      const std::vector<FilterRow>& rows);

}  // namespace kz::launcher
