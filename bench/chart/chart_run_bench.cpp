// Report runs with charts against the same runs without them, in the same
// process: 100,000 records into a summary chart of 1,000 categories by 50
// sub-categories; 100,000 records in 100 groups, each group header with a
// chart the chart pre-pass fills. And the peak memory (each run in a child
// process) of a report with 1,000 and with 10,000 footer charts, drawn
// into a PDF as the page driver draws them, and held as a preview holds
// them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <memory>

#include "bench/run/run_bench_support.h"
#include "chart/report_charts.h"
#include "drivers/kzpd/chart_output.h"
#include "model/composite.h"
#include "platform/gdi/chart_record_picture.h"
#include "run/pass/report_run.h"

namespace {

using namespace kz;
using namespace kz::run;

// Every ordinal, each doing nothing but keep the position on the page;
// the charts counted, the last one's points and series kept.
class NullOutput : public bench::NullPageOutput {
public:
    bool chart(const KzChartRecord& r) override {
        if (r.picture) {
            ++charts_;
            points_ = r.picture->drawing.points;
            series_ = r.picture->drawing.series;
        }
        return true;
    }
    int charts() const { return charts_; }
    // The last chart's points and series.
    int points() const { return points_; }
    int series() const { return series_; }

private:
    int charts_ = 0, points_ = 0, series_ = 0;
};

// The page driver's chart drawing onto a PDF page (1200 dots an inch).
class PdfChartsOutput : public NullOutput {
public:
    explicit PdfChartsOutput(const std::filesystem::path& file) : pdf_(QString::fromStdString(file.string())) {
        pdf_.setResolution(1200);
        painter_.begin(&pdf_);
    }
    ~PdfChartsOutput() override { painter_.end(); }
    int endPage(bool visible) override {
        pdf_.newPage();
        return NullOutput::endPage(visible);
    }
    bool chart(const KzChartRecord& r) override {
        NullOutput::chart(r);
        const auto place = kzpd::chartPlace(r, 600, 1200.0 / 96, 1200.0 / 720);
        if (place) kzpd::paintChartAt(painter_, *place, r.picture->drawing);
        return true;
    }

private:
    QPdfWriter pdf_;
    QPainter painter_;
};

// The preview's keeping of each page's charts.
class HeldChartsOutput : public NullOutput {
public:
    bool chart(const KzChartRecord& r) override {
        NullOutput::chart(r);
        const auto place = kzpd::chartPlace(r, 600, 1200.0 / 96, 1200.0 / 720);
        return !place || held_.add(pages_, *place, r.picture->drawing);
    }

private:
    kzpd::HeldCharts held_;
};

// Records made as they are read: a category (a hundred records each, in
// order), a sub-category (fifty, mixed within a category), a group key and
// an amount.
class GeneratedSource : public RecordSource {
public:
    GeneratedSource(int count, int perGroup, int category, int sub, int group, int amount)
        : count_(count), perGroup_(perGroup), category_(category), sub_(sub), group_(group), amount_(amount) {}
    void attach(RunFields& fields) override { fields_ = &fields; }
    void RewindToScopeStart() override { next_ = 0; }
    int GetNextRecord(run::RecordCallback& cb) override {
        fields_->saveCurrentValues();
        if (next_ >= count_) return kEngineEndOfData;
        const int i = next_++;
        fields_->setNumber(category_, (i / 100) % 1000);
        fields_->setNumber(sub_, (i * 7) % 50);
        fields_->setNumber(group_, i / perGroup_);
        fields_->setNumber(amount_, (i % 97) * 0.5);
        if (int code = cb.OnRecordRead(1, -1)) return code;
        for (int f = 0; f < fields_->count(); ++f)
            if (fields_->at(f).isTotal && cb.OnRecordRead(0, f)) return kEngineCancelled;
        return cb.OnRecordRead(2, -1);
    }

private:
    int count_, perGroup_, category_, sub_, group_, amount_;
    RunFields* fields_ = nullptr;
    int next_ = 0;
};

enum class Charts { None, Summary, GroupHeader, GroupFooter };

// A report over the generated records: a record line with the amount,
// groups with a header and a footer of three lines each (the footer shows
// the group's sum), a summary of three lines; the chart, if any, over the
// last two lines of its band.
class ChartReport {
public:
    // grouped: by the group key; else by category.
    ChartReport(Charts charts, bool grouped) {
        category_ = number("CAT", 0);
        sub_ = number("SUB", 0);
        group_ = number("GRP", 0);
        amount_ = number("AMT", 2);
        RunField sum = fields_.at(amount_);
        sum.name = "SUM";
        sum.isTotal = true;
        sum.total.source = amount_;
        sum.total.kind = TotalKind::Sum;
        sum.total.level = 0;
        groupSum_ = fields_.add(std::move(sum));
        mirror(groupSum_, 0);
        layout_.groups[0].field = grouped ? group_ : category_;
        const int header = lines(kGroupHeader1, 3);
        place(line(kRecord), amount_);
        const int footer = lines(kGroupFooter1, 3);
        place(footer, groupSum_);
        const int summary = lines(kSummary, 3);
        layout_.finish();
        RecalcBandLines(layout_, true, -1);
        chart::ReportChartServices services(model_, &layout_);
        if (charts == Charts::Summary) {
            chart::ChartEntry e = chartOn(summary);
            // Each category's total, split by sub-category.
            e.chart->AddSeries(services, category_, groupSum_, category_, 1, sub_, amount_, sub_, 1);
            records_.push_back(chart::writeChartRecord(e));
        } else if (charts == Charts::GroupHeader || charts == Charts::GroupFooter) {
            chart::ChartEntry e = chartOn(charts == Charts::GroupHeader ? header : footer);
            e.chart->AddSeries(services, sub_, amount_, sub_, 1, -1, -1, -1, 1);
            records_.push_back(chart::writeChartRecord(e));
        }
    }

