// A report run of 1,000,000 generated records - three group levels, five
// totals, ten fields a record line - into an output that does no work: the
// records per second with band output against the same pass with the
// record lines switched off, in the same run. And the peak memory of a run
// of 100,000 records against one of 1,000,000 (each in a child process).
#include <benchmark/benchmark.h>

#include "bench/run/run_bench_support.h"

namespace {

using namespace kz::run;
using kz::bench::addNumberField;

// Records made as they are read: three group keys, ten numbers, the switch.
class GeneratedSource : public RecordSource {
public:
    GeneratedSource(int count, std::vector<int> columns, int show, bool on)
        : count_(count), columns_(std::move(columns)), show_(show), on_(on) {}
    void attach(RunFields& fields) override { fields_ = &fields; }
    void RewindToScopeStart() override { next_ = 0; }
    int GetNextRecord(RecordCallback& cb) override {
        fields_->saveCurrentValues();
        if (next_ >= count_) return kEngineEndOfData;
        int i = next_++;
        fields_->setNumber(columns_[0], i / 10000);
        fields_->setNumber(columns_[1], i / 1000);
        fields_->setNumber(columns_[2], i / 50);
        for (std::size_t c = 3; c < columns_.size(); ++c)
            fields_->setNumber(columns_[c],
                               static_cast<double>((i * 7919 + static_cast<int>(c) * 104729) % 100000) / 100);
        fields_->setLogical(show_, on_);
        if (int code = cb.OnRecordRead(1, -1)) return code;
        for (int f = 0; f < fields_->count(); ++f)
            if (fields_->at(f).isTotal && cb.OnRecordRead(0, f)) return kEngineCancelled;
        return cb.OnRecordRead(2, -1);
    }

private:
    int count_;
    std::vector<int> columns_;
    int show_;
    bool on_;
    RunFields* fields_ = nullptr;
    int next_ = 0;
};

// Runs the report over `count` records; band output of the record lines on
// or off.
int runReport(int count, bool recordLines) {
    RunLayout layout;
    RunFields fields;
    std::vector<int> columns;
    for (int g = 0; g < 3; ++g) columns.push_back(addNumberField(fields, "G" + std::to_string(g), 0));
    for (int c = 0; c < 10; ++c) columns.push_back(addNumberField(fields, "F" + std::to_string(c), 2));
    RunField show;
    show.format.typeFlags = kz::kFfLogical;
    int showField = fields.add(std::move(show));
    int next = 0;
    auto line = [&](int band, int condition = -1) {
        layout.lines[static_cast<std::size_t>(next)].band = band;
        layout.lines[static_cast<std::size_t>(next)].condition = condition;
        return next++;
    };
    auto place = [&](int l, int field, int left) {
        RunObject o;
        o.kind = ObjectKind::Field, o.line = l, o.field = field, o.left = left, o.right = left + 79;
        layout.objects.push_back(o);
    };
    place(line(kPageHeader), columns[0], 0);
    for (int g = 0; g < 3; ++g) {
        layout.groups[static_cast<std::size_t>(g)].field = columns[static_cast<std::size_t>(g)];
        place(line(kGroupHeader1 + g), columns[static_cast<std::size_t>(g)], g * 16);
    }
    int record = line(kRecord, showField);
    for (int c = 0; c < 10; ++c) place(record, columns[static_cast<std::size_t>(3 + c)], c * 90);
    for (int g = 2; g >= 0; --g) {
        int l = line(kGroupFooter1 + g);
        for (int t = 0; t < 5; ++t) {
            RunField total;
            total.format = fields.at(columns[3]).format;
            total.format.width = 14;
            total.isTotal = true;
            total.total.source = columns[static_cast<std::size_t>(3 + t)];
            total.total.kind = static_cast<TotalKind>(t);
            total.total.level = g;
            place(l, fields.add(std::move(total)), t * 100);
        }
    }
    place(line(kPageFooter), columns[1], 0);
    layout.finish();
    GeneratedSource source(count, columns, showField, recordLines);
    kz::bench::NullPageOutput out;
    ReportRun run(layout, fields, source, out);
    return run.RunReport();
}

void BM_RunBandsOn(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runReport(1000000, true));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_RunBandsOn)->Unit(benchmark::kMillisecond);

void BM_RunBandsOff(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(runReport(1000000, false));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_RunBandsOff)->Unit(benchmark::kMillisecond);

// Peak resident memory (kB) of a child process running the report.
long childPeakKb(int count) {
    return kz::bench::childPeakKb([count] { return runReport(count, true) == kRunning; });
}

void BM_RunPeakMemory(benchmark::State& state) {
    long small = 0, large = 0;
    for (auto _ : state) {
        small = childPeakKb(100000);
        large = childPeakKb(1000000);
    }
    state.counters["peak_kb_100k"] = static_cast<double>(small);
    state.counters["peak_kb_1m"] = static_cast<double>(large);
    state.counters["peak_ratio"] = small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}
BENCHMARK(BM_RunPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
