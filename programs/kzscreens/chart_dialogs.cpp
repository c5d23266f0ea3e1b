// kzscreens entries: the chart sheet with each of its pages, opened on a
// bar chart of the sample report's summary (AMOUNT by CITY) as Format >
// Properties opens it, the style and data pages of the other chart types
// on charts of those types, and Options > Chart Settings.
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>

#include "app/chart_dialogs.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// Takes the picture of the sheet once it is up, with the page shown, then closes it.
void grabPage(kz::ScreenContext& c, int page) {
    QTimer::singleShot(0, [&c, page] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return grabPage(c, page);
        if (auto* tabs = d->findChild<QTabWidget*>()) tabs->setCurrentIndex(page);
        c.grabModal();
        d->reject();
    });
}

int fieldNamed(const kz::CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name) return static_cast<int>(i);
    return -1;
}

// The sample's chart of this type (added once per type), and its sheet on the page.
void chartSheet(kz::ScreenContext& c, int chartType, int page) {
    c.manual = true;
    kz::CKzDoc* doc = c.app.document();
    kz::CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    if (!model) return;
    kz::chart::ChartEntry e;
    e.flags = kz::chart::kStoredChartFlags;
    e.frame = {20, 40, 403, 231};
    e.height = 192;
    kz::chart::CKzChart& k = *e.chart;
    k.chartType = chartType;
    k.chartStyle = chartType == kz::chart::kGraphArea ? 2 : chartType == kz::chart::kGraphPie ? 0 : 1;
    k.chartTitle = "Amount by city";
    k.legend = 1;
    kz::chart::ReportChartServices report(*model, nullptr);
    const int city = fieldNamed(*model, "CITY"), amount = fieldNamed(*model, "AMOUNT");
    k.AddSeries(report, city, amount, city, 1, -1, -1, -1, 1);
    doc->charts.push_back({kz::chart::writeChartRecord(e), false});
    grabPage(c, page);
    kz::editChartProperties(&c.frame, *doc, static_cast<int>(doc->charts.size()) - 1);
    doc->charts.pop_back();
}

using kz::chart::kGraphArea;
using kz::chart::kGraphBar;
using kz::chart::kGraphBubble;
using kz::chart::kGraphHighLowClose;
using kz::chart::kGraphLine;
using kz::chart::kGraphPie;
using kz::chart::kGraphScatter;
const kz::ScreenRegistrar type("937", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 0); });
const kz::ScreenRegistrar barStyle("932", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 1); });
const kz::ScreenRegistrar pieStyle("933", [](kz::ScreenContext& c) { chartSheet(c, kGraphPie, 1); });
const kz::ScreenRegistrar areaStyle("935", [](kz::ScreenContext& c) { chartSheet(c, kGraphArea, 1); });
const kz::ScreenRegistrar lineStyle("934", [](kz::ScreenContext& c) { chartSheet(c, kGraphLine, 1); });
const kz::ScreenRegistrar scatterStyle("936", [](kz::ScreenContext& c) { chartSheet(c, kGraphScatter, 1); });
const kz::ScreenRegistrar ohlcStyle("941", [](kz::ScreenContext& c) { chartSheet(c, kGraphHighLowClose, 1); });
const kz::ScreenRegistrar bubbleStyle("942", [](kz::ScreenContext& c) { chartSheet(c, kGraphBubble, 1); });
const kz::ScreenRegistrar data("939", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 2); });
const kz::ScreenRegistrar ohlcData("954", [](kz::ScreenContext& c) { chartSheet(c, kGraphHighLowClose, 2); });
const kz::ScreenRegistrar scatterData("955", [](kz::ScreenContext& c) { chartSheet(c, kGraphScatter, 2); });
const kz::ScreenRegistrar bubbleData("956", [](kz::ScreenContext& c) { chartSheet(c, kGraphBubble, 2); });
const kz::ScreenRegistrar text("938", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 3); });
const kz::ScreenRegistrar options("940", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 4); });
const kz::ScreenRegistrar font("953", [](kz::ScreenContext& c) { chartSheet(c, kGraphBar, 5); });

const kz::ScreenRegistrar defaults("ChartDefaults", [](kz::ScreenContext& c) {
    c.manual = true;
    grabPage(c, 0);
    c.command(kz::ChartCommands::kCmdChartSettings);
});

}  // namespace
