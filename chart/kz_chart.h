#pragma once
// One chart of a report: its appearance (type, style, titles, faces, sizes,
// palette, range, display options), the band it sits in with that band's
// group level, and its data series. Stored in the report file inside the
// chart's record and checked before every run.
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "chart/chart_archive.h"
#include "chart/chart_check.h"
#include "chart/chart_series.h"
#include "chart/chart_values.h"

namespace kz::chart {

// Graph type codes, as stored.
enum GraphType : int {
    kGraphPie = 1,
    kGraphPie3D = 2,
    kGraphBar = 3,
    kGraphBar3D = 4,
    kGraphLine = 6,
    kGraphArea = 8,
    kGraphScatter = 9,
    kGraphHighLowClose = 11,
    kGraphBubble = 12,
    kGraphLine3D = 13,
    kGraphArea3D = 14,
};
bool isThreeDGraph(int chartType);

// The chart font sizes, percent of the renderer's normal size, "Smallest" to
// "Largest"; settings keep a position in this table, 3 by default.
inline constexpr std::array<int, 7> kChartFontSizes{25, 50, 75, 100, 150, 200, 300};
inline constexpr int kDefaultFontSizePosition = 3;
// A position read from outside (a setting, a stored chart) bounded to the
// table: anything outside 0 to 6 reads as 3.
int boundedFontSizePosition(int position);

inline constexpr int kChartFormatVersion = 6;

// The rectangle a chart record places its chart in, layout units.
struct ChartFrame {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ChartFrame&) const = default;
};

// A chart's drawing arrays: values point by point (series s of point p at
// p * series + s; NaN where a series shorter than the first has no value),
// one label per point and one per series (none for a lone series without a
// sub-category).
struct ChartArrays {
    int points = 0;
    int series = 1;
    std::vector<double> values;
    std::vector<std::string> labels;
    std::vector<std::string> seriesLabels;
};

// CKzChart: one chart of a report (settings, band and level, series).
class CKzChart {
public:
    CKzChart();

    int level = 0;     // group level of the chart's band
    int bandCode = 0;  // band code of the line the chart is anchored to
    int anchor = 0;    // 0 hangs from its top edge, else stands on its bottom edge
    std::string chartTitle, categoryTitle, valueTitle, depthTitle;
    std::string baseFont, titleFont, axisFont, labelFont, legendFont;
    int legend = 0, horizontalGrid = 0, verticalGrid = 0, horizontalBars = 0;
    int palette = 4;
    int chartType = kGraphBar3D;
    int chartStyle = 1;
    int styleFlags = 0;
    std::array<int, 6> reserved{};  // stored and read back, no other use
    int titleSize = 100, xAxisSize = 100, yAxisSize = 100, zAxisSize = 100, legendSize = 100, labelSize = 100;
    int combineDuplicates = 1, subCombineDuplicates = 1;
    int labelPoints = 1;
    double rangeMin, rangeMax;  // the blank number until set
    int rangeMode = 0;          // 0 automatic, 1 user defined
    int valueTitleDirection = 0;
    std::list<ChartList> series;

    // Font sizes by position (title, axis, label, legend); a position outside
    // the table sets nothing. The axis position sets all three axis sizes.
    void SetFontSizes(int title, int axis, int label, int legend);
    // CKzChart::GetFontSizeIndexes: the positions of the title, x axis, label
    // and legend sizes; a size not in the table leaves the caller's position,
    // and a position outside 0 to 6 comes back as 3.
    void GetFontSizeIndexes(int& title, int& axis, int& label, int& legend) const;
    // CKzChart::FontSizeIndex: 0 to 7 taken as a position and returned; any
    // other value replaced by its position in the table, or returned as it is.
    static int FontSizeIndex(int value);
    // The face an element is drawn in: its own, else the base face, else "Arial".
    std::string faceOr(const std::string& element) const;

    // AddSeries: a series of these fields appended to the chart, or null when
    // the value, label or sort field is not in the report. The sub-category
    // is taken only when its three fields are all set.
    ChartList* AddSeries(ChartReportServices& report, int labelField, int valueField, int sortField, int ascending,
                         int subLabelField, int subValueField, int subSortField, int subAscending);

    // CKzChart::Validate: checks the chart before a run or when its sheet is
    // confirmed. Finds the band line holding the chart's reference edge (top,
    // or bottom when anchored there) and stores it in bandLine; sets the band
    // code and level; drops series that fail their own check.
    ChartCheck Validate(ChartReportServices& report, const ChartFrame& frame, int& bandLine);

    // Field renumbering over every series: CKzChart::ResolveSeriesFields
    // after a report is read, a field replaced, a field deleted. Each true
    // only when every series succeeded.
    bool ResolveSeriesFields(const ChartReportServices& report);
    void ReplaceSeriesField(const ChartReportServices& report, int oldField, int newField);
    bool DeleteSeriesField(int field);

    // CKzChart::DataGroupLevel: the first group whose break bit is set, 9
    // when a group without a field comes first, 8 when none broke.
    static int DataGroupLevel(const ChartRunValues& run);
    // CKzChart::AddRecordData: a chart field passes its value on; the series
    // that take it as value or sub-category value add a point, when the
    // record model collects and the pass is this chart's (the pre-pass for
    // title and header charts, the main pass for footer and summary charts).
    void AddRecordData(const ChartRunValues& run, int field);
    // CKzChart::BuildSeriesArrays: the drawing arrays at the chart's band
    // output. False when a series could not build its arrays.
    bool BuildSeriesArrays(const ChartRunValues& run, ChartArrays& out);
    // CKzChart::ResetData: every series drops what it collected.
    void ResetData();
    // After output, a footer or summary chart's series n drops its data.
    void ResetSeriesAfterOutput(int n);
    ChartPlace place() const;

    // The stored form, for a chart format version 1 to 6; reading gives the
    // fields a version lacks their defaults. False when the bytes do not hold
    // a whole chart (a count or text running past them).
    void write(ChartArchiveWriter& out) const;
    bool read(ChartArchiveReader& in, int version);
};

}  // namespace kz::chart