    // Runs over count records, perGroup to a group; the run's state.
    int run(PageOutput& out, int count, int perGroup) {
        // Each run on its own copy, as each run builds its layout: the charts
        // add their objects to it.
        RunLayout layout = layout_;
        RunFields fields = fields_;
        GeneratedSource source(count, perGroup, category_, sub_, group_, amount_);
        std::unique_ptr<chart::ReportCharts> charts;
        ReportRun report(layout, fields, source, out);
        if (!records_.empty()) {
            // Read from their records for each run, as a report's charts are.
            chart::DocumentCharts list;
            for (const auto& record : records_) {
                chart::ChartEntry e;
                if (chart::readChartRecord(record, e).error != chart::ChartReadError::None) return kFailed;
                list.entries.push_back(std::move(e));
                list.needCorrection.push_back(false);
            }
            charts = std::make_unique<chart::ReportCharts>(model_, std::move(list), layout, fields, source, out);
            if (!charts->refusal().empty()) return kFailed;
            report.setCharts(*charts);
        }
        return report.RunReport();
    }

private:
    int number(const std::string& name, int decimals) {
        const int at = bench::addNumberField(fields_, name, decimals);
        mirror(at, -1);
        return at;
    }
    // The record model's entry of a run field: numeric, a total at its level.
    void mirror(int field, int totalLevel) {
        auto e = std::make_unique<FieldEntry>();
        e->name = fields_.at(field).name;
        e->fieldFlags = kFfNumeric;
        if (totalLevel >= 0) {
            e->kindFlags = kKfTotal;
            e->totalLevel = static_cast<std::uint8_t>(totalLevel);
        }
        model_.fields.push_back(std::move(e));
    }
    int line(int band) {
        layout_.lines[static_cast<std::size_t>(next_)].band = band;
        return next_++;
    }
    int lines(int band, int n) {
        const int first = line(band);
        for (int i = 1; i < n; ++i) line(band);
        return first;
    }
    void place(int l, int field) {
        RunObject o;
        o.kind = ObjectKind::Field, o.line = l, o.field = field, o.left = 0, o.right = 79;
        layout_.objects.push_back(o);
    }
    chart::ChartEntry chartOn(int firstLine) {
        const RunLine& l = layout_.lines[static_cast<std::size_t>(firstLine + 1)];
        chart::ChartEntry e;
        e.frame = chart::ChartFrame{10, l.bottom - l.height + 1, 300, -1};
        e.height = l.height * 2;
        e.chart->chartType = chart::kGraphBar;
        e.chart->chartTitle = "Amounts";
        return e;
    }

