// The charts' benchmarks, each beside its peer measured in the same run
// (report runs with and without charts in chart_run_bench.cpp):
// collecting 100,000 records into a summary chart of 1,000 categories by 50
// sub-categories against a plain grouping loop over the same records, and
// 10,000 footer charts drawn into a PDF through our renderer against
// QPainter drawing the same bars directly. Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "bench/run/ratio_reporter.h"
#include "chart/chart_picture.h"
#include "chart/kz_chart.h"
#include "drivers/kzpd/chart_output.h"

using namespace kz::chart;

namespace {

constexpr int kRecords = 100000, kCategories = 1000, kSubs = 50;

// The report as the chart sees it while records pass: the category and
// sub-category of record r and its amount.
struct Records : ChartRunValues {
    int r = 0;
    bool collecting() const override { return true; }
    int passNumber() const override { return 3; }
    bool groupBroke(int) const override { return false; }
    bool groupDefined(int) const override { return false; }
    std::optional<double> number(int) const override { return amount(r); }
    std::optional<ChartKey> key(int field, int) const override {
        ChartKey k;
        k.number = field == 1 ? category(r) : sub(r);
        return k;
    }
    static int category(int r) { return (r * 7919) % kCategories; }
    static int sub(int r) { return (r / kCategories) % kSubs; }
    static double amount(int r) { return (r % 97) * 0.5; }
};

CKzChart summaryChart() {
    CKzChart c;
    c.bandCode = kBandSummary;
    c.level = 0;
    ChartList s;
    s.valueField = 0;
    s.labelField = s.sortField = 1;
    s.labelType = s.sortType = kKeyNumber;
    s.subValueField = 2;
    s.subLabelField = s.subSortField = 3;
    s.subLabelType = s.subSortType = kKeyNumber;
    s.valueLevel = 9;
    c.series.push_back(s);
    return c;
}

// The summary chart with every record's values added, as the run adds
// them.
CKzChart collectedSummary(Records& run) {
    CKzChart c = summaryChart();
    for (run.r = 0; run.r < kRecords; ++run.r) {
        c.AddRecordData(run, 2);
        c.AddRecordData(run, 0);
    }
    return c;
}

void BM_ChartSummaryCollect(benchmark::State& state) {
    for (auto _ : state) {
        Records run;
        CKzChart c = collectedSummary(run);
        ChartArrays a;
        c.BuildSeriesArrays(run, a);
        if (a.points != kCategories || a.series != kSubs) state.SkipWithError("wrong arrays");
        benchmark::DoNotOptimize(a.values.data());
    }
}
BENCHMARK(BM_ChartSummaryCollect)->Unit(benchmark::kMillisecond);

// The collection alone, without the drawing arrays.
void BM_ChartSummaryAddOnly(benchmark::State& state) {
    for (auto _ : state) {
        Records run;
        CKzChart c = collectedSummary(run);
        benchmark::DoNotOptimize(c.series.front().data.nodes.size());
    }
}
BENCHMARK(BM_ChartSummaryAddOnly)->Unit(benchmark::kMillisecond);

// The peer: the same records summed by category and sub-category in a hash
// table, then laid out sorted as a category x sub-category matrix.
void BM_PlainGroupBy(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<long long, double> sums;
        for (int r = 0; r < kRecords; ++r)
            sums[static_cast<long long>(Records::category(r)) * kSubs + Records::sub(r)] += Records::amount(r);
        std::vector<std::pair<long long, double>> cells(sums.begin(), sums.end());
        std::sort(cells.begin(), cells.end());
        std::vector<double> matrix(kCategories * kSubs, 0.0);
        for (const auto& [k, v] : cells) matrix[static_cast<std::size_t>(k)] = v;
        benchmark::DoNotOptimize(matrix.data());
    }
}
BENCHMARK(BM_PlainGroupBy)->Unit(benchmark::kMillisecond);

constexpr int kFooterCharts = 10000, kBars = 5, kChartsPerPage = 6;
constexpr int kChartW = 2400, kChartH = 1500;  // at 1200 dpi: 2 by 1.25 inches

double barValue(int chart, int bar) { return 10 + (chart * 13 + bar * 29) % 90; }

template <typename DrawOne>
void writePdf(benchmark::State& state, DrawOne drawOne) {
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1200);
        QPainter p(&pdf);
        for (int i = 0; i < kFooterCharts; ++i) {
            if (i > 0 && i % kChartsPerPage == 0) pdf.newPage();
            drawOne(p, i, QRectF(600, 600 + (i % kChartsPerPage) * (kChartH + 200), kChartW, kChartH));
        }
        p.end();
        state.counters["pdf_bytes"] = static_cast<double>(bytes.size());
    }
}

void BM_FooterChartsPdf(benchmark::State& state) {
    CKzChart chart;
    chart.chartType = kGraphBar;
    chart.labelPoints = 0;
    writePdf(state, [&](QPainter& p, int i, const QRectF& r) {
        ChartArrays a;
        a.points = kBars;
        for (int b = 0; b < kBars; ++b) {
            a.values.push_back(barValue(i, b));
            a.labels.push_back(std::string(1, static_cast<char>('A' + b)));
        }
        // Settled and painted at its place, clipped to it, as the page
        // driver paints a chart record on a PDF page.
        kz::kzpd::paintChartAt(p, r, describeChart(chart, std::move(a)));
    });
}
BENCHMARK(BM_FooterChartsPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the same bars, axis and labels drawn straight with QPainter.
void BM_DirectBarsPdf(benchmark::State& state) {
    writePdf(state, [&](QPainter& p, int i, const QRectF& r) {
        p.fillRect(r, Qt::white);
        const QRectF plot = r.adjusted(r.width() * 0.1, r.height() * 0.05, -r.width() * 0.05, -r.height() * 0.12);
        p.setPen(Qt::black);
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        p.drawLine(plot.bottomLeft(), plot.topLeft());
        const double band = plot.width() / kBars;
        for (int b = 0; b < kBars; ++b) {
            const double h = plot.height() * barValue(i, b) / 100;
            p.fillRect(QRectF(plot.left() + band * (b + 0.1), plot.bottom() - h, band * 0.8, h), QColor(200, 40, 40));
            p.drawText(QRectF(plot.left() + band * b, plot.bottom(), band, r.height() * 0.1), Qt::AlignCenter,
                       QString(QChar('A' + b)));
        }
        for (int t = 0; t <= 5; ++t)
            p.drawText(QRectF(r.left(), plot.bottom() - plot.height() * t / 5 - 50, plot.left() - r.left(), 100),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(t * 20));
    });
}
BENCHMARK(BM_DirectBarsPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    kz::bench::RatioReporter reporter({{"BM_ChartSummaryCollect", "BM_PlainGroupBy"},
                                       {"BM_FooterChartsPdf/iterations:1", "BM_DirectBarsPdf/iterations:1"},
                                       {"BM_RunSummaryChart", "BM_RunWithoutSummaryChart"},
                                       {"BM_RunHeaderCharts", "BM_RunWithoutHeaderCharts"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
