#pragma once
// The item dialogs' access to an item's report through the launcher's item
// runner: the report is chosen through the run-time API library of the
// item's edition (the runner holds it until it chooses the next), then
// asked for its fields or master index, or the SQL edition's choosers run
// on it. Texts handed to the choosers fit their 50-character buffers.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/item_runner.h"

namespace kz::launcher {

class RunnerItemAccess : public ItemReportAccess {
public:
    explicit RunnerItemAccess(ItemRunner& runner) : runner_(runner) {}
    std::vector<std::string> fieldNames(ReportItem& item, std::string* error) override;
    std::string masterIndexOf(ReportItem& item) override;
    ReportAnswer chooseDataSource(ReportItem& item) override;
    std::string chooseTable(ReportItem& item, const std::string& dataSource, const std::string& database) override;

private:
    std::int32_t open(ReportItem& item);
    ItemRunner& runner_;
};

}  // namespace kz::launcher
