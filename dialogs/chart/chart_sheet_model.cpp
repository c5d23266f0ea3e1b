// The chart sheet's settings, pages, preview, check and apply.
#include "dialogs/chart/chart_sheet_model.h"

#include <cmath>
#include <utility>

#include "chart/chart_picture.h"

namespace kz::chartsheet {

using namespace kz::chart;

namespace {

// The screen's inch, as the chart prints and the listing and the HTML
// export measure it (not the column grid's inch).
int inchWidthPixels(const UnitMetrics& m) { return m.pixelsPerInchX > 0 ? m.pixelsPerInchX : 96; }
int inchHeightPixels(const UnitMetrics& m) { return m.pixelsPerInchY > 0 ? m.pixelsPerInchY : 96; }

// A bottom of -1 means the frame's end is not set, so it is worked out from the height: top 10 and
// height 5 give bottom 14. A height of 0 or less counts as one pixel, which puts bottom on top.
ChartFrame inclusiveFrame(const ChartEntry& e) {
    ChartFrame f = e.frame;
    if (f.bottom == -1) f.bottom = f.top + std::max(e.height, 1) - 1;
    return f;
}

}  // namespace

// Rounds to whole hundredths, so at 96 pixels to the inch 288 pixels give 300 and 100 pixels give
// 104.
double frameWidthHundredths(const UnitMetrics& m, int pixels) {
    return std::round(pixels * 100.0 / inchWidthPixels(m));
}
double frameHeightHundredths(const UnitMetrics& m, int pixels) {
    return std::round(pixels * 100.0 / inchHeightPixels(m));
}
// The way back is not exact on a fine grid: at 300 pixels to the inch, 301 pixels become 100
// hundredths and return as 300. That is why applyTo converts only when sizeChanged is set.
int hundredthsToWidthPixels(const UnitMetrics& m, double hundredths) {
    return static_cast<int>(std::lround(hundredths * inchWidthPixels(m) / 100.0));
}
int hundredthsToHeightPixels(const UnitMetrics& m, double hundredths) {
    return static_cast<int>(std::lround(hundredths * inchHeightPixels(m) / 100.0));
}

ChartSheetModel::ChartSheetModel(const ChartEntry& record, bool newChart, ChartSheetSetup setup)
    : setup_(std::move(setup)), newChart_(newChart), frame_(inclusiveFrame(record)), chart_(*record.chart) {
    settings.width = settings.initialWidth = frameWidthHundredths(setup_.metrics, frame_.right - frame_.left + 1);
    settings.height = settings.initialHeight = frameHeightHundredths(setup_.metrics, frame_.bottom - frame_.top + 1);
    // A new chart takes nothing but its size from the record. The button positions stay 0 and the
    // pages are those of the first type.
    if (newChart_) {
        settings.baseFont = setup_.defaultFace;
        settings.palette = setup_.defaultPalette;
        pages_ = pagesForTypeIndex(0);
        return;
    }
    // Must come before the lines below, which read the chart type and style it loads.
    settings.loadFrom(chart_, setup_.defaultFace);
    settings.typeIndex = typeIndexOfChartType(settings.chartType, settings.typeIndex);
    barStylePosition = chartsheet::barStylePosition(settings.chartStyle);
    areaStylePosition = chartsheet::areaStylePosition(settings.chartStyle);
    pages_ = pagesForChartType(settings.chartType);
}

void ChartSheetModel::leaveTypePage() {
    // seriesDefined is set by SeriesPicker::leave, so from then on a return to the Type page no
    // longer resets the type code. The pages follow typeIndex either way.
    if (!settings.seriesDefined) setTypeCode(settings);
    pages_ = pagesForTypeIndex(settings.typeIndex);
}

gdi::ChartDrawing ChartSheetModel::preview() const {
    CKzChart c;
    settings.applySettingsTo(c);
    // The series are left empty, since only their number matters to the preview.
    for (int i = 0; i < settings.valueFieldCount(); ++i) c.series.emplace_back();
    return describeChart(c, nullptr);
}

// Builds a throwaway entry from the opened chart and runs the same applyTo that the real record
// gets, so what is checked is what would be written.
ChartCheck ChartSheetModel::check(ChartReportServices& report) const {
    ChartEntry copy;
    copy.frame = frame_;
    copy.height = frame_.bottom - frame_.top + 1;
    *copy.chart = chart_;
    applyTo(copy, report);
    // Line and frame go to Validate as locals, so the model keeps its own frame whatever happens
    // to them there.
    int line = copy.bandLine;
    ChartFrame f = copy.frame;
    return copy.chart->Validate(report, f, line);
}

void ChartSheetModel::applyTo(ChartEntry& entry, ChartReportServices& report) const {
    const CChartData& s = settings;
    CKzChart& c = *entry.chart;
    s.applySettingsTo(c);
    if (s.sizeChanged) {
        ChartFrame f = inclusiveFrame(entry);
        const int w = hundredthsToWidthPixels(setup_.metrics, s.width);
        const int h = hundredthsToHeightPixels(setup_.metrics, s.height);
        // The frame is inclusive: a width of w pixels ends at left + w - 1.
        if (w > 0) f.right = f.left + w - 1;
        // A converted size of 0 or less leaves that side of the frame as it was.
        if (h > 0) f.bottom = f.top + h - 1;
        entry.frame = f;
        // Height is taken again from the frame so that the two agree, also when only the width was
        // usable.
        entry.height = f.bottom - f.top + 1;
    }
    // With no value field chosen the chart keeps the series it already has, so this must stay
    // ahead of the clear below.
    if (s.valueFields.empty()) return;
    // Without a label the first value field serves as label, and without a sort field the label
    // does. Value fields 7 and 9 with neither chosen give label 7 and sort 7 for both series.
    const int label = s.labelField >= 0 ? s.labelField : s.valueFields.front();
    const int sort = s.sortField >= 0 ? s.sortField : label;
    c.series.clear();
    for (int value : s.valueFields)
        c.AddSeries(report, label, value, sort, s.sortAscending, s.subLabelField, s.subValueField, s.subSortField,
                    s.subSortAscending);
}

}  // namespace kz::chartsheet
