#pragma once
// The settings of one chart while a chart sheet is open: what the sheet's
// pages read and write, loaded from a chart and copied into one on OK.
#include <string>
#include <vector>

#include "chart/kz_chart.h"

namespace kz::chart {

// The Type page's choices.
enum class ChartTypeChoice { Bar = 0, Pie, Line, Area, Scatter, HighLowClose, Bubble };

// CChartData: the working copy of a chart's settings in a chart sheet.
struct CChartData {
    int modified = 0;
    int applying = 0;
    int sizeChanged = 0;
    int chartType = kGraphBar;
    int typeIndex = 0;
    int verticalGrid = 0, horizontalGrid = 0;
    int threeD = 0;
    int chartStyle = 1;
    int styleFlags = 0;
    int barOrientation = 0;
    int pieLabelsOff = 0, pieConnectingLines = 1, pieColoredAsSlices = 0, piePercentValues = 0;
    std::vector<int> valueFields;
    int labelField = -1, sortField = -1;
    int subValueField = -1, subLabelField = -1, subSortField = -1;
    int seriesDefined = 0;
    int sortAscending = 1, subSortAscending = 1;
    int combineDuplicates = 0, subCombineDuplicates = 0;
    int openField = -1, highField = -1, lowField = -1, closeField = -1, ohlcLabelField = -1;
    int scatterXField = -1;
    int bubbleXField = -1, bubbleYField = -1, bubbleSizeField = -1;
    int legend = 1;
    std::string chartTitle, valueTitle, categoryTitle, depthTitle;
    int valueTitleDirection = 0;
    int labelPoints = 1;
    int anchor = 0;
    double initialHeight = 0, initialWidth = 0, height = 0, width = 0;  // hundredths of an inch
    double rangeMin = 0, rangeMax = 0;
    int rangeMode = 0;  // 0 automatic, else user defined
    std::string baseFont = "Arial", titleFont = "Arial", axisFont = "Arial", labelFont = "Arial", legendFont = "Arial";
    int palette = 0;
    int fontElement = 0;
    int titleSize = kDefaultFontSizePosition, axisSize = kDefaultFontSizePosition, labelSize = kDefaultFontSizePosition,
        legendSize = kDefaultFontSizePosition;

    int valueFieldCount() const { return static_cast<int>(valueFields.size()); }

    // The graph type and style for the Type page's choice and its 3-D box.
    void chooseType(ChartTypeChoice choice, bool threeDimensional);
    // Takes an existing chart's settings; an empty base face becomes
    // defaultFace (the report's default chart face).
    void loadFrom(const CKzChart& chart, const std::string& defaultFace);
    // Copies the chart's settings into it (type, style, titles, display
    // options, combine flags, range, faces, sizes, palette); the series are
    // the caller's, as they need the report's fields.
    void applySettingsTo(CKzChart& chart) const;
};

}  // namespace kz::chart
