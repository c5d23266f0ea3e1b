// The CSV export of 1,000,000 records (a text, a whole number and an
// amount each) through the record pass and the kzcsvx driver, against the
// sqlite3 program writing the same rows as CSV, in the same run. Both write
// a file; the times are wall times (the peer is another process). And the
// dBASE export of 200,000 of them through kzdbfx against libxbase64
// appending the same records itself. And worksheets of 1,000,002 cells
// (333,334 records) through kzwksx: ".xlsx" against libxlsxwriter writing
// the same cells directly (constant memory, one sheet as ours), BIFF8
// against the CSV export of the same records. The records are made from
// their number as they are read, as the direct writers make them.
//
// After the timings, the peak memory (resident set) of the worksheet
// exports, their peers and the CSV export at 100,000 and 1,000,000
// records, each measured in a process of its own: flat memory gives a
// ratio near 1.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xbase64/xbase64.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/run/scratch_folder.h"
#include "export/export_output.h"
#include "export/record_driver_host.h"
#include "export/record_export_pass.h"
#include "model/field_entry.h"
#include "platform/dynlib/dynlib.h"

namespace {

constexpr int kRows = 1000000;
const char* const kCities[] = {"Ashby", "Kettering", "Marlow", "Portsmouth", "Oslo", "Rome", "Lima", "Bergen"};

std::filesystem::path workDir() {
    static const std::filesystem::path dir = kz::bench::makeScratchFolder("export");
    return dir;
}

double amountOf(int i) { return (i % 100000) * 0.37 + 0.05; }

// The same rows in an SQLite database, made once.
std::string database() {
    static const std::string path = [] {
        const std::string p = (workDir() / "rows.db").string();
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        sqlite3_exec(db, "create table t(city text, qty integer, amount real); begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into t values(?,?,?)", -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_text(st, 1, kCities[i % 8], -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 2, i % 50);
            sqlite3_bind_double(st, 3, amountOf(i));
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

void BM_SqliteCsv(benchmark::State& state) {
    const std::string db = database();
    const std::string cmd = "sqlite3 -csv -header '" + db +
                            "' 'select city, qty, printf(\"%.2f\", amount) from t' > '" +
                            (workDir() / "sqlite.csv").string() + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("sqlite3 failed");
}

// The records: a city, a quantity and an amount made from the record's
// number, through the run's field table as the record model fills it.
class CountedRows : public kz::run::RecordSource {
public:
    explicit CountedRows(std::size_t rows) : rows_(rows) {}
    void attach(kz::run::RunFields& fields) override { fields_ = &fields; }
    int GetNextRecord(kz::run::RecordCallback& callback) override {
        if (!fields_) return kz::run::kEngineEndOfData;
        fields_->saveCurrentValues();
        if (next_ >= rows_) return kz::run::kEngineEndOfData;
        const int n = static_cast<int>(next_++);
        fields_->setText(0, kCities[n % 8]);
        fields_->setNumber(1, n % 50);
        fields_->setNumber(2, amountOf(n));
        if (int code = callback.OnRecordRead(1, -1)) return code;
        return callback.OnRecordRead(2, -1);
    }
    void RewindToScopeStart() override { next_ = 0; }

private:
    std::size_t rows_;
    kz::run::RunFields* fields_ = nullptr;
    std::size_t next_ = 0;
};

// The report: one record line with the three fields.
struct Report {
    kz::run::RunLayout layout;
    kz::run::RunFields fields;
    kz::ExportFieldFactsTable facts;
    Report() {
        kz::run::RunField city;
        city.name = "CITY";
        city.format.width = 10;
        city.format.picture = 0x10;
        kz::run::RunField qty;
        qty.name = "QTY";
        qty.format.typeFlags = kz::kFfNumeric;
        qty.format.width = 5;
        qty.format.picture = 0x3005;
        kz::run::RunField amount = qty;
        amount.name = "AMOUNT";
        amount.format.width = 10;
        amount.format.decimals = 2;
        for (const kz::run::RunField& f : {city, qty, amount}) {
            const int i = fields.add(f);
            facts.push_back(
                kz::ExportFieldFacts{f.name, f.format.typeFlags, static_cast<int>(f.format.width), f.format.decimals});
            kz::run::RunObject o;
            o.kind = kz::run::ObjectKind::Field;
            o.field = i;
            o.left = i * 100;
            o.right = i * 100 + 90;
            layout.objects.push_back(o);
        }
        layout.lines[0].band = kz::run::kRecord;
        layout.finish();
    }
};

class Sink : public kz::RecordExportSink, public kz::RecordExportFields {
public:
    Sink(kz::drivers::DriverModule module, int objects, kz::RecordDriverSettings s)
        : host(module, *this, objects), settings_(std::move(s)) {}
    bool OpenOutput() override { return host.open(settings_) == 0; }
    void beginLine() override { host.beginLine(); }
    std::int32_t write(int i, const KzFieldValue& v) override { return host.write(i, v); }
    bool accept(int i) override { return pass->acceptsObject(i); }
    void describe(int i, KzColumnInfo& info) override { info = pass->describeObject(i); }
    kz::RecordDriverHost host;
    kz::RecordExportPass* pass = nullptr;

private:
    kz::RecordDriverSettings settings_;
};

// One export of `rows` records through a driver module; the error, or empty.
std::string exportOnce(const kz::drivers::DriverModule& module, int type, const char* file, std::size_t rows,
                       bool xlsx) {
    static Report report;
    CountedRows source(rows);
    auto out = kz::ExportOutputFile::create(workDir() / file);
    kz::RecordDriverSettings s;
    s.exportType = type;
    s.outputName = out->tempPath().string();
    s.workFolder = workDir().string();
    s.separator = ",";
    s.xlsx = xlsx;
    Sink sink(module, static_cast<int>(report.layout.objects.size()), s);
    kz::RecordPassSettings ps;
    ps.exportType = type;
    kz::RecordExportPass pass(report.layout, report.fields, report.facts, source, sink, ps, kz::run::noRunHost());
    sink.pass = &pass;
    if (!pass.RunRecordExport() || !sink.host.close() || !out->commit()) return "export failed";
    return {};
}

std::optional<kz::dynlib::Library> openDriver(const char* driver, std::string& error) {
    return kz::dynlib::Library::openByPath(std::filesystem::path(KZ_BENCH_MODULE_DIR) / driver, &error);
}

void exportRows(benchmark::State& state, const char* driver, int type, const char* file, std::size_t rows,
                bool xlsx = false) {
    std::string error;
    auto lib = openDriver(driver, error);
    if (!lib) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto module =
        kz::drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzRecordDriver);
    for (auto _ : state) {
        error = exportOnce(*module, type, file, rows, xlsx);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}

void BM_CsvExportPass(benchmark::State& state) { exportRows(state, "kzcsvx.so", 6, "ours.csv", kRows); }

constexpr std::size_t kDbfRows = 200000;

void BM_DbfExportPass(benchmark::State& state) { exportRows(state, "kzdbfx.so", 1, "ours.dbf", kDbfRows); }

// libxbase64 on its own: the same table, each record's fields put as text.
void BM_Xbase64Append(benchmark::State& state) {
    for (auto _ : state) {
        xbXBase base;
        xbDbf table(&base);
        xbSchema schema[] = {{"CITY", XB_CHAR_FLD, 10, 0},
                             {"QTY", XB_NUMERIC_FLD, 5, 0},
                             {"AMOUNT", XB_NUMERIC_FLD, 10, 2},
                             {"", 0, 0, 0}};
        table.SetVersion(3);
        const std::string path = (workDir() / "peer.dbf").string();
        if (table.CreateDatabase(path.c_str(), schema, XB_OVERLAY) != XB_NO_ERROR) {
            state.SkipWithError("CreateDatabase failed");
            return;
        }
        char buf[32];
        for (std::size_t i = 0; i < kDbfRows; ++i) {
            const int n = static_cast<int>(i);
            table.PutField(static_cast<xbShort>(0), kCities[i % 8]);
            std::snprintf(buf, sizeof buf, "%d", n % 50);
            table.PutField(static_cast<xbShort>(1), buf);
            std::snprintf(buf, sizeof buf, "%.2f", amountOf(n));
            table.PutField(static_cast<xbShort>(2), buf);
            table.AppendRecord();
            table.BlankRecord();
        }
        table.CloseDatabase();
    }
}

constexpr std::size_t kSheetRows = 333334;  // three cells each

void BM_XlsxExportPass(benchmark::State& state) { exportRows(state, "kzwksx.so", 2, "ours.xlsx", kSheetRows, true); }
void BM_Biff8ExportPass(benchmark::State& state) { exportRows(state, "kzwksx.so", 2, "ours.xls", kSheetRows); }
void BM_CsvSheetRows(benchmark::State& state) { exportRows(state, "kzcsvx.so", 6, "sheet.csv", kSheetRows); }

// libxlsxwriter on its own: the same cells, names in the first row of each
// sheet, the amount with two decimals. False when the workbook failed.
bool writeXlsxDirect(std::size_t rows) {
    const std::string path = (workDir() / "peer.xlsx").string();
    const std::string tmp = workDir().string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.c_str());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_format* qty = workbook_add_format(book);
    format_set_num_format(qty, "0");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "0.00");
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    int sheets = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!sheet || row >= 1048576) {
            sheet = workbook_add_worksheet(book, ("Sheet" + std::to_string(++sheets)).c_str());
            worksheet_write_string(sheet, 0, 0, "CITY", nullptr);
            worksheet_write_string(sheet, 0, 1, "QTY", nullptr);
            worksheet_write_string(sheet, 0, 2, "AMOUNT", nullptr);
            row = 1;
        }
        const int n = static_cast<int>(i);
        worksheet_write_string(sheet, row, 0, kCities[i % 8], nullptr);
        worksheet_write_number(sheet, row, 1, n % 50, qty);
        worksheet_write_number(sheet, row, 2, amountOf(n), amount);
        ++row;
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

void BM_LibxlsxwriterDirect(benchmark::State& state) {
    for (auto _ : state)
        if (!writeXlsxDirect(kSheetRows)) state.SkipWithError("workbook_close failed");
}

// Medians of three runs each: the machine is shared.
void medianOfThree(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
}
std::string runName(const char* benchmark) { return std::string(benchmark) + "/iterations:1/repeats:3/real_time"; }

BENCHMARK(BM_CsvExportPass)->Apply(medianOfThree);
BENCHMARK(BM_SqliteCsv)->Apply(medianOfThree);
BENCHMARK(BM_DbfExportPass)->Apply(medianOfThree);
BENCHMARK(BM_Xbase64Append)->Apply(medianOfThree);
BENCHMARK(BM_XlsxExportPass)->Apply(medianOfThree);
BENCHMARK(BM_LibxlsxwriterDirect)->Apply(medianOfThree);
BENCHMARK(BM_Biff8ExportPass)->Apply(medianOfThree);
BENCHMARK(BM_CsvSheetRows)->Apply(medianOfThree);

// ---- peak memory ------------------------------------------------------------

constexpr const char* kPeakRssSwitch = "--peak-rss";

struct ExportKind {
    const char* name;
    const char* driver;
    int type;
    const char* file;
    bool xlsx;
};
constexpr ExportKind kKinds[] = {{"xlsx", "kzwksx.so", 2, "peak.xlsx", true},
                                 {"biff8", "kzwksx.so", 2, "peak.xls", false},
                                 {"csv", "kzcsvx.so", 6, "peak.csv", false},
                                 {"dbf", "kzdbfx.so", 1, "peak.dbf", false}};

// In the measuring process: one export of `rows` records ("direct": the
// libxlsxwriter peer); 0 when it worked. The file stays in the scratch
// folder when KZ_BENCH_KEEP is set.
int peakRssChild(const std::string& what, std::size_t rows) {
    if (what == "direct") return writeXlsxDirect(rows) ? 0 : 1;
    for (const ExportKind& k : kKinds) {
        if (what != k.name) continue;
        std::string error;
        auto lib = openDriver(k.driver, error);
        if (!lib) return 1;
        auto module =
            kz::drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzRecordDriver);
        return exportOnce(*module, k.type, k.file, rows, k.xlsx).empty() ? 0 : 1;
    }
    return 2;
}

// The peak resident set of this process so far, in kB (VmHWM: the wait
// status of a child would count the parent's pages it was forked with).
long peakRssKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// The peak resident set of a process of this program running one export,
// in MB; negative when it failed.
double peakRssOf(const std::string& what, std::size_t rows) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' " + kPeakRssSwitch + " " + what + " " + std::to_string(rows) + " '" +
                                workDir().string() + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    if (!child) return -1;
    long kb = -1;
    if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
    return ::pclose(child) == 0 && kb > 0 ? static_cast<double>(kb) / 1024.0 : -1;
}

