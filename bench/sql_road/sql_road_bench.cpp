// kqdrun exporting the 1,000,000-row table "big" (id, name, amount, day,
// stamp) to CSV end to end, against two peers, whole process against whole
// process, alternated pair by pair (A B A B):
//   pg    kqdrun over the private PostgreSQL server, against psql --csv
//         writing "select * from big" into a file;
//   odbc  kqdrun over the SQLite data source, against a plain C program
//         fetching the same five columns through the same driver
//         (peer/odbc_fetch_loop.c: blocks of 256 rows, every column bound,
//         StepAPI=1 in its connection string as in the viewer's);
//   pgodbc kqdrun over PostgreSQL against the same C program over the same
//         driver (the driver's own fetch, to tell its share from ours);
//   sqlite kqdrun over SQLite against sqlite3 -csv.
// Each pair prints its line; then the medians with min and max of CPU (user
// + system of the process and its children; a server's work counts for
// neither side), wall and peak resident size, and the ratios peer / ours
// (above 1: ours is faster).
//     bench_sql_road [pairs] [pg] [odbc] [pgodbc] [sqlite]
// The databases are those of bench_sql: made once in <build>/sql-fixtures,
// the PostgreSQL server private to that folder, on a Unix socket.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "bench/support/child_runs.h"
#include "bench/sql/sql_bench_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (fs::path(KZ_BENCH_BIN_DIR) / name).string(); }

fs::path workDir() {
    static const fs::path dir = kz::bench::makeScratchFolder("sql-road");
    return dir;
}

std::string kqdrunCommand(const fs::path& folder) {
    return "cd '" + folder.string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
           (folder / "config").string() + "' XDG_RUNTIME_DIR='" + (folder / "run").string() + "' exec '" +
           program("kqdrun") + "' /TTjobs.txt > log.txt 2>&1";
}

std::map<std::string, std::string> ready() {
    std::map<std::string, std::string> out;
    std::ifstream in(kz::bench::sql::fixtureFolder() + "/ready");
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

std::string psqlCommand(const fs::path& folder) {
    const auto r = ready();
    const std::string psql =
        ::access("/usr/lib/postgresql/15/bin/psql", X_OK) == 0 ? "/usr/lib/postgresql/15/bin/psql" : "psql";
    return "exec " + psql + " --csv -q -h '" + r.at("pgsocket") + "' -U '" + r.at("pguser") +
           "' -d orders -c 'select * from big' > '" + (folder / "peer.csv").string() + "'";
}

std::string odbcLoopCommand(const fs::path& folder, const std::string& connection) {
    return "exec '" + (fs::path(KZ_BENCH_PEER_DIR) / "bench_odbc_fetch_loop").string() + "' '" + connection +
           "' 'select id, name, amount, day, stamp from big' > '" + (folder / "peer.txt").string() + "'";
}

std::string sqlite3Command(const fs::path& folder) {
    return "exec sqlite3 -csv '" + kz::bench::sql::fixtureFolder() + "/orders.sqlite' 'select * from big' > '" +
           (folder / "peer.csv").string() + "'";
}

struct Case {
    std::string name;
    std::string dsn;
    std::function<std::string(const fs::path&)> peer;
};

bool runCase(const Case& c, int pairs) {
    const fs::path folder = kz::bench::sql::makeBigReport(workDir() / c.dsn, c.dsn, program("kzsample"));
    if (folder.empty()) {
        std::printf("%s: kzsample could not make the report\n", c.name.c_str());
        return false;
    }
    kz::bench::PairSamples samples;
    if (!kz::bench::runPairs(
            c.name, pairs, [&] { return kz::bench::runChild(kqdrunCommand(folder)); }, "kqdrun (see log.txt)",
            [&] { return kz::bench::runChild(c.peer(folder)); }, samples))
        return false;
    std::printf("%s, %d pairs:\n", c.name.c_str(), pairs);
    kz::bench::printPairSpreads(samples, 16);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const kz::bench::PairArguments arguments = kz::bench::readPairArguments(argc, argv, {"pg", "odbc"});
    const int pairs = arguments.pairs;
    const std::vector<std::string>& wanted = arguments.wanted;
    if (!kz::bench::sql::prepareBigTable()) {
        std::fprintf(stderr, "the fixture databases could not be made\n");
        return 1;
    }
    const std::vector<Case> cases = {
        {"pg", "KzOrdersPg", psqlCommand},
        {"odbc", "KzOrdersSqlite",
         [](const fs::path& f) { return odbcLoopCommand(f, "DSN=KzOrdersSqlite;StepAPI=1"); }},
        {"pgodbc", "KzOrdersPg", [](const fs::path& f) { return odbcLoopCommand(f, "DSN=KzOrdersPg"); }},
        {"sqlite", "KzOrdersSqlite", sqlite3Command},
    };
    bool ok = true;
    for (const std::string& w : wanted) {
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& x) { return x.name == w; });
        if (c == cases.end()) {
            std::fprintf(stderr, "unknown case %s (pg, odbc, pgodbc, sqlite)\n", w.c_str());
            return 2;
        }
        if (c->dsn == "KzOrdersPg" && !kz::bench::sql::hasPostgres()) {
            std::printf("pg: no PostgreSQL server programs; skipped\n");
            continue;
        }
        ok = runCase(*c, pairs) && ok;
    }
    return ok ? 0 : 1;
}
