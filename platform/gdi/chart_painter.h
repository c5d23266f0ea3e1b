#pragma once
// Our chart renderer: draws a settled chart (ChartDrawing) with QPainter,
// into any paint device or into a picture kept in memory. The chart's
// normal font size is a twenty-fifth of the smaller side of its rectangle;
// font sizes are percentages of it.
#include <QPicture>
#include <QRectF>

#include "platform/gdi/chart_drawing.h"

class QPainter;

namespace kz::gdi {

// Draws the chart within area (the painter's units, pixels).
void paintChart(QPainter& painter, const QRectF& area, const ChartDrawing& chart);
// The chart drawn into a picture of width x height pixels.
QPicture chartPicture(const ChartDrawing& chart, int width, int height);

}  // namespace kz::gdi
