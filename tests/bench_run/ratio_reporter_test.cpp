// The benchmarks' ratio line: ours against the peer measured in the same
// run, the peer's processor time taken from its child program when it ran
// as one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/run/ratio_reporter.h"

namespace kz::bench {
namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// One timed run of three iterations with the given seconds per iteration.
BenchRun timed(const std::string& name, double cpu, double wall) {
    BenchRun r;
    r.run_name.function_name = name;
    r.iterations = 3;
    r.cpu_accumulated_time = 3 * cpu;
    r.real_accumulated_time = 3 * wall;
    return r;
}

std::string ratios(const std::vector<BenchRun>& runs) {
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{{"ours", "peer"}});
    std::ostringstream console;
    reporter.SetOutputStream(&console);
    reporter.SetErrorStream(&console);
    reporter.ReportRuns(runs);
    testing::internal::CaptureStdout();
    reporter.printRatios();
    return testing::internal::GetCapturedStdout();
}

TEST(RatioReporter, APeerInAChildProgramCountsItsOwnProcessorTime) {
    // The peer's own clock saw only the wait for its child (0.01 s); the
    // child spent 4 s of processor time in each iteration.
    BenchRun peer = timed("peer", 0.01, 5.0);
    peer.counters["peer_cpu_s"] = benchmark::Counter(4.0);
    EXPECT_EQ(ratios({timed("ours", 2.0, 2.5), peer}), "ratio ours / peer: cpu 0.50  wall 0.50\n");
    // A peer in the benchmark's own process is timed by its clock.
    EXPECT_EQ(ratios({timed("ours", 2.0, 2.5), timed("peer", 1.0, 5.0)}), "ratio ours / peer: cpu 2.00  wall 0.50\n");
}

}  // namespace
}  // namespace kz::bench
