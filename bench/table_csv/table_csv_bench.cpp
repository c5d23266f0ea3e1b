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
// Ours and the peer run alternated (A B A B ...), whole process against
// whole process; each pair prints its line, then the medians with min and
// max of CPU (user + system), wall and peak memory, and the ratios.
//     bench_table_csv [pairs] [csv] [sorted] [pdf] [start]
// (3 pairs of csv, sorted and start when nothing is named).
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "bench/support/child_runs.h"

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

std::string kzdrunCommand(const std::filesystem::path& folder, const char* jobs) {
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (folder / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (folder / "run").string() + "' ";
    return "cd '" + folder.string() + "' && " + env + "exec '" + program("kzdrun") + "' /T" + jobs +
           " > /dev/null 2>&1";
}

std::string sqliteCommand(bool sorted) {
    return "exec sqlite3 -csv -header '" + database() +
           "' 'select NAME, CITY, QTY, printf(\"%.2f\", AMOUNT), ORDERED from t" + (sorted ? " order by NAME" : "") +
           "' > '" + (workDir() / (sorted ? "sqlite_sorted.csv" : "sqlite.csv")).string() + "'";
}

std::string peerPdfCommand() {
    return "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + (workDir() / "run").string() + "' exec '" +
           (std::filesystem::path(KZ_BENCH_PEER_DIR) / "bench_grouped_pdf_peer").string() + "' '" +
           (workDir() / "ORDERS.DBF").string() + "' '" + (workDir() / "peer.pdf").string() + "'";
}

struct Case {
    std::string name;
    std::function<std::filesystem::path()> folder;  // empty: could not be made
    std::string ours;                               // kzdrun's job file
    std::function<std::string()> peer;              // none: ours alone
};

bool runCase(const Case& c, int pairs) {
    const std::filesystem::path folder = c.folder();
    if (folder.empty()) {
        std::printf("%s: the report could not be made\n", c.name.c_str());
        return false;
    }
    kz::bench::PairSamples samples;
    kz::bench::ChildRun peer;
    if (c.peer) peer = [&] { return kz::bench::runChild(c.peer()); };
    if (!kz::bench::runPairs(
            c.name, pairs, [&] { return kz::bench::runChild(kzdrunCommand(folder, c.ours.c_str())); }, "kzdrun", peer,
            samples))
        return false;
    std::printf("%s, %d %s:\n", c.name.c_str(), pairs, c.peer ? "pairs" : "runs");
    kz::bench::printPairSpreads(samples, 22);
    if (c.peer) {
        std::vector<double> memory;
        for (std::size_t i = 0; i < samples.ours.size(); ++i)
            memory.push_back(samples.ours[i].peakMb / samples.peer[i].peakMb);
        kz::bench::printSpread("ours/peer peak", memory, "  ", 22);
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const kz::bench::PairArguments arguments = kz::bench::readPairArguments(argc, argv, {"csv", "sorted", "start"});
    const int pairs = arguments.pairs;
    const std::vector<std::string>& wanted = arguments.wanted;
    const std::vector<Case> cases = {
        {"csv", fullFolder, "jobs.txt", [] { return sqliteCommand(false); }},
        {"sorted", sortedFolder, "sorted.txt", [] { return sqliteCommand(true); }},
        {"pdf", groupedFolder, "grouped.txt", peerPdfCommand},
        {"start", startFolder, "jobs.txt", nullptr},
    };
    bool ok = true;
    for (const std::string& w : wanted) {
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& x) { return x.name == w; });
        if (c == cases.end()) {
            std::fprintf(stderr, "unknown case %s (csv, sorted, pdf, start)\n", w.c_str());
            return 2;
        }
        ok = runCase(*c, pairs) && ok;
    }
    return ok ? 0 : 1;
}
