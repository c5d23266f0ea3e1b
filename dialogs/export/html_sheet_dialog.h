#pragma once
// The "HTML Export" sheet on the screen: its three template pages in tabs,
// "Export", Cancel, "Cl&ose" and Help, the colour list with its swatches
// and the Background page's sample painted.
#include "dialogs/export/html_sheet.h"

class QWidget;

namespace kz::exportdlg {

// Runs the sheet over a copy of the report's HTML options and acts on its
// ending (endHtmlSheet): the OptionResult.
int runHtmlExportSheet(QWidget* owner, CKzExport& x, const HtmlSheetFolders& folders);

}  // namespace kz::exportdlg
