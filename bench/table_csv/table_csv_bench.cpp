// A report exporting 5 of the 20 fields of a 1,000,000-record dBASE table
// to CSV, run by kzdrun end to end (report read, table opened, records
// decoded, values formatted and written), against the sqlite3 program
// writing the same five columns of the same rows from a 20-column table as
// CSV. Both are programs of their own: the figure is wall time, and the
// children's CPU time is shown beside it as a counter. kzdrun is also timed
// over ten records, so that its start (loading the toolkit and the export
// library) can be told from the work per record. The same report sorted by
// NAME (30 characters, in no relation to the records' order) runs against
// sqlite3 with ORDER BY NAME. And the five fields grouped by CITY, printed
// to PDF through kzpd, against a program drawing the same lines on as many
// pages with QPdfWriter (peer/grouped_pdf_peer.cpp); the peak memory of
// each program (its resident pages, mapped files counted) is printed too.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/run/scratch_folder.h"

namespace {

constexpr int kRows = 1000000;

std::filesystem::path workDir() {
    static const std::filesystem::path dir = kz::bench::makeScratchFolder("table-csv");
    return dir;
}

struct Column {
    const char* name;
    char type;
    int width, decimals;
};

// Twenty fields; the report exports NAME, CITY, QTY, AMOUNT and ORDERED.
constexpr Column kColumns[] = {
    {"ID", 'N', 8, 0},      {"NAME", 'C', 30, 0},  {"STREET", 'C', 30, 0}, {"CITY", 'C', 14, 0},
    {"ZIP", 'C', 8, 0},     {"PHONE", 'C', 14, 0}, {"QTY", 'N', 6, 0},     {"PRICE", 'N', 9, 2},
    {"AMOUNT", 'N', 12, 2}, {"TAX", 'N', 8, 2},    {"ORDERED", 'D', 8, 0}, {"SHIPPED", 'D', 8, 0},
    {"PAID", 'L', 1, 0},    {"REGION", 'C', 4, 0}, {"AGENT", 'C', 12, 0},  {"NOTE", 'C', 20, 0},
    {"WEIGHT", 'N', 7, 1},  {"BOXES", 'N', 4, 0},  {"CODE", 'C', 6, 0},    {"RANK", 'N', 3, 0},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

const char* const kNames[] = {"Ada Lovelace",   "Alan Turing",  "Grace Hopper",  "Edsger Dijkstra",
                              "Barbara Liskov", "Donald Knuth", "Frances Allen", "John Backus"};
const char* const kCities[] = {"Ashby", "Kettering", "Marlow", "Portsmouth", "Oslo", "Rome", "Lima", "Bergen"};

// The value of column c of row i as the table stores it (blank-padded) and
// as the CSV shows it.
std::string stored(int c, int i) {
    const Column& col = kColumns[c];
    char text[64];
    switch (col.type) {
    case 'C': {
        // A name and a number drawn from the row's own: sorted by name, the
        // rows come in no order of theirs.
        char drawn[16];
        std::snprintf(drawn, sizeof drawn, " %08x", static_cast<unsigned>(i) * 2654435761u);
        std::string v = c == 1   ? std::string(kNames[i % 8]) + drawn
                        : c == 3 ? kCities[(i / 8) % 8]
                                 : std::string(col.name) + "-" + std::to_string(i % 997);
        v.resize(static_cast<std::size_t>(col.width), ' ');
        return v;
    }
    case 'N': {
        // Within the field's width: a wider number would push the rest of
        // the record out of its place.
        const int below = col.width >= 4 ? 9999 : 999;
        const double v = col.decimals ? (i % 100000) * 0.37 + c * 0.01 : static_cast<double>((i * (c + 3)) % below);
        std::snprintf(text, sizeof text, "%*.*f", col.width, col.decimals, v);
        return text;
    }
    case 'D': {
        const int day = i % 28 + 1, month = (i / 28) % 12 + 1, year = 1990 + (i / 336) % 30 + c - 10;
        std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
        return text;
    }
    default: return i % 3 ? "T" : "F";
    }
}

// Writes the first `rows` records of the table into `folder`.
void writeTable(const std::filesystem::path& folder, int rows) {
    const std::string p = (folder / "ORDERS.DBF").string();
    int recordLength = 1;
    for (const Column& c : kColumns) recordLength += c.width;
    const int headerLength = 32 + 32 * kColumnCount + 1;
    std::string header(static_cast<std::size_t>(headerLength), '\0');
    header[0] = 3;
    header[1] = 124;
    header[2] = 12;
    header[3] = 15;
    std::memcpy(&header[4], &rows, 4);
    std::memcpy(&header[8], &headerLength, 2);
    std::memcpy(&header[10], &recordLength, 2);
    int offset = 1;
    for (int c = 0; c < kColumnCount; ++c) {
        char* d = &header[static_cast<std::size_t>(32 + 32 * c)];
        std::strncpy(d, kColumns[c].name, 10);
        d[11] = kColumns[c].type;
        std::memcpy(d + 12, &offset, 4);
        d[16] = static_cast<char>(kColumns[c].width);
        d[17] = static_cast<char>(kColumns[c].decimals);
        offset += kColumns[c].width;
    }
    header.back() = '\r';
    std::ofstream out(p, std::ios::binary);
    out << header;
    std::string record;
    for (int i = 0; i < rows; ++i) {
        record.assign(1, ' ');
        for (int c = 0; c < kColumnCount; ++c) record += stored(c, i);
        out << record;
    }
    out << '\x1A';
}

// The same rows in SQLite; the exported columns hold their CSV texts
// (trimmed names, amounts with two decimals, dates as the report shows
// them), so that the peer only selects and writes.
std::string database() {
    static const std::string path = [] {
        const std::string p = (workDir() / "orders.db").string();
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        std::string create = "create table t(", insert = "insert into t values(";
        for (int c = 0; c < kColumnCount; ++c) {
            const char* type = kColumns[c].type != 'N' ? " text" : kColumns[c].decimals ? " real" : " integer";
            create += std::string(c ? "," : "") + kColumns[c].name + type;
            insert += c ? ",?" : "?";
        }
        sqlite3_exec(db, (create + "); begin").c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            for (int c = 0; c < kColumnCount; ++c) {
                std::string v = stored(c, i);
                if (kColumns[c].type == 'C') {
                    v.erase(v.find_last_not_of(' ') + 1);
                    sqlite3_bind_text(st, c + 1, v.c_str(), -1, SQLITE_TRANSIENT);
                } else if (kColumns[c].type == 'N' && kColumns[c].decimals == 0) {
                    sqlite3_bind_int(st, c + 1, std::atoi(v.c_str()));
                } else if (kColumns[c].type == 'N') {
                    sqlite3_bind_double(st, c + 1, std::atof(v.c_str()));
                } else if (kColumns[c].type == 'D') {
                    // The report's short date: month and day without a leading zero.
                    const std::string shown = std::to_string(std::stoi(v.substr(4, 2))) + "/" +
                                              std::to_string(std::stoi(v.substr(6, 2))) + "/" + v.substr(2, 2);
                    sqlite3_bind_text(st, c + 1, shown.c_str(), -1, SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_text(st, c + 1, v.c_str(), -1, SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

std::string program(const char* name) { return (std::filesystem::path(KZ_BENCH_BIN_DIR) / name).string(); }

// The report made by kzsample from a script over the table in `folder`,
// with the job file that exports it to CSV.
// With sorted, the report sorted by NAME (sorted.kzd, sorted.txt); with
// grouped, grouped by CITY and printed to PDF (grouped.kzd, grouped.txt).
enum class Kind { Plain, Sorted, Grouped };
bool makeReport(const std::filesystem::path& folder, Kind kind = Kind::Plain) {
    const std::string base = kind == Kind::Sorted ? "sorted" : kind == Kind::Grouped ? "grouped" : "orders";
    const std::filesystem::path script = folder / (base + ".spt");
    std::ofstream(script) << "[Report]\nMasterTable=ORDERS.DBF\nReportName=Orders\n\n"
                          << (kind == Kind::Grouped ? "[GroupHeader1]\nCharField=CITY,F,0\n\n" : "")
                          << "[Record]\nCharField=NAME,F,0\nCharField=CITY,F,3.1\nNumField=QTY,F,4.6\n"
                             "NumField=AMOUNT,F,5.6,,,12,2,0\nDateField=ORDERED,F,7.1\n"
                          << (kind == Kind::Sorted    ? "\n[Sort]\nSortField1=NAME\n"
                              : kind == Kind::Grouped ? "\n[Sort]\nSortField1=CITY\nGroupField1=CITY\n"
                                                      : "");
    const std::string p = (folder / (base + ".kzd")).string();
    const std::string cmd =
        "cd '" + folder.string() + "' && '" + program("kzsample") + "' " + base + ".spt '" + p + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ofstream(folder / (kind == Kind::Plain ? "jobs.txt" : base + ".txt"))
        << "RI_REPORT=" << p << (kind == Kind::Grouped ? "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export" : "\nRI_PRINTER=CSV")
        << "\nRI_OUTFILE="
        << (folder / (kind == Kind::Sorted    ? "ours_sorted.csv"
                      : kind == Kind::Grouped ? "ours.pdf"
                                              : "ours.csv"))
               .string()
        << "\nRI_DISPERR=N\n";
    std::filesystem::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    return true;
}

// The whole table, and a folder of its own holding its first ten records:
// kzdrun over those measures the program's start, which sqlite3 hardly has.
std::filesystem::path fullFolder() {
    static const bool made = [] {
        writeTable(workDir(), kRows);
        return makeReport(workDir());
    }();
    return made ? workDir() : std::filesystem::path();
}
std::filesystem::path sortedFolder() {
    static const bool made = !fullFolder().empty() && makeReport(workDir(), Kind::Sorted);
    return made ? workDir() : std::filesystem::path();
}
std::filesystem::path groupedFolder() {
    static const bool made = !fullFolder().empty() && makeReport(workDir(), Kind::Grouped);
    return made ? workDir() : std::filesystem::path();
}
std::filesystem::path startFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir = workDir() / "start";
        std::filesystem::create_directories(dir);
        writeTable(dir, 10);
        return makeReport(dir) ? dir : std::filesystem::path();
    }();
    return folder;
}

double childCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The children's CPU seconds and peak memory (MB) of each repetition, per side.
std::map<std::string, std::vector<double>> childCpu;
std::map<std::string, std::vector<double>> childPeakMb;

// Runs cmd through the shell, which the command replaces (exec): the
// child's own peak resident memory, 0 when it failed.
double runChild(const std::string& cmd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void runCommand(benchmark::State& state, const char* side, const std::string& cmd) {
    const double before = childCpuSeconds();
    double peak = 0;
    for (auto _ : state) {
        peak = runChild(cmd);
        if (peak <= 0) state.SkipWithError(("failed: " + cmd).c_str());
    }
    const double cpu = (childCpuSeconds() - before) / static_cast<double>(state.iterations());
    state.counters["child_cpu_s"] = cpu;
    state.counters["peak_mb"] = peak;
    childCpu[side].push_back(cpu);
    childPeakMb[side].push_back(peak);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runKzdrun(benchmark::State& state, const char* side, const std::filesystem::path& folder,
               const char* jobs = "jobs.txt") {
    if (folder.empty()) {
        state.SkipWithError("kzsample could not make the report");
        return;
    }
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (folder / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (folder / "run").string() + "' ";
    runCommand(
        state, side,
        "cd '" + folder.string() + "' && " + env + "exec '" + program("kzdrun") + "' /T" + jobs + " > /dev/null 2>&1");
}

void BM_KzdrunCsv(benchmark::State& state) { runKzdrun(state, "BM_KzdrunCsv", fullFolder()); }
void BM_KzdrunStart(benchmark::State& state) { runKzdrun(state, "BM_KzdrunStart", startFolder()); }
void BM_KzdrunSortedCsv(benchmark::State& state) {
    runKzdrun(state, "BM_KzdrunSortedCsv", sortedFolder(), "sorted.txt");
}

void BM_KzdrunGroupedPdf(benchmark::State& state) {
    runKzdrun(state, "BM_KzdrunGroupedPdf", groupedFolder(), "grouped.txt");
}
void BM_QPdfWriterGroupedPdf(benchmark::State& state) {
    runCommand(state, "BM_QPdfWriterGroupedPdf",
               "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + (workDir() / "run").string() + "' exec '" +
                   (std::filesystem::path(KZ_BENCH_PEER_DIR) / "bench_grouped_pdf_peer").string() + "' '" +
                   (workDir() / "ORDERS.DBF").string() + "' '" + (workDir() / "peer.pdf").string() + "'");
}

void BM_SqliteCsv(benchmark::State& state) {
    runCommand(state, "BM_SqliteCsv",
               "exec sqlite3 -csv -header '" + database() +
                   "' 'select NAME, CITY, QTY, printf(\"%.2f\", AMOUNT), ORDERED from t' > '" +
                   (workDir() / "sqlite.csv").string() + "'");
}
void BM_SqliteSortedCsv(benchmark::State& state) {
    runCommand(state, "BM_SqliteSortedCsv",
               "exec sqlite3 -csv -header '" + database() +
                   "' 'select NAME, CITY, QTY, printf(\"%.2f\", AMOUNT), ORDERED from t order by NAME' > '" +
                   (workDir() / "sqlite_sorted.csv").string() + "'");
}

void medianOfThree(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
}
std::string runName(const char* benchmark) { return std::string(benchmark) + "/iterations:1/repeats:3/real_time"; }

BENCHMARK(BM_KzdrunCsv)->Apply(medianOfThree);
BENCHMARK(BM_KzdrunStart)->Apply(medianOfThree);
BENCHMARK(BM_SqliteCsv)->Apply(medianOfThree);
BENCHMARK(BM_KzdrunSortedCsv)->Apply(medianOfThree);
BENCHMARK(BM_SqliteSortedCsv)->Apply(medianOfThree);
BENCHMARK(BM_KzdrunGroupedPdf)->Apply(medianOfThree);
BENCHMARK(BM_QPdfWriterGroupedPdf)->Apply(medianOfThree);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter's cpu column is this program's own time, not the
    // children's: the wall ratio is the figure, the children's CPU beside it.
    kz::bench::RatioReporter reporter({{runName("BM_KzdrunCsv"), runName("BM_SqliteCsv")},
                                       {runName("BM_KzdrunSortedCsv"), runName("BM_SqliteSortedCsv")},
                                       {runName("BM_KzdrunGroupedPdf"), runName("BM_QPdfWriterGroupedPdf")}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    const double ours = median(childCpu["BM_KzdrunCsv"]), peer = median(childCpu["BM_SqliteCsv"]);
    if (ours > 0 && peer > 0)
        std::printf("children's cpu BM_KzdrunCsv / BM_SqliteCsv: %.2f (%.2f s / %.2f s)\n", ours / peer, ours, peer);
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"BM_KzdrunSortedCsv", "BM_SqliteSortedCsv"},
                               {"BM_KzdrunGroupedPdf", "BM_QPdfWriterGroupedPdf"}}) {
        const double x = median(childCpu[a]), y = median(childCpu[b]);
        if (x > 0 && y > 0) std::printf("children's cpu %s / %s: %.2f (%.2f s / %.2f s)\n", a, b, x / y, x, y);
    }
    for (const auto& [side, peaks] : childPeakMb) std::printf("peak memory %s: %.1f MB\n", side.c_str(), median(peaks));
    // The same less kzdrun's start (ten records), to show the records' own share.
    const double start = median(childCpu["BM_KzdrunStart"]);
    if (ours > start && start > 0 && peer > 0)
        std::printf("children's cpu less kzdrun's start (%.2f s): %.2f\n", start, (ours - start) / peer);
    benchmark::Shutdown();
    return 0;
}
