/*
 * Runs the chart sheets and carries their results into the report or the program's settings. For a
 * chart in a report, a ChartRecordEdit is built from the document and a setup, the sheet works on
 * the edit's model, and commit() is called only after the sheet is confirmed. The defaults command
 * works the same way on a local copy.
 */
#include "app/chart_dialogs.h"

#include <QApplication>

#include "app/kz_app.h"
#include "design/design_layout.h"
#include "dialogs/chart/chart_sheet_dialog.h"
#include "document/kz_doc.h"
#include "platform/gdi/qt_font_provider.h"
#include "services/doc_settings.h"

namespace kz {

chartsheet::ChartDefaults programChartDefaults() {
    chartsheet::ChartDefaults d;
    // Without an application object the defaults keep the values ChartDefaults starts with.
    if (CKzApp* app = CKzApp::instance()) {
        d.face = app->settings().defaults.chartFontBase;
        d.palette = app->settings().defaults.chartPalette;
    }
    return d;
}

namespace {

chartsheet::ChartSheetSetup setupOf(const CKzDoc& doc) {
    CKzApp* app = CKzApp::instance();
    const bool sorted = app && app->settings().ui.sortFieldNames != 0;
    chartsheet::ChartSheetSetup s =
        chartsheet::chartSheetSetupOf(doc, programChartDefaults(), design::layoutMetricsOf(doc), sorted);
    s.faces = chartsheet::chartFaceNames();
    s.decimal = doc.programIntl.decimal;
    s.lineFonts = &gdi::installedFontProvider();
    return s;
}

}  // namespace

bool editChartProperties(QWidget* owner, CKzDoc& doc, int index) {
    chartsheet::ChartRecordEdit edit(doc, index, setupOf(doc));
    // An edit that is not valid gets a beep and no sheet.
    if (!edit.valid()) {
        QApplication::beep();
        return false;
    }
    if (!chartsheet::runChartSheet(owner, edit.model(), edit.report())) return false;
    edit.commit();
    // Cleared after the commit, and only for a confirmed sheet; a cancelled one leaves the mark as
    // it was.
    doc.charts[static_cast<std::size_t>(edit.index())].needsCorrection = false;
    return true;
}

int insertChartWithSheet(QWidget* owner, CKzDoc& doc, const chart::ChartFrame& frame) {
    chartsheet::ChartRecordEdit edit(doc, frame, setupOf(doc));
    if (!edit.valid() || !chartsheet::runChartSheet(owner, edit.model(), edit.report())) return -1;
    edit.commit();
    return edit.index();
}

void ChartCommands::act(int id) {
    if (id != kCmdChartSettings) return;
    chartsheet::ChartDefaults d{settings_.defaults.chartFontBase, settings_.defaults.chartPalette};
    if (!chartsheet::runChartDefaultsSheet(owner_, d)) return;
    // Memory and the settings file are updated together, so charts made later in this session
    // start from the new defaults too.
    settings_.defaults.chartFontBase = d.face;
    settings_.defaults.chartPalette = d.palette;
    settings_.ini().writeString("Defaults", "ChartFontBase", d.face);
    settings_.ini().writeInt("Defaults", "ChartPalette", d.palette);
}

}  // namespace kz
