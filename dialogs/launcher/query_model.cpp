// The Query Settings dialog's wording, modes, scrolling and store.
#include "dialogs/launcher/query_model.h"

#include "dialogs/launcher/destination.h"

namespace kz::launcher {

int queryUsageIndex(std::int32_t letterCode, const std::string& reportType) {
    const auto entries = FillUsageList(reportType);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<unsigned char>(entries[i].second) == letterCode) return static_cast<int>(i);
    return 0;
}

std::string savedFilterDisplay(const std::string& saved) {
    const std::string t = trimmedText(saved);
    return t.empty() ? "(None)" : t;
}

QueryMode queryMode(char letter, bool advanced) {
    if (letter != 'C' && letter != 'O') return QueryMode::Hidden;
    return advanced ? QueryMode::Advanced : QueryMode::Rows;
}

QueryScroll scrollAfterAdd(int rowCount, int areaHeight, int rowHeight) {
    QueryScroll scroll;
    if (rowHeight <= 0) return scroll;
    scroll.maximum = rowCount + 1 - areaHeight / rowHeight;
    if (scroll.maximum < 1) scroll.maximum = 1;
    const int lastBottom = rowCount * rowHeight;
    scroll.enabled = lastBottom > areaHeight;
    scroll.value = scroll.enabled ? scroll.maximum : 1;
    return scroll;
}

std::optional<std::string> storeQuery(ReportItem& item, char letter, bool advanced, const std::string& advancedText,
                                      const std::vector<FilterRow>& rows) {
    if ((letter == 'O' || letter == 'C') && (advanced ? advancedText.empty() : rows.empty()))
        return std::string(kNoQueryMessage);
    item.RI_QUERY = static_cast<unsigned char>(letter);
    item.RI_FILTER = advanced ? advancedText : BuildFilterText(rows);
    item.AdvancedFilter = advanced ? 1 : 0;
    return std::nullopt;
}

}  // namespace kz::launcher
