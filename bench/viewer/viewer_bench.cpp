// The run status of a 1,000-page report written at every page (RI_CHKTIME
// P): through the conversation with convpeer playing the run-time library,
// against the same run writing the text status file. Both are whole runs of
// the viewer program (kzdrun-recording, whose report sends 1,000 page
// events); the second benchmark prints the ratio of the two wall times.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = KZ_BENCH_BUILD_DIR;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("kzbench-viewer-" + std::to_string(::getpid()));
    Folder() {
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(dir / "SALES.KZD") << "report";
        std::ofstream(dir / "keys.txt") << "RI_REPORT=" << (dir / "SALES.KZD").string()
                                        << "\nRI_PRINTER=D\nRI_CHKTIME=P\n";
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    kz::process::SpawnOptions options() const {
        kz::process::SpawnOptions o;
        o.workingDirectory = dir;
        o.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "XDG_RUNTIME_DIR=" + (dir / "run").string(), "KZ_RECORDING_PAGES=1000"};
        o.standardOutput = dir / "out.txt";
        o.standardError = dir / "err.txt";
        return o;
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

double g_textSeconds = 0;

double runOnce(const fs::path& program, const std::vector<std::string>& args, benchmark::State& state) {
    const auto begin = std::chrono::steady_clock::now();
    auto status = kz::process::run(program, args, folder().options());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!status || status->exitCode != 0) state.SkipWithError("the viewer run failed");
    return s;
}

void BM_TextStatus1000Pages(benchmark::State& state) {
    double total = 0;
    for (auto _ : state)
        total += runOnce(kBuild / "bin" / "kzdrun-recording", {"/T" + (folder().dir / "keys.txt").string()}, state);
    g_textSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextStatus1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Conversation1000Pages(benchmark::State& state) {
    double total = 0;
    for (auto _ : state)
        total += runOnce(kBuild / "tests" / "tools" / "convpeer",
                         {"--log", "/dev/null", "--keys", (folder().dir / "keys.txt").string(), "--",
                          (kBuild / "bin" / "kzdrun-recording").string()},
                         state);
    const double mine = total / static_cast<double>(state.iterations());
    // The conversation's wall time over the text status's, in this run.
    if (g_textSeconds > 0) state.counters["ratio_to_text_status"] = mine / g_textSeconds;
}
BENCHMARK(BM_Conversation1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
