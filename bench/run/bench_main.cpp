// The run's benchmarks, each beside its peer measured in the same run; the
// ratios are printed at the end. Fonts come from the machine through Qt
// (offscreen, no display needed).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "bench/run/ratio_reporter.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    kz::bench::RatioReporter reporter({{"BM_FormatFieldValueCell", "BM_SnprintfFixed2"},
                                       {"BM_FormatFieldValueText", "BM_SnprintfFixed2"},
                                       {"BM_WrapMemosMeasured", "BM_QTextLayoutMemos"},
                                       {"BM_RunBandsOn", "BM_RunBandsOff"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
