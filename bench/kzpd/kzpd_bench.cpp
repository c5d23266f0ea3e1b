// The page driver against Qt used plainly, in the same run: a report of
// 60 lines a page written to PDF through kzpd's ordinals against
// QPdfWriter drawing the same texts at the same places, and one held
// preview page painted on an image against QPainter drawing it there
// directly; and a 10,000-page preview paged to its end and back. Peak
// memory is taken after kzpd's runs, before the peers run, and printed
// at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "platform/drivers/driver_module.h"
#include "platform/gdi/paint_device.h"
#include "run/output/driver_page_output.h"
#include "run/page_record.h"

namespace {

// A page fills to 360 + 60 * (90 + 30) = 7560 units, inside the 7920 of pageLength, so all the
// lines fit on one page.
constexpr int kLinesPerPage = 60;
constexpr int kLineHeight = 90, kDescent = 30;  // 1/720 inch: six lines an inch
constexpr int kTopMargin = 360;
// drawPlainPage multiplies these by 12.5 to get 1200 dpi units: 240 becomes 3000, two and a half
// inches right of the left margin.
const int kColumns[3] = {0, 240, 480};  // layout pixels

// Loads the module on the first call and keeps it for the life of the process. The handle is not
// closed, because the table's functions live in the loaded library. A failed load ends the
// program, as no kzpd run could go on without it.
const kz::drivers::DriverModule& kzpd() {
    static const kz::drivers::DriverModule module = [] {
        const std::string path = std::string(KZ_BENCH_MODULE_DIR) + "/kzpd.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            std::exit(1);
        }
        auto fn = reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable"));
        return *kz::drivers::DriverModule::fromExport(fn, kKzPageDriver);
    }();
    return module;
}

KzFontFace arial() {
    KzFontFace f{};
    std::snprintf(f.face, sizeof f.face, "Arial");
    f.flags = 1;
    return f;
}
const KzFontFace kFaces[] = {arial()};

// The texts of a line: a name, a city and an amount.
std::string cell(int line, int column) {
    switch (column) {
    case 0: return "Customer number " + std::to_string(line);
    case 1: return "Portsmouth";
    default: return std::to_string(line * 37 % 100000) + ".50";
    }
}

// Encodes one line as a font choice followed by a position and a text for each column. The result
// is built from the written size, not up to a zero byte, since the record may hold zeros.
std::string lineData(int line) {
    char buf[512];
    kz::run::LineWriter w(buf, sizeof buf);
    w.font(0, 0, 100);
    for (int c = 0; c < 3; ++c) {
        w.position(kColumns[c]);
        w.text(cell(line, c));
    }
    return std::string(buf, w.size());
}

// Owns the driver's page context and the file name it points to. Don't copy or move it: outputName
// points into target, and two copies would free the same driver state. Declare it before the
// DriverPageOutput that uses it, so that the output is destroyed first.
struct Context {
    KzPageContext ctx{};
    std::string target;
    explicit Context(std::string file, bool preview = false) : target(std::move(file)) {
        ctx.size = sizeof ctx;
        ctx.fonts = kFaces;
        ctx.fontCount = 1;
        ctx.courierFont = ctx.courierNewFont = -1;
        ctx.deviceDpiX = ctx.deviceDpiY = 1200;
        // Letter paper at 1200 dpi: 8.5 * 1200 = 10200 and 11 * 1200 = 13200. The page length
        // below is the same 11 inches in 1/720 inch, and the left margin of 600 is half an inch.
        ctx.physicalWidth = 10200, ctx.physicalHeight = 13200;
        ctx.pageLength = 7920;
        ctx.leftMarginDevice = 600;
        ctx.minMemoryKb = 256;
        ctx.outputToPreview = preview ? 1 : 0;
        ctx.outputName = preview ? nullptr : target.c_str();
    }
    ~Context() {
        if (ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    }
};

// Encodes the 60 lines once and sends the same bytes on each page, so the time per page is that of
// the driver calls and not of building texts. Each line is opened, filled and closed in that
// order, between startPage and endPage.
void writePages(kz::run::DriverPageOutput& out, int pages) {
    std::vector<std::string> lines;
    for (int l = 0; l < kLinesPerPage; ++l) lines.push_back(lineData(l));
    for (int p = 0; p < pages; ++p) {
        out.startPage(kTopMargin, true);
        for (const std::string& l : lines) {
            out.openLine(kLineHeight, true);
            out.copyCell(l);
            out.closeLine(kDescent, true);
        }
        out.endPage(true);
    }
}

double peakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark for the whole process and never
    // falls, so a benchmark's figure includes the peaks of those run before it.
    return usage.ru_maxrss / 1024.0;
}

std::string benchFile(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_KzpdPdfPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string file = benchFile("kzpd-bench.pdf");
    for (auto _ : state) {
        // The context and the output are made anew in each iteration, so opening the job,
        // finishing the file and freeing the driver state are all part of the measured time.
        Context c(file);
        kz::run::DriverPageOutput out(kzpd(), c.ctx);
        KzJobStart job{};
        if (!out.startJob(job)) state.SkipWithError("the job did not start");
        writePages(out, pages);
        out.endOutput(0);
    }
    std::filesystem::remove(file);
    // kIsRate divides the total by the measured time: 10,000 pages in 4 seconds show as 2500.
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peakMB"] = peakRssMb();
}

