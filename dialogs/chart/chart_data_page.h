#pragma once
// The chart sheet's data pages as widgets: the Data page (series fields by
// double-click, Add and by dragging a field onto either list; the label,
// sort and sub-category combos) and the single-field pages of the scatter,
// high-low-close and bubble charts.
#include "dialogs/chart/chart_page_widgets.h"

namespace kz::chartsheet {

void buildDataPage(ChartPageWidget& page, ChartSheetHooks& hooks);
void buildSingleFieldDataPage(ChartPageWidget& page, ChartSheetHooks& hooks);

// A drag starts once the pointer has left the 3-pixel square around the press.
inline constexpr int kDragSlack = 3;

}  // namespace kz::chartsheet
