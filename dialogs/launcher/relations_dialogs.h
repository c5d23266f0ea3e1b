#pragma once
// frmRelations ("Relations") and frmRelationEdit ("Edit Relation") for
// Xbase items, frmJoins ("Joins") and frmJoinEdit ("Edit Join") for SQL
// items: the item's overrides of the related tables saved in its report.
#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// Each true after OK (the item then holds the working list).
bool runRelationsDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved,
                        const LauncherSettings& settings);
bool runJoinsDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access);

}  // namespace kz::launcher
