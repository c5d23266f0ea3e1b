#pragma once
// frmFileSettings, "File Settings": the launcher's folders, default data
// source and index type, log viewer and log purge limits. Changes only the
// settings in memory; the set is not touched.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// true after OK (the settings then hold the boxes).
bool runLauncherSettingsDialog(QWidget* owner, LauncherSettings& settings, ReportSet& set, ItemReportAccess& access);

}  // namespace kz::launcher
