#pragma once
// Everything needed to draw one chart, settled by the charts beforehand:
// its kind and style, titles and fonts, colours, value axis, values and
// labels. Plain data; the chart painter draws it with Qt.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kz::gdi {

enum class ChartShape { Pie, Bar, Line, Area, Scatter, HighLowClose, Bubble };

// How the series of a bar, line or area chart stand: side by side or each
// from zero, stacked, stacked to 100 percent, stacked on an invisible first
// series (floating bars).
enum class ChartStacking { None, Stacked, Percent, Floating };

// The high-low styles: high-low-close, open-high-low-close, candlestick, high-low.
enum class HighLowStyle { HighLowClose, OpenHighLowClose, Candlestick, HighLow };

// Value texts drawn at the points: none, each value (as printf's "%g"
// writes it), or each but the zero values (left unlabelled).
enum class ChartDataLabels { None, Values, ValuesButZeros };

struct ChartFontSpec {
    std::string face = "Arial";
    int percent = 100;  // of the chart's normal size
};

struct ChartDrawing {
    ChartShape shape = ChartShape::Bar;
    ChartStacking stacking = ChartStacking::None;
    HighLowStyle highLow = HighLowStyle::HighLowClose;
    bool threeD = false;
    bool horizontalBars = false;
    bool horizontalGrid = false, verticalGrid = false;
    bool legend = false;

    std::string title, categoryTitle, valueTitle, depthTitle;
    int valueTitleDirection = 0;  // 0 left to right, 10 top to bottom, 6 bottom to top
    ChartFontSpec titleFont, axisFont, labelFont, legendFont;

    // Pies: labels off, no connecting lines, label text in the slice's
    // colour, percent values.
    bool pieLabels = true, pieLines = true, pieLabelsColoured = false, piePercent = false;

    // Value texts drawn at the points, made from the values when drawn.
    ChartDataLabels dataLabels = ChartDataLabels::None;
    // Fill colours as 0xRRGGBB, one per element: per series when there are
    // several, else per point; cycled when shorter.
    std::vector<std::uint32_t> colours;

    // A value axis of the user's: from axisMin to axisMax with this many
    // divisions. Otherwise the painter fits the axis to the values.
    bool userRange = false;
    double axisMin = 0, axisMax = 0;
    int divisions = 0;

    // Values point by point (series s of point p at p * series + s); NaN
    // leaves a gap.
    int points = 0, series = 1;
    std::vector<double> values;
    // A pie's slices are its points (one series), labelled by pointLabels.
    std::vector<std::string> pointLabels, seriesLabels;

    // Asked now and then while a chart of many points is drawn: true stops
    // the drawing where it is (the run it is drawn for was cancelled). Not
    // part of the chart's stored bytes.
    std::function<bool()> stopDrawing;
};

// The value text drawn at values[at] (empty: none).
std::string chartDataLabel(const ChartDrawing& d, std::size_t at);

}  // namespace kz::gdi
