// The Query Settings dialog's wording, modes, scrolling and store.
#include "dialogs/launcher/query_model.h"

#include "dialogs/launcher/destination.h"
#include "launcher/runtime_api.h"

namespace kz::launcher {

int queryUsageIndex(std::int32_t letterCode, const std::string& reportType) {
    const auto entries = FillUsageList(reportType);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<unsigned char>(entries[i].second) == letterCode) return static_cast<int>(i);
    return 0;
}

std::string savedFilterDisplay(const std::string& saved, const std::string& error) {
    const std::string t = trimmedText(saved);
    if (!t.empty()) return t;
    // A saved filter the library could not give back is there all the same.
    const std::string why = trimmedText(error);
    return why.empty() ? "(None)" : "(Cannot be shown: " + why + ")";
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

std::string queryTooLongMessage(std::size_t length) {
    return "The query is " + std::to_string(length) + " characters long; a query can hold at most " +
           std::to_string(kFilterSize - 1) + " characters. Please shorten it.";
}

std::optional<std::string> storeQuery(ReportItem& item, char letter, bool advanced, const std::string& advancedText,
                                      const std::vector<FilterRow>& rows) {
    if ((letter == 'O' || letter == 'C') && (advanced ? advancedText.empty() : rows.empty()))
        return std::string(kNoQueryMessage);
    std::string text = advanced ? advancedText : BuildFilterText(rows);
    // The run hands the query over in a buffer of kFilterSize characters:
    // a longer one would reach the viewer cut, and select other records.
    if (const std::size_t length = trimmedText(text).size(); (letter == 'O' || letter == 'C') && length >= kFilterSize)
        return queryTooLongMessage(length);
    item.RI_QUERY = static_cast<unsigned char>(letter);
    item.RI_FILTER = std::move(text);
    item.AdvancedFilter = advanced ? 1 : 0;
    return std::nullopt;
}

}  // namespace kz::launcher
