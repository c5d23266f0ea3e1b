// The do-nothing access to an item's report.
#include "dialogs/launcher/launcher_context.h"

namespace kz::launcher {

// Gives each query of the seam an empty answer and touches neither item nor error, so a caller
// handed noItemReportAccess's one shared object sees no fields and no choice.
std::vector<std::string> ItemReportAccess::fieldNames(ReportItem&, std::string*) { return {}; }
std::string ItemReportAccess::masterIndexOf(ReportItem&) { return {}; }
ReportAnswer ItemReportAccess::chooseDataSource(ReportItem&) { return {}; }
std::string ItemReportAccess::chooseTable(ReportItem&, const std::string&, const std::string&) { return {}; }

ItemReportAccess& noItemReportAccess() {
    static ItemReportAccess none;
    return none;
}

}  // namespace kz::launcher
