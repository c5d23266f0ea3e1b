#pragma once
// The chart sheet's model: the working copy of a chart's settings, the
// pages shown for its type, the preview drawn from sample data, the check
// made on OK and the settings copied into the chart record after it. The
// document's chart is never touched while the sheet is open.
#include <string>
#include <vector>

#include "chart/chart_data.h"
#include "chart/chart_record.h"
#include "dialogs/chart/chart_field_lines.h"
#include "dialogs/chart/chart_pages.h"
#include "platform/fonts/font_provider.h"
#include "platform/gdi/chart_drawing.h"
#include "services/units.h"

namespace kz::chartsheet {

// What a sheet starts from besides the chart: the program's chart defaults,
// the report's field lines for the data pages and the faces of the Font page.
struct ChartSheetSetup {
    std::string defaultFace = "Arial";  // [Defaults] ChartFontBase
    int defaultPalette = 0;             // [Defaults] ChartPalette
    UnitMetrics metrics;                // the layout's, to turn the frame into inches
    std::vector<ChartFieldLine> seriesLines, labelLines, numberLines;
    std::vector<std::string> faces;
    char decimal = '.';  // the decimal mark the Options page's edits show and take
    // The machine's fonts as the design view measures its band lines with
    // them: the chart's line and offset are taken on the same lines (none:
    // lines a sixth of an inch).
    const fonts::FontProvider* lineFonts = nullptr;
};

class ChartSheetModel {
public:
    // newChart: a chart just outlined (the defaults' face and palette, no
    // series yet); else the record's chart is read into the settings.
    ChartSheetModel(const chart::ChartEntry& record, bool newChart, ChartSheetSetup setup);

    chart::CChartData settings;
    const ChartSheetSetup& setup() const { return setup_; }
    bool newChart() const { return newChart_; }
    const std::vector<ChartPage>& pages() const { return pages_; }
    // The style pages' button positions, kept while their pages come and go.
    int barStylePosition = 0;
    int areaStylePosition = 0;

    // The Type page left: the style and data pages follow its choice (a new
    // chart whose data page was never left takes the type's default style).
    void leaveTypePage();
    // OK is offered once the chart has a series field.
    bool canConfirm() const { return settings.valueFieldCount() > 0; }

    // The preview: the settings drawn from sample data with as many series
    // as fields are chosen.
    gdi::ChartDrawing preview() const;

    // OK: the settings applied to a copy of the record's chart and checked
    // against the report. The sheet may end on Ok and on a chart in a page
    // header or footer (kept where it is).
    chart::ChartCheck check(chart::ChartReportServices& report) const;
    static bool ends(chart::ChartCheck code) {
        return code == chart::ChartCheck::Ok || code == chart::ChartCheck::InPageHeaderOrFooter;
    }

    // setKzChart: the settings into a chart record: its appearance, its
    // size when the Options page changed it, and one series per value field
    // (label, sort and sub-category shared) when there is one.
    void applyTo(chart::ChartEntry& entry, chart::ChartReportServices& report) const;

private:
    ChartSheetSetup setup_;
    bool newChart_;
    chart::ChartFrame frame_;  // the record's, bottom inclusive
    chart::CKzChart chart_;    // the record's chart as the sheet opened
    std::vector<ChartPage> pages_;
};

// SetInitialSize: a frame's width and height in hundredths of an inch.
double frameWidthHundredths(const UnitMetrics& m, int pixels);
double frameHeightHundredths(const UnitMetrics& m, int pixels);
int hundredthsToWidthPixels(const UnitMetrics& m, double hundredths);
int hundredthsToHeightPixels(const UnitMetrics& m, double hundredths);

}  // namespace kz::chartsheet
