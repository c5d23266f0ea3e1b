// kqdrun exporting the 1,000,000-row table of the fetch bench to CSV end to
// end (the report read, the data source connected, every row fetched,
// decoded, formatted and written to a file), against the database's own
// client writing the same table as CSV into a file: sqlite3 -csv over the
// SQLite file (kqdrun reads it through unixODBC and the SQLite driver),
// psql --csv against the PostgreSQL server. The two sides run one after the
// other in each of three rounds; the counters are the medians of wall and
// CPU time (each program's own, its children's included; a PostgreSQL
// server's work counts for neither side), the client's over ours (1.0 or
// more: we are at least as fast), each side's peak resident size and the
// bytes each wrote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/run/scratch_folder.h"
#include "bench/sql/sql_bench_fixture.h"
#include "bench/sql/sql_bench_timing.h"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (fs::path(KZ_BENCH_BIN_DIR) / name).string(); }

fs::path workDir() {
    static const fs::path dir = kz::bench::makeScratchFolder("sql-csv");
    return dir;
}

bool runKqdrun(const fs::path& folder) {
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (folder / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (folder / "run").string() + "' ";
    return std::system(
               ("cd '" + folder.string() + "' && " + env + "'" + program("kqdrun") + "' /TTjobs.txt > log.txt 2>&1")
                   .c_str()) == 0;
}

double fileSize(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    return ec ? 0.0 : static_cast<double>(size);
}

void csvPair(benchmark::State& state, bool postgres) {
    using namespace kz::bench::sql;
    if (skippedWithoutDatabases(state, postgres)) return;
    const std::string dsn = postgres ? "KzOrdersPg" : "KzOrdersSqlite";
    const fs::path folder = makeBigReport(workDir() / dsn, dsn, program("kzsample"));
    if (folder.empty()) {
        state.SkipWithError("kzsample could not make the report");
        return;
    }
    const std::string clientOut = (folder / "client.csv").string();
    Timings ours, theirs;
    long oursRss = 0, theirsRss = 0;
    for (auto _ : state) {
        const Measured our = inChild([&] { return runKqdrun(folder); });
        const Measured their = inChild([&] { return clientCsv(postgres, "select * from big", clientOut); });
        if (our.wall < 0 || their.wall < 0) {
            state.SkipWithError(our.wall < 0 ? "kqdrun failed (see log.txt)" : "the client failed");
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
    state.counters["ours_bytes"] = fileSize(folder / "ours.csv");
    state.counters["client_bytes"] = fileSize(clientOut);
}

void BM_CsvKqdrunVsSqlite3Csv(benchmark::State& state) { csvPair(state, false); }
void BM_CsvKqdrunVsPsqlCsv(benchmark::State& state) { csvPair(state, true); }

BENCHMARK(BM_CsvKqdrunVsSqlite3Csv)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvKqdrunVsPsqlCsv)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
