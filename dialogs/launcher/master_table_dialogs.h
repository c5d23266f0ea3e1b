#pragma once
// frmMasterInfo (Xbase items: master table file, index file, tag and key
// type) and frmMasterInfoSQL (SQL items: master table of the data
// source), both captioned "Master Table Information".
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// Each true after OK.
bool runMasterInfoDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved,
                         const LauncherSettings& settings);
bool runMasterInfoSqlDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access);

}  // namespace kz::launcher
