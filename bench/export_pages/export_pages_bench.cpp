// The page-style exports of 10,000 pages (90,000 records of a name and a
// right-aligned amount, a framed box on each record line): the same run
// into the HTML and rich-text writers and into a null export output that
// measures and composes alike but writes nothing. The ratio is the cost of
// the format over the run itself (CPU and wall, in one program); the copy
// of the records each run consumes is made outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/run/scratch_folder.h"
#include "drivers/writers/html_page_writer.h"
#include "drivers/writers/rtf_page_writer.h"
#include "model/field_entry.h"
#include "run/pass/record_source.h"
#include "run/pass/report_run.h"

namespace {

using namespace kz;

constexpr int kRecords = 90000;
constexpr int kPageLength = 1440;  // two-inch pages: nine records a page

std::filesystem::path workDir() {
    static const std::filesystem::path dir = bench::makeScratchFolder("export-pages");
    return dir;
}

// Composes like the others and writes nothing.
class NullExport : public exportw::ExportPageOutput {
public:
    using ExportPageOutput::ExportPageOutput;

protected:
    bool beginOutput(const KzExportPage&) override { return true; }
    bool writeLine(const exportw::ExportLine& line) override {
        benchmark::DoNotOptimize(line.spans->size());
        return true;
    }
};

struct Report {
    run::RunLayout layout;
    run::RunFields fields;
    run::RunSettings settings;
    std::vector<run::RowsRecordSource::Row> rows;
    int name = 0, amount = 0;
    Report() {
        run::RunField n;
        n.name = "NAME";
        n.format.width = 12;
        n.format.picture = 0x10;
        name = fields.add(n);
        run::RunField a;
        a.name = "AMOUNT";
        a.format.typeFlags = kFfNumeric;
        a.format.width = 10;
        a.format.decimals = 2;
        a.format.picture = 0x3000 | 5;
        amount = fields.add(a);
        layout.lines[0].band = 60;
        auto place = [&](run::ObjectKind kind, int field, int left, int right) {
            run::RunObject o;
            o.kind = kind;
            o.line = 0;
            o.field = field;
            o.left = left;
            o.right = right;
            o.endLine = 0;
            layout.objects.push_back(o);
        };
        place(run::ObjectKind::Field, name, 0, 119);
        place(run::ObjectKind::Field, amount, 130, 229);
        place(run::ObjectKind::Box, -1, 0, 240);
        layout.finish();
        settings.topMargin = 72;
        settings.bottomMargin = 72;
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({run::RowsRecordSource::Value::str("Name " + std::to_string(i)),
                            run::RowsRecordSource::Value::num(i * 1.25)});
    }
};

const Report& reportTemplate() {
    static const Report r;
    return r;
}

template <class Output>
void exportPages(benchmark::State& state, const char* file) {
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    int pages = 0;
    const std::string path = (workDir() / file).string();
    std::optional<Report> report;
    std::optional<run::RowsRecordSource> rows;
    for (auto _ : state) {
        // The records' copy, its release and the last run's file go
        // outside the timing: an export writes a new file.
        state.PauseTiming();
        rows.reset();
        report = reportTemplate();
        rows.emplace(std::vector<int>{report->name, report->amount}, std::move(report->rows));
        ::unlink(path.c_str());
        state.ResumeTiming();
        Report& r = *report;
        run::RowsRecordSource& source = *rows;
        KzPageContext ctx{};
        ctx.size = sizeof ctx;
        ctx.keptBlank = 183;
        ctx.fonts = &arial;
        ctx.fontCount = 1;
        ctx.courierFont = ctx.courierNewFont = -1;
        ctx.screenDpiX = ctx.screenDpiY = 96;
        ctx.pageLength = kPageLength;
        ctx.outputFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ctx.title = "Bench";
        Output out(ctx, nullptr);
        KzExportPage page{};
        page.pageLength = kPageLength;
        if (out.startExport(page, "", "") != 0) state.SkipWithError("the export did not start");
        run::RunHost host;
        run::ReportRun run(r.layout, r.fields, source, out, r.settings, host);
        if (run.RunReport() != run::kRunning) state.SkipWithError("the run failed");
        out.endOutput(0);
        if (!out.outputGood()) state.SkipWithError("the file was not written");
        pages = out.pagesWritten();
    }
    state.counters["pages"] = pages;
}

void BM_HtmlExport(benchmark::State& state) { exportPages<exportw::HtmlPageOutput>(state, "pages.htm"); }
void BM_RtfExport(benchmark::State& state) { exportPages<exportw::RtfPageOutput>(state, "pages.rtf"); }
void BM_NullExport(benchmark::State& state) { exportPages<NullExport>(state, "pages.null"); }

BENCHMARK(BM_HtmlExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RtfExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NullExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The rows are made before any timing: whichever output ran first
    // would otherwise pay for them.
    reportTemplate();
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back("BM_HtmlExport/iterations:3/real_time", "BM_NullExport/iterations:3/real_time");
    pairs.emplace_back("BM_RtfExport/iterations:3/real_time", "BM_NullExport/iterations:3/real_time");
    kz::bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
