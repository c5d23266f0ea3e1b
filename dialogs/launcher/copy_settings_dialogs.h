#pragma once
// frmCopyScope ("Copy Scope") and frmCopyParameters ("Copy Parameters"):
// the current item's scope or parameters spread over the set.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// Each true when it changed the set.
bool runCopyScopeDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access);
bool runCopyParametersDialog(QWidget* owner, ReportSet& set);

}  // namespace kz::launcher
