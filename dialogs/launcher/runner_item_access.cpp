// The item dialogs' questions about a report, put to the run-time API.
#include "dialogs/launcher/runner_item_access.h"

#include "launcher/launcher_text.h"

namespace kz::launcher {
namespace {

// What fits a 50-character buffer of the SQL edition's choosers.
std::string sqlName(const std::string& text) { return trimText(text).substr(0, 49); }

}  // namespace

std::int32_t RunnerItemAccess::open(ReportItem& item) {
    runner_.ResetKZError(item.ReportType);
    std::string dataSource;
    return runner_.CallChooseReport(item.RI_LIBRARY, item.RI_REPORT, dataSource, "", "", item.ReportType);
}

std::vector<std::string> RunnerItemAccess::fieldNames(ReportItem& item, std::string* error) {
    return FillQueryFieldList(runner_, item, error);
}

std::string RunnerItemAccess::masterIndexOf(ReportItem& item) {
    const std::int32_t h = open(item);
    if (h == 0) return {};
    std::string index, tag;
    char keyType = 0;
    runner_.api(item.ReportType).getMasterIndexInfo(h, index, keyType, tag);
    runner_.ReadApiError(h, item.ReportType);
    return TrimAtNull(index);
}

ReportAnswer RunnerItemAccess::chooseDataSource(ReportItem& item) {
    ReportAnswer answer;
    const std::int32_t h = open(item);
    if (h == 0 && runner_.ReadApiError(0, item.ReportType)) answer.error = runner_.LastErrorText;
    // The SQL library knows only its own reports: for an item of the other
    // edition it is asked without one, as for a report that did not open.
    std::string dataSource;
    runner_.api(kTypeSql).chooseDataSource(item.ReportType == kTypeSql ? h : 0, dataSource);
    answer.text = TrimAtNull(dataSource);
    if (h != 0) runner_.CallEndReport(h, item.ReportType);
    return answer;
}

std::string RunnerItemAccess::chooseTable(ReportItem& item, const std::string& dataSource,
                                          const std::string& database) {
    const std::int32_t h = open(item);
    std::string table, source = sqlName(dataSource), db = sqlName(database);
    runner_.api(kTypeSql).chooseTable(h, table, source, db);
    return TrimAtNull(table);
}

}  // namespace kz::launcher
