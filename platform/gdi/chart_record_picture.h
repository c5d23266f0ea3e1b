#pragma once
// What a chart record (ordinal 29) hands the page driver: the chart settled
// for drawing (plain data). The charts keep only the newest one of each
// chart; a driver that needs the chart after the call (a held preview
// page) makes its own copy.
#include "platform/gdi/chart_drawing.h"

struct KzChartPicture {
    kz::gdi::ChartDrawing drawing;
};
