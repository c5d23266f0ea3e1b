#pragma once
// What a chart looks like when drawn: its kind, fonts, titles, colours,
// value axis and data (or sample data for a chart without data, as the
// design view and the chart sheets show it), settled for the chart painter.
#include <cstdint>
#include <vector>

#include "chart/kz_chart.h"
#include "platform/gdi/chart_drawing.h"

namespace kz::chart {

// Sample values: (i + 1) x 5 for a pie of count slices; for points x
// series, the value of series s at point p is B(p) / ((k + 1) x 0.8 + p + 1)
// with B = 300, 600, 400, 500 and k = series - s at point 2, else s.
std::vector<double> makeSamplePieValues(int count);
std::vector<double> makeSampleSeriesValues(int points, int series);
// The colour numbers of a palette (1 to 10) for the elements of a chart:
// one per series when there are several, else one per point. Palette 0
// gives none (the report colours serve).
std::vector<int> makeChartColorPattern(int palette, int points, int series);
// The colour (0xRRGGBB) of a colour number in a palette.
std::uint32_t chartPaletteColour(int palette, int number);
// The 16 report colours, Black to White.
std::uint32_t reportColour(int index);
// The divisions of a user value axis from minimum to maximum (0 when the
// range is empty).
int valueAxisDivisions(double minimum, double maximum);

// RenderChartPicture's decisions for a chart: with data (the chart's
// drawing arrays) or, without, its sample data.
gdi::ChartDrawing describeChart(const CKzChart& chart, const ChartArrays* data);
// The same, the drawing taking over the arrays' values and labels.
gdi::ChartDrawing describeChart(const CKzChart& chart, ChartArrays&& data);

}  // namespace kz::chart
