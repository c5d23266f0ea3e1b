#pragma once
// What the launcher's item dialogs work with besides the report set: the
// settings stored in the current item's report and the launcher's own
// settings (both kept by the launcher's session), and the seam through
// which a dialog asks the run-time API library about an item's report (its
// fields, its master index, the SQL edition's data source and table
// choosers). The main window implements the seam over the run-time API;
// the default answers nothing.
#include <string>
#include <vector>

#include "launcher/launcher_settings.h"
#include "launcher/report_item.h"
#include "launcher/saved_report_settings.h"

namespace kz::launcher {

// The caption of most of the launcher's message boxes: its product name.
inline constexpr const char* kLauncherCaption = "Batchstart Launcher";

// An answer of the run-time API library: the text that came back, and the
// library's error text when the item's report did not open (empty when it
// did).
struct ReportAnswer {
    std::string text;
    std::string error;
};

class ItemReportAccess {
public:
    virtual ~ItemReportAccess() = default;
    // The database fields of the item's report, in order; when the report
    // does not open, the message that tells it.
    virtual std::vector<std::string> fieldNames(ReportItem& item, std::string* error);
    // The master index file stored in the item's report; empty when the
    // report does not open or has none.
    virtual std::string masterIndexOf(ReportItem& item);
    // The user chooses an ODBC data source; the chosen name (empty when
    // cancelled). The item's report is opened first: its library error is
    // told when it does not open, and the chooser is offered all the same.
    virtual ReportAnswer chooseDataSource(ReportItem& item);
    // The user chooses a table of the data source; the chosen name, empty
    // when cancelled.
    virtual std::string chooseTable(ReportItem& item, const std::string& dataSource, const std::string& database);
};
// The access that answers nothing (no report, no choice).
ItemReportAccess& noItemReportAccess();

}  // namespace kz::launcher
