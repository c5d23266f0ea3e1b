// Fetching rows into the SQL record model against the databases' own
// command-line clients reading the same rows as CSV (sqlite3 -csv, psql
// --csv), in wall and CPU time, the median of three: the ratio is the
// client's time over ours (1.0 or more: we are at least as fast). The CPU
// time is the process's own (the SQLite driver works in it; a PostgreSQL
// server's work counts for neither side). The rows are a table of 1,000,000 rows
// (an integer, a text, a decimal, a date and a timestamp) made once in the
// order-entry fixture's SQLite file and PostgreSQL server. Each measurement
// runs in a child process, so that its peak resident size is its own: the
// counters show it for 100,000 and 1,000,000 rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/sql/sql_bench_fixture.h"
#include "model/composite.h"
#include "sql/sql_tables.h"

namespace {

using namespace kz;

struct ChildRun {
    double wall = -1;  // seconds
    double cpu = 0;    // user and system seconds, its own children's included
    long peakKib = 0;
};

// Runs work in a child: its wall and CPU seconds and peak resident KiB.
template <typename F>
ChildRun inChild(F work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    ChildRun r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKib = usage.ru_maxrss;
    return r;
}

// Our side: every row of the big table read into the record model.
bool modelFetch(const std::string& dsn, long rows) {
    CKzComposite model;
    sql::SqlTables& tables = sql::SqlTables::attach(model);
    if (tables.session().ConnectDataSource(dsn, false) != 1) return false;
    tables.session().SetCurrentDataSource(dsn);
    std::string name = "big";
    int slot = -1;
    if (tables.openTable(name, slot, true, nullptr) != EngineError::Ok) return false;
    tables.SetFilterSql("\"big\".\"id\" <= " + std::to_string(rows));
    if (model.BuildEvaluationOrder() || model.PrepareRecordAccess(0) != EngineError::Ok) return false;
    if (model.RewindToScopeStart() != 0) return false;
    long count = 0;
    double sum = 0;
    for (EngineError r = EngineError::Ok;;) {
        r = model.mfrdnext(nullptr, r);
        if (r != EngineError::Ok) break;
        sum += model.fields[2]->numberValue();
        ++count;
    }
    model.EndRecordAccess();
    benchmark::DoNotOptimize(sum);
    return count == rows;
}

bool clientFetch(bool postgres, long rows) {
    return bench::sql::clientCsv(postgres, "select * from big where id <= " + std::to_string(rows));
}

void fetchPair(benchmark::State& state, bool postgres) {
    if (!bench::sql::prepareBigTable()) {
        state.SkipWithError("the fixture databases could not be made");
        return;
    }
    if (postgres && !bench::sql::hasPostgres()) {
        state.SkipWithError("PostgreSQL server programs are absent");
        return;
    }
    const long rows = state.range(0);
    const std::string dsn = postgres ? "KzOrdersPg" : "KzOrdersSqlite";
    std::vector<double> oursWall, theirsWall, oursCpu, theirsCpu;
    long oursRss = 0, theirsRss = 0;
    for (auto _ : state) {
        const ChildRun ours = inChild([&] { return modelFetch(dsn, rows); });
        const ChildRun theirs = inChild([&] { return clientFetch(postgres, rows); });
        if (ours.wall < 0 || theirs.wall < 0) {
            state.SkipWithError("a fetch failed");
            return;
        }
        oursWall.push_back(ours.wall);
        theirsWall.push_back(theirs.wall);
        oursCpu.push_back(ours.cpu);
        theirsCpu.push_back(theirs.cpu);
        oursRss = std::max(oursRss, ours.peakKib);
        theirsRss = std::max(theirsRss, theirs.peakKib);
        state.SetIterationTime(ours.wall);
    }
    using bench::sql::median;
    state.counters["ours_s"] = median(oursWall);
    state.counters["client_s"] = median(theirsWall);
    state.counters["ratio_client_over_ours"] = median(theirsWall) / median(oursWall);
    state.counters["ours_cpu_s"] = median(oursCpu);
    state.counters["client_cpu_s"] = median(theirsCpu);
    state.counters["cpu_ratio_client_over_ours"] = median(theirsCpu) / median(oursCpu);
    state.counters["ours_peak_rss_kib"] = static_cast<double>(oursRss);
    state.counters["client_peak_rss_kib"] = static_cast<double>(theirsRss);
}

void BM_FetchSqliteVsSqlite3Csv(benchmark::State& state) { fetchPair(state, false); }
void BM_FetchPostgresVsPsqlCsv(benchmark::State& state) { fetchPair(state, true); }

BENCHMARK(BM_FetchSqliteVsSqlite3Csv)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchPostgresVsPsqlCsv)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
