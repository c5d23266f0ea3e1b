// A chart sheet's working copy of a chart's settings.
#include "chart/chart_data.h"

#include <vector>

#include "chart/chart_type_fields.h"

namespace kz::chart {

namespace {

// The data page fields of a scatter, high-low-close or bubble chart, in the
// order of the chart's type-field slots.
template <class Data>
auto typeFieldMembers(Data& d, int chartType) {
    using Member = decltype(&d.scatterXField);
    // The position in each list is the slot number handed to typeField and setTypeField, so
    // reordering a list would read and write fields in the wrong slots. Data may be const or not:
    // decltype then gives const int* or int*, which lets loading and applying share one table. Any
    // other chart type gets an empty list, and the callers' loops do nothing.
    switch (chartType) {
    case kGraphScatter: return std::vector<Member>{&d.scatterXField};
    case kGraphHighLowClose:
        return std::vector<Member>{&d.openField, &d.highField, &d.lowField, &d.closeField, &d.ohlcLabelField};
    case kGraphBubble: return std::vector<Member>{&d.bubbleXField, &d.bubbleYField, &d.bubbleSizeField};
    default: return std::vector<Member>{};
    }
}

}  // namespace

// Looks the choice up in a table to set style and graph type together. Choosing Line with the 3-D
// box set gives typeIndex 2, style 5 and kGraphLine3D. Any style set earlier is replaced by the
// row's.
void CChartData::chooseType(ChartTypeChoice choice, bool threeDimensional) {
    struct Row {
        int style, flat, deep;
    };
    // Rows stand in the order of ChartTypeChoice, whose value is the index, so a new choice needs
    // its row at the same position. Scatter, high-low-close and bubble have no 3-D form and repeat
    // the flat type.
    static constexpr Row kRows[] = {
        {1, kGraphBar, kGraphBar3D},     {0, kGraphPie, kGraphPie3D},       {5, kGraphLine, kGraphLine3D},
        {5, kGraphArea, kGraphArea3D},   {0, kGraphScatter, kGraphScatter}, {0, kGraphHighLowClose, kGraphHighLowClose},
        {0, kGraphBubble, kGraphBubble},
    };
    typeIndex = static_cast<int>(choice);
    threeD = threeDimensional ? 1 : 0;
    const Row& r = kRows[typeIndex];
    chartStyle = r.style;
    chartType = threeDimensional ? r.deep : r.flat;
}

// Overwrites the working copy field by field. Members not assigned here, such as modified,
// applying and the heights and widths, keep what they held.
void CChartData::loadFrom(const CKzChart& chart, const std::string& defaultFace) {
    chartType = chart.chartType;
    threeD = isThreeDGraph(chart.chartType) ? 1 : 0;
    chartStyle = chart.chartStyle;
    styleFlags = chart.styleFlags;
    // Connecting lines are on when their bit is clear, unlike the label and colour switches beside
    // it, which are on when theirs is set. Flags of 0 thus mean lines drawn, labels shown and
    // labels not coloured as slices.
    pieConnectingLines = (styleFlags & 0x4000) ? 0 : 1;
    pieLabelsOff = (styleFlags & 1) ? 1 : 0;
    pieColoredAsSlices = (styleFlags & 0x2000) ? 1 : 0;
    piePercentValues = (styleFlags & 0x1800) == 0x1800 ? 1 : 0;
    anchor = chart.anchor;
    legend = chart.legend;
    horizontalGrid = chart.horizontalGrid;
    verticalGrid = chart.verticalGrid;
    barOrientation = chart.horizontalBars;
    labelPoints = chart.labelPoints;
    combineDuplicates = chart.combineDuplicates;
    subCombineDuplicates = chart.subCombineDuplicates;
    rangeMin = chart.rangeMin;
    rangeMax = chart.rangeMax;
    rangeMode = chart.rangeMode;
    palette = chart.palette;
    // Only the base face is given a fallback; the four element faces are copied even when empty.
    baseFont = chart.baseFont.empty() ? defaultFace : chart.baseFont;
    titleFont = chart.titleFont;
    axisFont = chart.axisFont;
    labelFont = chart.labelFont;
    legendFont = chart.legendFont;
    chart.GetFontSizeIndexes(titleSize, axisSize, labelSize, legendSize);
    chartTitle = chart.chartTitle;
    categoryTitle = chart.categoryTitle;
    valueTitle = chart.valueTitle;
    depthTitle = chart.depthTitle;
    valueTitleDirection = chart.valueTitleDirection;
    // Each series adds its own value field, but the label, sort and sub-category settings are
    // single members, so the last series' settings remain. With no series they keep their earlier
    // values.
    valueFields.clear();
    for (const auto& s : chart.series) {
        valueFields.push_back(s.valueField);
        labelField = s.labelField;
        sortField = s.sortField;
        sortAscending = s.sortAscending;
        subValueField = s.subValueField;
        subLabelField = s.subLabelField;
        subSortField = s.subSortField;
        subSortAscending = s.subSortAscending;
    }
    seriesDefined = 1;
    // The fields of the chart's own type (the other types' stay unset).
    const auto members = typeFieldMembers(*this, chart.chartType);
    for (std::size_t slot = 0; slot < members.size(); ++slot) *members[slot] = typeField(chart, static_cast<int>(slot));
}

// Writes styleFlags as a whole and none of the separate pie switches, so a changed switch must
// already be in styleFlags. The chart's series are not touched.
void CChartData::applySettingsTo(CKzChart& chart) const {
    chart.anchor = anchor;
    chart.chartType = chartType;
    chart.chartStyle = chartStyle;
    chart.styleFlags = styleFlags;
    chart.chartTitle = chartTitle;
    chart.categoryTitle = categoryTitle;
    chart.valueTitle = valueTitle;
    chart.depthTitle = depthTitle;
    chart.valueTitleDirection = valueTitleDirection;
    chart.legend = legend;
    chart.horizontalGrid = horizontalGrid;
    chart.verticalGrid = verticalGrid;
    chart.horizontalBars = barOrientation;
    chart.labelPoints = labelPoints;
    chart.combineDuplicates = combineDuplicates;
    chart.subCombineDuplicates = subCombineDuplicates;
    chart.rangeMin = rangeMin;
    chart.rangeMax = rangeMax;
    chart.rangeMode = rangeMode;
    chart.baseFont = baseFont;
    chart.titleFont = titleFont;
    chart.axisFont = axisFont;
    chart.labelFont = labelFont;
    chart.legendFont = legendFont;
    // Positions are bounded before they are stored, so an out-of-range size in the working copy
    // does not reach the chart.
    chart.SetFontSizes(boundedFontSizePosition(titleSize), boundedFontSizePosition(axisSize),
                       boundedFontSizePosition(labelSize), boundedFontSizePosition(legendSize));
    chart.palette = palette;
    // A scatter, high-low-close or bubble chart keeps the fields of its
    // data page; any other chart keeps its reserved values as they were.
    const auto members = typeFieldMembers(*this, chartType);
    // The slots follow this copy's chartType, which was assigned to the chart above.
    for (std::size_t slot = 0; slot < members.size(); ++slot)
        setTypeField(chart, static_cast<int>(slot), *members[slot]);
}

}  // namespace kz::chart
