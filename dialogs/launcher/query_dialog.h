#pragma once
// frmQuery, "Query Settings" ("Filter Settings" for SQL items): how the
// current item uses its report's saved query, and the query it brings, as
// rows of field, Not, operator and value or as free text.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// true after OK.
bool runQueryDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access);

}  // namespace kz::launcher