// A preview job of that many pages held within the [Memory] MinMem budget
// the jobs use, each page painted from the first to the last and back.
void BM_KzpdPreviewPaging(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Context c("", true);
        kz::run::DriverPageOutput out(kzpd(), c.ctx);
        KzJobStart job{};
        if (!out.startJob(job)) state.SkipWithError("the job did not start");
        writePages(out, pages);
        out.endOutput(0);
        // A small letter page at 20 dpi: 8.5 * 20 = 170 by 11 * 20 = 220. The scale below brings
        // the driver's 10200 units across down to those 170 pixels.
        QImage image(170, 220, QImage::Format_RGB32);
        auto paint = [&](int page) {
            image.fill(Qt::white);
            QPainter p(&image);
            p.scale(20.0 / 1200, 20.0 / 1200);
            KzPaintDevice device{&p};
            c.ctx.paintDevice = &device;
            c.ctx.currentPage = page;
            if (!out.paintPage(nullptr)) state.SkipWithError("a held page did not paint");
            // The device and its painter are locals of this lambda, so the context must not keep
            // the pointer after it returns.
            c.ctx.paintDevice = nullptr;
        };
        // Pages count from 0. The two loops paint 2 * pages times in all, the last page twice in a
        // row.
        for (int i = 0; i < pages; ++i) paint(i);
        for (int i = pages - 1; i >= 0; --i) paint(i);
    }
    state.counters["peakMB"] = peakRssMb();
}

// The same page drawn with QPainter on a target of 1200 dpi.
void drawPlainPage(QPainter& p, const QFont& font, double scale) {
    p.setFont(font);
    double y = kTopMargin;
    for (int l = 0; l < kLinesPerPage; ++l) {
        // Device units from the top of the page: the first baseline is (360 + 90) * 1200 / 720 =
        // 750, which at a scale of 100 / 1200 is pixel 62.5.
        const double baseline = (y + kLineHeight) * 1200.0 / 720 * scale;
        for (int c = 0; c < 3; ++c)
            p.drawText(QPointF((600 + kColumns[c] * 12.5) * scale, baseline), QString::fromLatin1(cell(l, c)));
        y += kLineHeight + kDescent;
    }
}

void BM_QPdfWriterPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string file = benchFile("qpdf-bench.pdf");
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString(file));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Without margins the painter's origin is the corner of the paper, which the 600 in
        // drawPlainPage counts from.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        for (int i = 0; i < pages; ++i) {
            // Opening the painter has already begun the first page; a newPage before it would
            // leave a blank one in front.
            if (i) writer.newPage();
            drawPlainPage(p, font, 1.0);
        }
        p.end();
    }
    std::filesystem::remove(file);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
}

// The page is written once, outside the measured loop. An iteration covers clearing the image,
// opening a painter and painting the held page at 100 dpi, the same frame as the plain paint
// below.
void BM_KzpdPreviewPaint(benchmark::State& state) {
    Context c("", true);
    kz::run::DriverPageOutput out(kzpd(), c.ctx);
    KzJobStart job{};
    out.startJob(job);
    writePages(out, 1);
    out.endOutput(0);
    QImage image(850, 1100, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(100.0 / 1200, 100.0 / 1200);
        KzPaintDevice device{&p};
        c.ctx.paintDevice = &device;
        c.ctx.currentPage = 0;
        out.paintPage(nullptr);
        c.ctx.paintDevice = nullptr;
    }
}

void BM_QImagePlainPaint(benchmark::State& state) {
    QImage image(850, 1100, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    // Ten points at 100 dpi are 10 * 100 / 72 = 13.9 pixels, rounded to 14. The painter here is
    // not scaled, so the size is given in pixels.
    font.setPixelSize(14);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        drawPlainPage(p, font, 100.0 / 1200);
    }
}

// kzpd's runs first: the peak memory they leave is read before the peers run.
BENCHMARK(BM_KzpdPdfPages)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Benchmarks run in the order they are registered, so moving these lines changes what peakMB
// holds.
BENCHMARK(BM_KzpdPreviewPaging)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QPdfWriterPages)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KzpdPreviewPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QImagePlainPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt is shown only the program name; the other arguments are left for the benchmark library to
    // parse.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    // The names must match the registered ones with their suffixes, such as the "/iterations:1"
    // that Iterations(1) adds. A pair with a name not found prints no ratio and no message.
    kz::bench::RatioReporter reporter({{"BM_KzpdPdfPages/10000/iterations:1", "BM_QPdfWriterPages/10000/iterations:1"},
                                       {"BM_KzpdPreviewPaint", "BM_QImagePlainPaint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::printf("peak RSS of the whole run %.1f MB (kzpd's own: the peakMB counters)\n", peakRssMb());
    benchmark::Shutdown();
    return 0;
}
