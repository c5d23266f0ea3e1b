#pragma once
// The "ActiveX Viewer Control" sheet on the screen: Input File and Object
// Tag in tabs with OK, Cancel, Apply and Help.
#include "dialogs/export/viewer_sheet.h"

class QWidget;

namespace kz::exportdlg {

// Runs the sheet; its exports run from inside it, so it answers
// kOptionCancel (nothing more to export) however it ends.
int runViewerExportSheet(QWidget* owner, CKzExport& x, const SettingsFile& settings, ViewerSheetServices& services);

}  // namespace kz::exportdlg
