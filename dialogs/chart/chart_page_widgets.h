#pragma once
// The chart sheet's pages as widgets: each page is its template with the
// preview at its right; its controls are filled from the sheet's model and
// every change is handed back to it. The pages hold no decisions.
#include <functional>
#include <memory>

#include "dialogs/chart/chart_pages.h"
#include "dialogs/chart/chart_sheet_model.h"

class QDialog;
class QWidget;

namespace kz::chartsheet {

// What the pages share: the model and the sheet's reactions.
struct ChartSheetHooks {
    ChartSheetModel* model = nullptr;
    // A change was made: the preview of the page shown is drawn again.
    std::function<void()> changed = [] {};
    // The sheet's OK button follows whether the chart has a series.
    std::function<void(bool)> canConfirm = [](bool) {};
};

struct ChartPageWidget {
    ChartPage kind = ChartPage::Type;
    std::unique_ptr<QDialog> widget;
    // Shown on top: the preview drawn, the page's exchange on activation.
    std::function<void()> activate = [] {};
    // Left (another tab, or OK): the page's controls stored into the settings.
    std::function<void()> leave = [] {};
};

// Builds the page from its template; a page whose template is missing has
// no widget.
ChartPageWidget makeChartPage(ChartPage kind, ChartSheetHooks& hooks);

// The defaults sheet's Font page: the face chosen is kept as the base face.
ChartPageWidget makeDefaultsFontPage(ChartSheetHooks& hooks);

// Draws the model's preview into a page's preview control (id 1047).
void drawPreview(QWidget* page, const ChartSheetModel& model);

}  // namespace kz::chartsheet
