// The charts in a report run: a chart that fails its check refuses the run
// with its reason; a title chart has every group's total from the pre-pass
// before the first record prints; a summary chart gets the same from the
// report pass; both reach the output as chart records.
#include <gtest/gtest.h>

#include "chart/report_charts.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "services/res_text.h"
#include "tests/run_pass/run_fixture.h"

namespace kz::chart {
namespace {

using run::test::num;
using run::test::Row;

struct ChartRun : run::test::RunFixture {
    CKzComposite model;
    int category, amount, sum;
    int titleLine, summaryLine;
    ChartRun() {
        category = numberField("CAT", 4, 0);
        amount = numberField("AMT", 6, 2);
        sum = total("SUM", amount, run::TotalKind::Sum, 0);
        for (int f : {category, amount, sum}) {
            auto e = std::make_unique<FieldEntry>();
            e->name = fields.at(f).name;
            e->fieldFlags = kFfNumeric;
            if (f == sum) {
                e->kindFlags = kKfTotal;
                e->totalLevel = 0;
            }
            model.fields.push_back(std::move(e));
        }
        titleLine = line(run::kTitle);
        line(run::kTitle);
        line(run::kGroupHeader1);
        place(line(run::kRecord), amount, 0, 47);
        line(run::kGroupFooter1);
        summaryLine = line(run::kSummary);
        line(run::kSummary);
        group(0, category);
        layout.finish();
        run::RecalcBandLines(layout, true, -1);
    }
    // A bar chart over the two lines of a band, one point per category.
    ChartEntry chartAt(int line, bool withSeries = true) {
        ChartEntry e;
        const run::RunLine& l = layout.lines[static_cast<std::size_t>(line)];
        e.frame = ChartFrame{10, l.bottom - l.height + 1, 200, -1};
        e.height = l.height * 2;
        e.chart->chartType = kGraphBar;
        e.chart->chartTitle = "Totals";
        if (withSeries) {
            ReportChartServices services(model, &layout);
            EXPECT_TRUE(e.chart->AddSeries(services, category, sum, category, 1, -1, -1, -1, 1));
        }
        return e;
    }
    std::vector<Row> rows() const {
        return {Row{num(1), num(10)}, Row{num(1), num(5)}, Row{num(2), num(7)}, Row{num(3), num(1)},
                Row{num(3), num(2)}};
    }
    int runWith(DocumentCharts charts, std::unique_ptr<ReportCharts>& made, int cancel = run::kRunning) {
        run::RowsRecordSource source({category, amount}, rows());
        made = std::make_unique<ReportCharts>(model, std::move(charts), layout, fields, source, out);
        struct Host : run::RunHost {
            std::vector<std::string>* messages;
            int cancel = run::kRunning;
            // The run's error boxes: a refused chart's reason among them.
            void message(unsigned, const std::string& text) override { messages->push_back(text); }
            int checkCancel() override { return cancel; }
        } host;
        host.messages = &messages;
        host.cancel = cancel;
        run::ReportRun r(layout, fields, source, out, settings, host);
        r.setCharts(*made);
        const int state = r.RunReport();
        out.endOutput(state);
        return state;
    }
};

std::vector<double> valuesOf(const KzChartPicture* p) { return p ? p->drawing.values : std::vector<double>{}; }

TEST(ReportCharts, TitleChartFromThePrePassAndSummaryChartFromTheReportPass) {
    ChartRun f;
    DocumentCharts charts;
    charts.entries.push_back(f.chartAt(f.titleLine));
    charts.entries.push_back(f.chartAt(f.summaryLine));
    std::unique_ptr<ReportCharts> made;
    ASSERT_EQ(f.runWith(std::move(charts), made), run::kRunning) << f.out.logText();
    EXPECT_EQ(valuesOf(made->newestPicture(0)), (std::vector<double>{15, 7, 3}));
    EXPECT_EQ(made->newestPicture(0)->drawing.pointLabels, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(valuesOf(made->newestPicture(1)), (std::vector<double>{15, 7, 3}));
    // Both went to the output, the title chart before the first record.
    const std::string log = f.out.logText();
    const auto first = log.find("29 chart"), second = log.find("29 chart", first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(log.find("10.00"), std::string::npos) << log;
    EXPECT_LT(first, log.find("10.00"));
}

TEST(ReportCharts, AChartThatFailsItsCheckRefusesTheRun) {
    ChartRun f;
    DocumentCharts charts;
    charts.entries.push_back(f.chartAt(f.summaryLine, false));
    std::unique_ptr<ReportCharts> made;
    EXPECT_EQ(f.runWith(std::move(charts), made), run::kStopped);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], chartRefusalMessage(ChartCheck::MissingFields, "Totals"));
    EXPECT_NE(f.messages[0].find(loadResText(kStrChartMustBeEdited, 0)), std::string::npos);
    EXPECT_EQ(f.out.logText().find("copyCell"), std::string::npos) << "nothing printed";
}

TEST(ReportCharts, ChartsWhoseFieldsAreGoneMustBeEdited) {
    ChartRun f;
    // As read from a report file whose field 9 is no longer there.
    ChartEntry e = f.chartAt(f.summaryLine);
    e.chart->series.front().labelField = 9;
    CKzDoc doc;
    doc.charts.push_back(kz::doc::ChartObject{writeChartRecord(e)});
    const ReportChartServices services(f.model, &f.layout);
    DocumentCharts charts = loadDocumentCharts(doc, services);
    ASSERT_EQ(charts.entries.size(), 1u);
    EXPECT_TRUE(charts.needCorrection[0]);
    EXPECT_EQ(charts.message, loadResText(chartCheckText(ChartCheck::FieldsMissing), 0));
    std::unique_ptr<ReportCharts> made;
    EXPECT_EQ(f.runWith(std::move(charts), made), run::kStopped);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], chartRefusalMessage(ChartCheck::FieldsMissing, "Totals"));
    deleteAllCharts(doc, charts);
    EXPECT_TRUE(doc.charts.empty());
}

// A chart marked when the report was read stays refused, though its
// fields (-1 in the lost one's place) would pass the check otherwise.
TEST(ReportCharts, AChartMarkedAtTheReadStaysRefused) {
    ChartRun f;
    CKzDoc doc;
    doc.charts.push_back(kz::doc::ChartObject{writeChartRecord(f.chartAt(f.summaryLine)), true});
    DocumentCharts charts = loadDocumentCharts(doc, ReportChartServices(f.model, &f.layout));
    ASSERT_EQ(charts.needCorrection, std::vector<bool>{true});
    std::unique_ptr<ReportCharts> made;
    EXPECT_EQ(f.runWith(std::move(charts), made), run::kStopped);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], chartRefusalMessage(ChartCheck::FieldsMissing, "Totals"));
}

// Cancelling during the chart pre-pass cancels the run before its first
// page: nothing printed, no chart drawn.
TEST(ReportCharts, CancelDuringThePrePassCancelsTheRun) {
    ChartRun f;
    DocumentCharts charts;
    charts.entries.push_back(f.chartAt(f.titleLine));
    std::unique_ptr<ReportCharts> made;
    EXPECT_EQ(f.runWith(std::move(charts), made, run::kCancelled), run::kCancelled);
    EXPECT_EQ(f.out.logText().find("29 chart"), std::string::npos) << f.out.logText();
    EXPECT_EQ(f.out.logText().find("copyCell"), std::string::npos);
    EXPECT_EQ(made->newestPicture(0), nullptr);
}

}  // namespace
}  // namespace kz::chart
