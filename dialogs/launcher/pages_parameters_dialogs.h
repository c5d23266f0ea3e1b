#pragma once
// frmPageSettings ("Page Settings": copies, first and last page) and
// frmParameters ("Parameters": up to ten named run-time parameters) of the
// current item.
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// Each true after OK.
bool runPageSettingsDialog(QWidget* owner, ReportSet& set);
bool runParametersDialog(QWidget* owner, ReportSet& set);

}  // namespace kz::launcher
