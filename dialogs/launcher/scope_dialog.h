#pragma once
// frmScope, "Scope": how the current item uses the scope of its report's
// master index, and its own low and high scope.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// true after OK.
bool runScopeDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved);

}  // namespace kz::launcher
