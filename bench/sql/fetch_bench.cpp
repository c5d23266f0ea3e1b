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

#include <algorithm>
#include <string>

#include "bench/sql/sql_bench_fixture.h"
#include "bench/sql/sql_bench_timing.h"
#include "model/composite.h"
#include "sql/sql_tables.h"

namespace {

using namespace kz;

// Our side: every row of the big table read into the record model.
bool modelFetch(const std::string& dsn, long rows) {
    CKzComposite model;
    sql::SqlTables* tables = bench::sql::openBigTable(model, dsn);
    if (!tables) return false;
    tables->SetFilterSql("\"big\".\"id\" <= " + std::to_string(rows));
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
    using namespace bench::sql;
    if (skippedWithoutDatabases(state, postgres)) return;
    const long rows = state.range(0);
    const std::string dsn = postgres ? "KzOrdersPg" : "KzOrdersSqlite";
    Timings ours, theirs;
    long oursRss = 0, theirsRss = 0;
    for (auto _ : state) {
        const Measured our = inChild([&] { return modelFetch(dsn, rows); });
        const Measured their = inChild([&] { return clientFetch(postgres, rows); });
        if (our.wall < 0 || their.wall < 0) {
            state.SkipWithError("a fetch failed");
            return;
        }
        ours.add(our);
        theirs.add(their);
        oursRss = std::max(oursRss, our.peakKib);
        theirsRss = std::max(theirsRss, their.peakKib);
        state.SetIterationTime(our.wall);
    }
    setClientComparison(state, ours, theirs);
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
