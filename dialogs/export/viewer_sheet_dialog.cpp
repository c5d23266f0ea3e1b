// The viewer-file export sheet on the screen.
#include "dialogs/export/viewer_sheet_dialog.h"

#include "dialogs/export/option_dialogs.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_sheet.h"

namespace kz::exportdlg {

namespace {
constexpr unsigned kStrViewerSheetCaption = 61204;
}

int runViewerExportSheet(QWidget* owner, CKzExport& x, const SettingsFile& settings, ViewerSheetServices& services) {
    // The sheet owns the pages and its own copy of the settings, while x and services are held by
    // reference. It has to stay alive until runTemplateSheet returns, because that call works on
    // the raw page pointers.
    ViewerExportSheet sheet(x, settings, services);
    ui::SheetSetup setup;
    setup.objectName = "ViewerExportSheet";
    setup.caption = messageText(kStrViewerSheetCaption);
    setup.applyButton = true;
    setup.okAppliesShownPages = true;
    ui::runTemplateSheet(owner, setup, sheet.pages());
    return kOptionCancel;
}

}  // namespace kz::exportdlg
