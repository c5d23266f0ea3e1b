#pragma once
// A console reporter that also prints, after the run, the time of each
// benchmark named as ours against the peer measured in the same run:
// "ratio <ours> / <peer>: cpu x.xx  wall x.xx" (below 1: ours is faster).
// A peer that runs as a child program (pgdbf, sort) spends its processor
// time outside the benchmark's clock: it reports that time in the counter
// peer_cpu_s (seconds per iteration), which then stands for its CPU time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kz::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

    // With repetitions, the median of each stands for it.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
                times_[name] = {childCpu(r).value_or(r.GetAdjustedCPUTime() / unit), r.GetAdjustedRealTime() / unit};
                medians_.insert(name);
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_.count(name)) {
                const double n = static_cast<double>(r.iterations);
                times_[name] = {childCpu(r).value_or(r.cpu_accumulated_time / n), r.real_accumulated_time / n};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        for (const auto& [ours, peer] : pairs_) {
            const auto a = times_.find(ours), b = times_.find(peer);
            if (a == times_.end() || b == times_.end() || b->second.first <= 0 || b->second.second <= 0) continue;
            std::printf("ratio %s / %s: cpu %.2f  wall %.2f\n", ours.c_str(), peer.c_str(),
                        a->second.first / b->second.first, a->second.second / b->second.second);
        }
    }

private:
    // The CPU seconds per iteration of a peer that ran as a child program.
    static std::optional<double> childCpu(const Run& r) {
        const auto c = r.counters.find("peer_cpu_s");
        if (c == r.counters.end()) return std::nullopt;
        return static_cast<double>(c->second);
    }

    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, std::pair<double, double>> times_;
    std::set<std::string> medians_;
};

}  // namespace kz::bench
