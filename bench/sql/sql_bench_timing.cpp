/*
 * Measures work by taking clock and rusage readings around it, and turns the collected runs into
 * benchmark counters. inProcess subtracts two CPU readings of this process or of its ended
 * children, while inChild forks and takes the usage wait4 reports for that child. In both, failed
 * work leaves the default Measured, whose wall of -1 marks it.
 */
#include "bench/sql/sql_bench_timing.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "bench/sql/sql_bench_fixture.h"

namespace kz::bench::sql {

namespace {

double seconds(const struct rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Measured inProcess(const std::function<bool()>& work, CpuOf cpuOf) {
    // Children's time is counted only once they have been waited for, so work measured with
    // CpuOf::Children must wait for its client before returning, as std::system does.
    const auto cpuNow = cpuOf == CpuOf::Self ? cpuSeconds : childrenCpuSeconds;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuNow();
    Measured m;
    if (!work()) return m;
    m.cpu = cpuNow() - cpu;
    m.wall = secondsSince(start);
    return m;
}

Measured inChild(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // _exit keeps the child from running the parent's exit handlers and from flushing its copy of
    // buffered output a second time.
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measured m;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
    m.wall = secondsSince(start);
    m.cpu = seconds(usage);
    m.peakKib = usage.ru_maxrss;
    return m;
}

void setClientComparison(benchmark::State& state, const Timings& ours, const Timings& client) {
    state.counters["ours_s"] = median(ours.wall);
    state.counters["client_s"] = median(client.wall);
    state.counters["ratio_client_over_ours"] = median(client.wall) / median(ours.wall);
    state.counters["ours_cpu_s"] = median(ours.cpu);
    state.counters["client_cpu_s"] = median(client.cpu);
    state.counters["cpu_ratio_client_over_ours"] = median(client.cpu) / median(ours.cpu);
}

bool skippedWithoutDatabases(benchmark::State& state, bool postgres) {
    // Comes before hasPostgres(), which reads the fixture folder this call prepares.
    if (!prepareBigTable()) {
        state.SkipWithError("the fixture databases could not be made");
        return true;
    }
    if (postgres && !hasPostgres()) {
        state.SkipWithError("PostgreSQL server programs are absent");
        return true;
    }
    return false;
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpuSeconds() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u);
}

double childrenCpuSeconds() {
    struct rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u);
}

}  // namespace kz::bench::sql
