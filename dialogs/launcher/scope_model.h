#pragma once
// The Scope dialog apart from its widgets: the usage entries, the report's
// saved scope as it is shown, and what OK stores.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/launcher/query_model.h"
#include "launcher/report_item.h"

namespace kz::launcher {

// "Use Report Setting" S, "Override Report Setting" O, "None" E.
const std::vector<UsageEntry>& scopeUsageEntries();
// The entry of the item's scope letter; nothing when none has it.
std::optional<int> scopeUsageIndex(std::int16_t letterCode);
// Whether the runtime boxes are enabled: with "Override", and while no
// entry is selected.
bool scopeBoxesEnabled(std::optional<int> usageIndex);
// DisplayScopeValues: the saved low and high scope, "---" when blank; a
// report without master index counts records, so 1 and 2147483647 are its
// blanks.
std::pair<std::string, std::string> savedScopeDisplay(const std::string& low, const std::string& high,
                                                      const std::string& masterIndex);
// OK: false (nothing stored) when no usage entry is selected.
bool storeScope(ReportItem& item, std::optional<int> usageIndex, const std::string& low, const std::string& high);
inline constexpr const char* kNoScopeUsageMessage = "Please select how the scope is used.";

}  // namespace kz::launcher
