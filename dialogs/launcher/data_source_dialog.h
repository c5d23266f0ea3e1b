#pragma once
// frmDataSource, "Data Source": the data source, user name and password
// an SQL item's report is opened with.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// true after OK. A choice made with "..." marks the set changed even when
// the dialog is then cancelled.
bool runDataSourceDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access);

}  // namespace kz::launcher
