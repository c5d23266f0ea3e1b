#pragma once
// The chart sheet ("Chart"): the pages of the chart's type in tabs, the
// Type page rebuilding the style and data pages when it is left, OK
// (Enter) checking the chart against the report and Cancel (Escape)
// writing nothing. The chart defaults sheet ("Chart Defaults") is the Font
// page alone.
#include <string>
#include <vector>

class QWidget;

namespace kz::chart {
class ChartReportServices;
}

namespace kz::chartsheet {

class ChartSheetModel;
struct ChartDefaults;

// The faces the Font page lists: the outline faces of the report's font
// table that are not symbol fonts, sorted.
std::vector<std::string> chartFaceNames();

// Runs the sheet modally over the owner. True on OK: the model's settings
// passed the check and are final.
bool runChartSheet(QWidget* owner, ChartSheetModel& model, chart::ChartReportServices& report);

// Runs the defaults sheet on the defaults. True on OK: they hold the face
// and palette chosen.
bool runChartDefaultsSheet(QWidget* owner, ChartDefaults& defaults);

}  // namespace kz::chartsheet