void printPeakRss() {
    constexpr std::size_t kSmall = 100000, kLarge = 1000000;
    for (const char* what : {"xlsx", "direct", "biff8", "csv"}) {
        const double small = peakRssOf(what, kSmall), large = peakRssOf(what, kLarge);
        if (small <= 0 || large <= 0) {
            std::printf("peak RSS %s: the measuring process failed\n", what);
            continue;
        }
        std::printf("peak RSS %s: %zu records %.1f MB, %zu records %.1f MB: ratio %.2f\n", what, kSmall, small,
                    kLarge, large, large / small);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A measuring process: what, records, and the scratch folder to work in.
    if (argc == 5 && std::strcmp(argv[1], kPeakRssSwitch) == 0) {
        setenv("TMPDIR", argv[4], 1);
        const int result = peakRssChild(argv[2], std::stoul(argv[3]));
        std::printf("%ld\n", peakRssKb());
        return result;
    }
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::string>> pairs;
    static const char* const kPairs[][2] = {{"BM_CsvExportPass", "BM_SqliteCsv"},
                                            {"BM_DbfExportPass", "BM_Xbase64Append"},
                                            {"BM_XlsxExportPass", "BM_LibxlsxwriterDirect"},
                                            {"BM_Biff8ExportPass", "BM_CsvSheetRows"}};
    for (const auto& pair : kPairs) pairs.emplace_back(runName(pair[0]), runName(pair[1]));
    kz::bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    printPeakRss();
    benchmark::Shutdown();
    std::filesystem::remove_all(workDir());
    return 0;
}
