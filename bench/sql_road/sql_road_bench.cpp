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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "bench/sql/sql_bench_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (fs::path(KZ_BENCH_BIN_DIR) / name).string(); }

fs::path workDir() {
    static const fs::path dir = kz::bench::makeScratchFolder("sql-road");
    return dir;
}

// The report over "big" on the data source, made by kzsample, with the job
// file that exports it to CSV (ours.csv). Empty when it could not be made.
fs::path makeReport(const std::string& dsn) {
    const fs::path folder = workDir() / dsn;
    fs::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    std::ofstream(folder / "big.spt") << "[Report]\nMasterTable=big\nDataSource=" << dsn
                                      << "\nReportName=Big\n\n[Record]\nNumField=id,F,0,,,8,0,0\nCharField=name,F,1\n"
                                         "NumField=amount,F,2.5,,,12,2,0\nDateField=day,F,4\n"
                                         "DateTimeField=stamp,F,5\n";
    const std::string make = "cd '" + folder.string() + "' && '" + program("kzsample") + "' big.spt '" +
                             (folder / "big.kqd").string() + "' > make.txt 2>&1";
    if (std::system(make.c_str()) != 0) return {};
    std::ofstream(folder / "jobs.txt") << "RI_REPORT=" << (folder / "big.kqd").string()
                                       << "\nRI_PRINTER=CSV\nRI_OUTFILE=" << (folder / "ours.csv").string()
                                       << "\nRI_DISPERR=N\n";
    return folder;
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

struct Sample {
    double cpu = 0, wall = 0, peakMb = 0;
};

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs cmd through the shell, which the command replaces (exec); nullopt
// when it failed.
std::optional<Sample> runChild(const std::string& cmd) {
    const double start = now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    Sample s;
    s.wall = now() - start;
    s.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return s;
}

void printSpread(const char* what, std::vector<double> v, const char* unit) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("  %-16s median %8.3f%s  min %8.3f  max %8.3f\n", what, v[v.size() / 2], unit, v.front(), v.back());
}

struct Case {
    std::string name;
    std::string dsn;
    std::function<std::string(const fs::path&)> peer;
};

bool runCase(const Case& c, int pairs) {
    const fs::path folder = makeReport(c.dsn);
    if (folder.empty()) {
        std::printf("%s: kzsample could not make the report\n", c.name.c_str());
        return false;
    }
    std::vector<double> ourCpu, ourWall, ourPeak, peerCpu, peerWall, peerPeak, cpuRatio, wallRatio;
    for (int i = 0; i < pairs; ++i) {
        const auto a = runChild(kqdrunCommand(folder));
        const auto b = a ? runChild(c.peer(folder)) : std::nullopt;
        if (!a || !b) {
            std::printf("%s: %s failed\n", c.name.c_str(), a ? "the peer" : "kqdrun (see log.txt)");
            return false;
        }
        ourCpu.push_back(a->cpu);
        ourWall.push_back(a->wall);
        ourPeak.push_back(a->peakMb);
        peerCpu.push_back(b->cpu);
        peerWall.push_back(b->wall);
        peerPeak.push_back(b->peakMb);
        cpuRatio.push_back(b->cpu / a->cpu);
        wallRatio.push_back(b->wall / a->wall);
        std::printf(
            "%s %d: ours cpu %.3f s wall %.3f s peak %.1f MB | peer cpu %.3f s wall %.3f s peak %.1f MB | "
            "peer/ours cpu %.2f wall %.2f\n",
            c.name.c_str(), i + 1, a->cpu, a->wall, a->peakMb, b->cpu, b->wall, b->peakMb, cpuRatio.back(),
            wallRatio.back());
        std::fflush(stdout);
    }
    std::printf("%s, %d pairs:\n", c.name.c_str(), pairs);
    printSpread("ours cpu", ourCpu, " s");
    printSpread("ours wall", ourWall, " s");
    printSpread("ours peak", ourPeak, " MB");
    printSpread("peer cpu", peerCpu, " s");
    printSpread("peer wall", peerWall, " s");
    printSpread("peer peak", peerPeak, " MB");
    printSpread("peer/ours cpu", cpuRatio, "  ");
    printSpread("peer/ours wall", wallRatio, "  ");
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 3;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0])))
            pairs = std::max(1, std::atoi(a.c_str()));
        else
            wanted.push_back(a);
    }
    if (wanted.empty()) wanted = {"pg", "odbc"};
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
