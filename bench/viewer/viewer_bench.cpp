// The run status of a 1,000-page report written at every page (RI_CHKTIME
// P): through the conversation with convpeer playing the run-time library,
// against the same run writing the text status file. Both are whole runs of
// the viewer program (kzdrun-recording, whose report sends 1,000 page
// events); the second benchmark prints the ratios of the two wall times and
// of the two CPU times of the child processes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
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
double g_textCpuSeconds = 0;

// User and system time of the waited-for child processes (the viewer, and
// convpeer with the viewer it waited for) so far.
double childCpuSeconds() {
    struct rusage ru {};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

struct Times {
    double wall = 0, cpu = 0;
};

Times runOnce(const fs::path& program, const std::vector<std::string>& args, benchmark::State& state) {
    const double cpuBefore = childCpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    auto status = kz::process::run(program, args, folder().options());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!status || status->exitCode != 0) state.SkipWithError("the viewer run failed");
    return {s, childCpuSeconds() - cpuBefore};
}

void BM_TextStatus1000Pages(benchmark::State& state) {
    Times total;
    for (auto _ : state) {
        const Times t =
            runOnce(kBuild / "bin" / "kzdrun-recording", {"/T" + (folder().dir / "keys.txt").string()}, state);
        total.wall += t.wall;
        total.cpu += t.cpu;
    }
    g_textSeconds = total.wall / static_cast<double>(state.iterations());
    g_textCpuSeconds = total.cpu / static_cast<double>(state.iterations());
    state.counters["child_cpu_ms"] = g_textCpuSeconds * 1000;
}
BENCHMARK(BM_TextStatus1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Conversation1000Pages(benchmark::State& state) {
    Times total;
    for (auto _ : state) {
        const Times t = runOnce(kBuild / "tests" / "tools" / "convpeer",
                                {"--log", "/dev/null", "--keys", (folder().dir / "keys.txt").string(), "--",
                                 (kBuild / "bin" / "kzdrun-recording").string()},
                                state);
        total.wall += t.wall;
        total.cpu += t.cpu;
    }
    const double wall = total.wall / static_cast<double>(state.iterations());
    const double cpu = total.cpu / static_cast<double>(state.iterations());
    state.counters["child_cpu_ms"] = cpu * 1000;
    // The conversation's wall and CPU times over the text status's, in this
    // run (the CPU time counts convpeer's too).
    if (g_textSeconds > 0) state.counters["wall_ratio_to_text_status"] = wall / g_textSeconds;
    if (g_textCpuSeconds > 0) state.counters["cpu_ratio_to_text_status"] = cpu / g_textCpuSeconds;
}
BENCHMARK(BM_Conversation1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
