// A chart of many points takes long to draw, and the user's Cancel must not
// wait for it: the run asks for its cancel while the chart is drawn, the
// drawing stops at once, and no record is output after it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

#include "chart/report_charts.h"
#include "drivers/kzpd/chart_output.h"
#include "model/composite.h"
#include "platform/gdi/chart_painter.h"
#include "tests/run_pass/run_fixture.h"

namespace kz::chart {
namespace {

using run::test::num;
using run::test::Row;

constexpr int kPoints = 3000;

// A title chart of one bar per category; the categories' sums come from the
// pre-pass, so the title draws all of them before the first record.
struct ManyPointsRun : run::test::RunFixture {
    CKzComposite model;
    int category, amount, sum;
    int titleLine;
    ManyPointsRun() {
        category = numberField("CAT", 5, 0);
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
        place(line(run::kRecord), amount, 0, 47);
        line(run::kGroupFooter1);
        group(0, category);
        layout.finish();
        run::RecalcBandLines(layout, true, -1);
    }
    ChartEntry titleChart() {
        ChartEntry e;
        const run::RunLine& l = layout.lines[static_cast<std::size_t>(titleLine)];
        e.frame = ChartFrame{10, l.bottom - l.height + 1, 400, -1};
        e.height = l.height * 2;
        e.chart->chartType = kGraphBar;
        ReportChartServices services(model, &layout);
        EXPECT_TRUE(e.chart->AddSeries(services, category, sum, category, 1, -1, -1, -1, 1));
        return e;
    }
};

// The page driver's part: each chart painted as the printer's and the PDF's
// drivers paint it.
struct PaintingOutput : run::RecordingOutput {
    bool drawing = false;
    int records = 0;
    bool chart(const KzChartRecord& r) override {
        QImage page(420, 300, QImage::Format_RGB32);
        QPainter painter(&page);
        drawing = true;
        kzpd::paintChartAt(painter, QRectF(0, 0, 400, 280), r.picture->drawing, 1.0);
        drawing = false;
        return RecordingOutput::chart(r);
    }
};

TEST(ChartDrawCancel, CancelWhileATitleChartIsDrawnEndsTheRunBeforeAnyRecord) {
    ManyPointsRun f;
    std::vector<Row> rows;
    for (int i = 1; i <= kPoints; ++i) rows.push_back(Row{num(i), num(i % 7)});
    run::RowsRecordSource source({f.category, f.amount}, rows);
    PaintingOutput out;
    DocumentCharts charts;
    charts.entries.push_back(f.titleChart());
    ReportCharts made(f.model, std::move(charts), f.layout, f.fields, source, out);
    // The user presses Cancel once the chart is being drawn.
    struct Host : run::RunHost {
        PaintingOutput* out = nullptr;
        int askedWhileDrawing = 0;
        int checkCancel() override {
            if (!out->drawing) return run::kRunning;
            ++askedWhileDrawing;
            return run::kCancelled;
        }
    } host;
    host.out = &out;
    run::ReportRun r(f.layout, f.fields, source, out, f.settings, host);
    r.setCharts(made);
    const int state = r.RunReport();
    EXPECT_EQ(state, run::kCancelled);
    // Asked once: the drawing stopped at the first answer.
    EXPECT_EQ(host.askedWhileDrawing, 1);
    EXPECT_EQ(made.newestPicture(0)->drawing.points, kPoints);
    // Nothing of the record band went out after the chart.
    const std::string log = out.logText();
    EXPECT_NE(log.find("29 chart"), std::string::npos);
    EXPECT_EQ(log.find("-- band " + std::to_string(run::kRecord) + " "), std::string::npos) << log.substr(0, 2000);
}

// Every kind of chart stops where its stop says so, and asks no more after.
TEST(ChartDrawCancel, EveryKindStopsAtItsFirstStop) {
    for (gdi::ChartShape shape :
         {gdi::ChartShape::Bar, gdi::ChartShape::Line, gdi::ChartShape::Area, gdi::ChartShape::Pie,
          gdi::ChartShape::Scatter, gdi::ChartShape::HighLowClose, gdi::ChartShape::Bubble}) {
        SCOPED_TRACE(static_cast<int>(shape));
        gdi::ChartDrawing d;
        d.shape = shape;
        d.legend = true;
        d.dataLabels = gdi::ChartDataLabels::Values;
        d.series = shape == gdi::ChartShape::Bubble || shape == gdi::ChartShape::HighLowClose ? 3 : 1;
        d.points = 2000;
        for (int i = 0; i < d.points; ++i) {
            d.pointLabels.push_back("P" + std::to_string(i));
            for (int s = 0; s < d.series; ++s) d.values.push_back(1 + (i * 7 + s) % 13);
        }
        const auto size = [&d] {
            QPicture picture;
            QPainter p(&picture);
            gdi::paintChart(p, QRectF(0, 0, 400, 300), d);
            p.end();
            return picture.size();
        };
        const unsigned whole = size();
        int asked = 0;
        d.stopDrawing = [&asked] { return ++asked > 0; };
        const unsigned stopped = size();
        EXPECT_EQ(asked, 1);
        EXPECT_LT(stopped * 4, whole);
    }
}

}  // namespace
}  // namespace kz::chart