    RunLayout layout_;
    RunFields fields_;
    CKzComposite model_;
    std::vector<std::vector<std::uint8_t>> records_;  // the report's chart records
    int category_ = 0, sub_ = 0, group_ = 0, amount_ = 0, groupSum_ = 0;
    int next_ = 0;
};

constexpr int kRecords = 100000;

void runOrFail(benchmark::State& state, Charts charts, bool grouped, int perGroup, int expectedCharts, int points = 0,
               int series = 0) {
    ChartReport report(charts, grouped);
    for (auto _ : state) {
        NullOutput out;
        if (report.run(out, kRecords, perGroup) != kRunning || out.charts() != expectedCharts)
            state.SkipWithError("the run failed or drew other charts");
        if (points && (out.points() != points || out.series() != series))
            state.SkipWithError("the chart's arrays are not as collected");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RunSummaryChart(benchmark::State& state) { runOrFail(state, Charts::Summary, false, 1, 1, 1000, 50); }
BENCHMARK(BM_RunSummaryChart)->Unit(benchmark::kMillisecond);

void BM_RunWithoutSummaryChart(benchmark::State& state) { runOrFail(state, Charts::None, false, 1, 0); }
BENCHMARK(BM_RunWithoutSummaryChart)->Unit(benchmark::kMillisecond);

void BM_RunHeaderCharts(benchmark::State& state) { runOrFail(state, Charts::GroupHeader, true, 1000, 100); }
BENCHMARK(BM_RunHeaderCharts)->Unit(benchmark::kMillisecond);

void BM_RunWithoutHeaderCharts(benchmark::State& state) { runOrFail(state, Charts::None, true, 1000, 0); }
BENCHMARK(BM_RunWithoutHeaderCharts)->Unit(benchmark::kMillisecond);

// Peak resident memory (kB) of a child process running a report with one
// footer chart per group of ten records, into a PDF or held as a preview.
long childPeakKb(int groups, bool preview) {
    return bench::childPeakKb([&] {
        ChartReport report(Charts::GroupFooter, true);
        const auto pdf =
            std::filesystem::temp_directory_path() / ("kz_chart_bench_" + std::to_string(getpid()) + ".pdf");
        int state = kFailed, drawn = 0;
        if (preview) {
            HeldChartsOutput out;
            state = report.run(out, groups * 10, 10);
            drawn = out.charts();
        } else {
            PdfChartsOutput out(pdf);
            state = report.run(out, groups * 10, 10);
            drawn = out.charts();
        }
        std::filesystem::remove(pdf);
        return state == kRunning && drawn == groups;
    });
}

void peak(benchmark::State& state, bool preview) {
    long small = 0, large = 0;
    for (auto _ : state) {
        small = childPeakKb(1000, preview);
        large = childPeakKb(10000, preview);
    }
    if (small <= 0 || large <= 0) state.SkipWithError("a child run failed");
    state.counters["peak_kb_1000"] = static_cast<double>(small);
    state.counters["peak_kb_10000"] = static_cast<double>(large);
    state.counters["peak_ratio"] = small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}

void BM_FooterChartsPdfPeakMemory(benchmark::State& state) { peak(state, false); }
BENCHMARK(BM_FooterChartsPdfPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FooterChartsPreviewPeakMemory(benchmark::State& state) { peak(state, true); }
BENCHMARK(BM_FooterChartsPreviewPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
