// The Scope dialog's entries, saved values and store.
#include "dialogs/launcher/scope_model.h"

#include "dialogs/launcher/destination.h"

namespace kz::launcher {

// The order matters: the position here is the combo box index that the functions below turn into a
// letter and back. The static vector keeps the returned reference valid.
const std::vector<UsageEntry>& scopeUsageEntries() {
    static const std::vector<UsageEntry> entries = {
        {"Use Report Setting", 'S'}, {"Override Report Setting", 'O'}, {"None", 'E'}};
    return entries;
}

std::optional<int> scopeUsageIndex(std::int16_t letterCode) {
    const auto& entries = scopeUsageEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<unsigned char>(entries[i].letter) == letterCode) return static_cast<int>(i);
    return std::nullopt;
}

bool scopeBoxesEnabled(std::optional<int> usageIndex) {
    // The index is not checked against the entries, so callers must pass one that came from them.
    return !usageIndex || scopeUsageEntries()[static_cast<std::size_t>(*usageIndex)].letter == 'O';
}

std::pair<std::string, std::string> savedScopeDisplay(const std::string& low, const std::string& high,
                                                      const std::string& masterIndex) {
    std::string lo = trimmedText(low), hi = trimmedText(high);
    if (trimmedText(masterIndex).empty()) {
        // Without a master index, a saved 1 to 500 shows as "---" and "500"; with one, the same
        // "1" is kept as a real key value.
        if (lo == "1") lo.clear();
        if (hi == "2147483647") hi.clear();
    }
    return {lo.empty() ? "---" : lo, hi.empty() ? "---" : hi};
}

// Stores the letter's code, so index 1 stores 'O'. Both limits are stored as typed whatever the
// usage, so they are kept even while the boxes are disabled.
bool storeScope(ReportItem& item, std::optional<int> usageIndex, const std::string& low, const std::string& high) {
    if (!usageIndex) return false;
    item.RI_SCOPE = static_cast<unsigned char>(scopeUsageEntries()[static_cast<std::size_t>(*usageIndex)].letter);
    item.RI_LOSCOPE = low;
    item.RI_HISCOPE = high;
    return true;
}

}  // namespace kz::launcher
