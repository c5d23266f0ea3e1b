#include "app/viewer_export_dialogs.h"

#include <QApplication>

#include "dialogs/export/export_type_dialog.h"
#include "dialogs/export/html_sheet.h"
#include "dialogs/export/html_sheet_dialog.h"

namespace kz {

namespace {

class ViewerExportDialogs : public exportdlg::ExportDialogServices {
public:
    explicit ViewerExportDialogs(const DocSettings& settings) : settings_(settings) {}
    bool viewer() const override { return true; }
    bool colouredBands() const override { return settings_.ui.bandClr != 0; }
    int runHtmlSheet(CKzExport& x) override {
        const DefaultSettings& d = settings_.defaults;
        return exportdlg::runHtmlExportSheet(QApplication::activeWindow(), x,
                                             {d.libDir, d.imgDir, d.dataDir, d.imgExt});
    }

private:
    const DocSettings& settings_;
};

}  // namespace

bool runViewerExportDialog(CKzExport& x, const DocSettings& settings) {
    ViewerExportDialogs services(settings);
    return exportdlg::runExportTypeDialog(x, services);
}

}  // namespace kz
