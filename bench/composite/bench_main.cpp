// Runs the composite-record benchmarks and prints each figure against its
// peer measured in the same run: "ratio <ours> / <peers>: cpu x.xx wall x.xx"
// where a sum of peers is the time of the peers added (below 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kz::bench {
void BM_PlainScan1M(benchmark::State&);
void BM_LookupOrdered1M(benchmark::State&);
void BM_LookupRandom1M(benchmark::State&);
void BM_SeekLoop1M(benchmark::State&);
void BM_ReadTablesAgain1M(benchmark::State&);
void BM_ComponentsReplay1M(benchmark::State&);
void BM_ReadTablesAgainRandom1M(benchmark::State&);
void BM_ComponentsReplayRandom1M(benchmark::State&);
void BM_BuildEvaluationOrder2000(benchmark::State&);
void BM_Compile2000(benchmark::State&);
}  // namespace kz::bench

namespace {

// Each name must match a registered benchmark name exactly, as it serves as a look-up key into the
// reporter's times. The peers' times are added up before ours is divided by them.
struct Comparison {
    std::string ours;
    std::vector<std::string> peers;
};

// Keeps the library's normal console table and, on the side, notes the time of one iteration for
// each benchmark, so that the ratios can be worked out once all runs are over.
class SumRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit SumRatioReporter(std::vector<Comparison> comparisons) : comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregate rows, failed runs and runs without iterations leave no time behind, so a
            // comparison that needs one of them prints nothing. The zero test also protects the
            // divisions below.
            if (r.run_type != Run::RT_Iteration || r.iterations == 0 || r.error_occurred) continue;
            const double n = static_cast<double>(r.iterations);
            // The accumulated times are totals over the whole run; dividing them lets a benchmark
            // of 3 iterations be compared with one of 1. The bare function name is the key because
            // the full name also carries suffixes for options such as the iteration count. If a
            // benchmark is repeated, the last repetition overwrites the earlier ones.
            times_[r.run_name.function_name] = {r.cpu_accumulated_time / n, r.real_accumulated_time / n};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        for (const Comparison& c : comparisons_) {
            const auto a = times_.find(c.ours);
            if (a == times_.end()) continue;
            double cpu = 0, wall = 0;
            std::string names;
            // One absent peer drops the whole line, since a sum with a part left out would make
            // ours look slower than it is.
            bool complete = true;
            for (const std::string& p : c.peers) {
                const auto b = times_.find(p);
                if (b == times_.end())
                    complete = false;
                else {
                    cpu += b->second.first;
                    wall += b->second.second;
                }
                names += (names.empty() ? "" : " + ") + p;
            }
            if (!complete || cpu <= 0 || wall <= 0) continue;
            // With ours at 300 ms and peers at 100 ms and 150 ms, this prints 1.20.
            std::printf("ratio %s / %s: cpu %.2f  wall %.2f\n", c.ours.c_str(), names.c_str(), a->second.first / cpu,
                        a->second.second / wall);
        }
    }

private:
    std::vector<Comparison> comparisons_;
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace kz::bench;
    // The random-link delivery pair runs only when asked for by a filter.
    bool filtered = false;
    // This has to look at the arguments before Initialize, which removes the library's own flags
    // from argv. Searching backwards from position 0 is a prefix test, so it matches the flag with
    // its value attached.
    for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    benchmark::Initialize(&argc, argv);
    // Passes with random reads take seconds each: one of them keeps the
    // whole program under a minute.
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
        int iterations;
    } passes[] = {
        {"BM_PlainScan1M", BM_PlainScan1M, 3},
        {"BM_LookupOrdered1M", BM_LookupOrdered1M, 3},
        {"BM_LookupRandom1M", BM_LookupRandom1M, 1},
        {"BM_SeekLoop1M", BM_SeekLoop1M, 1},
        {"BM_ReadTablesAgain1M", BM_ReadTablesAgain1M, 3},
        {"BM_ComponentsReplay1M", BM_ComponentsReplay1M, 3},
        {"BM_ReadTablesAgainRandom1M", BM_ReadTablesAgainRandom1M, 1},
        {"BM_ComponentsReplayRandom1M", BM_ComponentsReplayRandom1M, 1},
    };
    for (const auto& p : passes) {
        // Three names contain "Random1M"; the look-up pass is let through by name, which leaves
        // out just the delivery pair. With a filter, all passes are registered and the library
        // selects among them.
        if (!filtered && std::string(p.name).find("Random1M") != std::string::npos &&
            std::string(p.name) != "BM_LookupRandom1M")
            continue;
        benchmark::RegisterBenchmark(p.name, p.fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(p.iterations);
    }
    // No iteration count is fixed here or for the next one, so the library runs them until its
    // minimum time is reached, measured by the wall clock.
    benchmark::RegisterBenchmark("BM_BuildEvaluationOrder2000", BM_BuildEvaluationOrder2000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Compile2000", BM_Compile2000)->Unit(benchmark::kMillisecond)->UseRealTime();
    // A random look-up pass does the work of a scan plus one index seek for each record, hence its
    // two peers.
    SumRatioReporter reporter({
        {"BM_LookupOrdered1M", {"BM_PlainScan1M"}},
        {"BM_LookupRandom1M", {"BM_PlainScan1M", "BM_SeekLoop1M"}},
        {"BM_ComponentsReplay1M", {"BM_ReadTablesAgain1M"}},
        {"BM_ComponentsReplayRandom1M", {"BM_ReadTablesAgainRandom1M"}},
        {"BM_BuildEvaluationOrder2000", {"BM_Compile2000"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
