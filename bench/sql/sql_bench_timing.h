#pragma once
// How the SQL benches measure and report: a piece of work timed in wall
// and CPU seconds, in this process or in a child of its own (whose peak
// resident size is then its own too); the measurements of each side kept,
// and their medians set as counters, with the client's time over ours.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace kz::bench::sql {

struct Measured {
    double wall = -1;  // seconds; -1 when the work failed
    double cpu = 0;    // user and system seconds
    long peakKib = 0;  // peak resident size, of a child only
};

// Whose CPU seconds a measurement in this process counts: its own, or
// those of the children it waited for (a client it ran).
enum class CpuOf { Self, Children };

// Runs work in this process.
Measured inProcess(const std::function<bool()>& work, CpuOf cpuOf = CpuOf::Self);
// Runs work in a child: its wall and CPU seconds (its own children's
// included) and peak resident KiB.
Measured inChild(const std::function<bool()>& work);

// The measurements of one side.
struct Timings {
    std::vector<double> wall, cpu;
    void add(const Measured& m) {
        wall.push_back(m.wall);
        cpu.push_back(m.cpu);
    }
};

// The counters of a comparison with a database's own client: the medians
// of both sides, wall and CPU, and the client's over ours (1.0 or more: we
// are at least as fast).
void setClientComparison(benchmark::State& state, const Timings& ours, const Timings& client);

// Skips the benchmark when the fixture databases, or the PostgreSQL server
// a PostgreSQL case needs, are not there: true when it skipped.
bool skippedWithoutDatabases(benchmark::State& state, bool postgres);

// The middle one of the values (of three measurements).
double median(std::vector<double> values);
// The CPU seconds (user and system) of this process, and of its children
// that have ended.
double cpuSeconds();
double childrenCpuSeconds();

}  // namespace kz::bench::sql
