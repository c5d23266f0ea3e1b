// Opening a table of 255 fields into a fresh record model with the report
// dictionary on (10,000 field entries, 255 of them the table's, read
// through the dictionary's compound index) against opening the same table
// without it, in the same run: as the program opens a table again (the
// dictionary's files unchanged since they were read), and the first time
// in a program run (a new dictionary reader each time).
//
// The files are made under $TMPDIR/kz-bench-dictionary/ and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <string>

#include "bench/run/ratio_reporter.h"
#include "expr/definitions/report_dictionary.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase/dbf_builder.h"
#include "xbase/xbase_tables.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFields = 255;
constexpr int kEntries = 10000;

fs::path folder() { return fs::temp_directory_path() / "kz-bench-dictionary"; }

void writeFile(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string fieldName(int i) {
    char name[12];
    std::snprintf(name, sizeof name, "F%03d", i);
    return name;
}

void makeFiles() {
    fs::create_directories(folder());
    kz::test::DbfBuilder wide;
    for (int i = 1; i <= kFields; ++i) wide.fields.push_back({fieldName(i), 'C', 10});
    std::vector<std::string> values(kFields, "value");
    for (int r = 0; r < 100; ++r) wide.records.push_back(wide.record(values));
    writeFile(folder() / "WIDE.DBF", wide.bytes());

    kz::test::DbfBuilder dict;
    dict.version = 0x03;
    dict.fields = {{"TABLE_NAME", 'C', 12}, {"FIELD_NAME", 'C', 11}, {"OWNER", 'C', 8},
                   {"DATASRC", 'C', 2},     {"COMMENT", 'C', 40},    {"EXTENDED", 'L', 1},
                   {"FLD_TYPE", 'C', 1},    {"SIZE_DISP", 'C', 4},   {"ALIGN_DISP", 'C', 1}};
    kz::test::CdxTagSpec fields{"DICTFLD", "OWNER+TABLE_NAME+FIELD_NAME+DATASRC", 8 + 12 + 11 + 2, {}};
    kz::test::CdxTagSpec calcs{"DICTCALC", "'C'+OWNER+TABLE_NAME+DATASRC", 1 + 8 + 12 + 2, {}};
    auto pad = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    for (int i = 0; i < kEntries; ++i) {
        // The wide table's fields, the rest of other tables.
        const std::string table = i < kFields ? "WIDE.DBF" : "T" + std::to_string(i / 50) + ".DBF";
        const std::string field = i < kFields ? fieldName(i + 1) : fieldName(i % 50 + 1);
        dict.records.push_back(
            dict.record({table, field, "ADMIN", "", "Description of " + table + " " + field, "T", "C", "12", "L"}));
        fields.keys.emplace_back(pad("ADMIN", 8) + pad(table, 12) + pad(field, 11) + "  ",
                                 static_cast<std::uint32_t>(i + 1));
    }
    writeFile(folder() / "DICTFLD.DBF", dict.bytes());
    writeFile(folder() / "DICTFLD.CDX", kz::test::CdxBuilder().bytes({fields, calcs}));
}

kz::ReportDictionarySettings dictionarySettings() {
    kz::ReportDictionarySettings s;
    s.folder = folder().string() + "/";
    s.fieldTable = (folder() / "DICTFLD.DBF").string();
    s.fieldIndex = (folder() / "DICTFLD.CDX").string();
    return s;
}

void openWide(benchmark::State& state, kz::ReportDictionary* dictionary, bool firstTime = false) {
    const std::string path = (folder() / "WIDE.DBF").string();
    // The settings a program has from its start; only the reader is new.
    const kz::ReportDictionarySettings settings = dictionarySettings();
    for (auto _ : state) {
        std::optional<kz::ReportDictionary> fresh;
        if (firstTime) dictionary = &fresh.emplace(settings);
        kz::CKzComposite model;
        kz::XbaseTables& tables = kz::XbaseTables::attach(model);
        kz::expr::exprState(model);
        if (dictionary) model.dictionary = dictionary;
        std::string p = path;
        int slot = -1;
        if (tables.mfopen(p, slot, true, "WIDE") != kz::EngineError::Ok) {
            state.SkipWithError("the table did not open");
            return;
        }
        if (dictionary && model.fields.front()->description.empty()) {
            state.SkipWithError("the dictionary was not applied");
            return;
        }
        benchmark::DoNotOptimize(model.fields.size());
    }
}

void BM_OpenWithDictionary(benchmark::State& state) {
    kz::ReportDictionary dictionary(dictionarySettings());
    openWide(state, &dictionary);
}

void BM_OpenWithDictionaryFirstTime(benchmark::State& state) { openWide(state, nullptr, true); }

void BM_OpenWithoutDictionary(benchmark::State& state) { openWide(state, nullptr); }

BENCHMARK(BM_OpenWithDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithDictionaryFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithoutDictionary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    makeFiles();
    // What is read from files modified within the last two seconds is not
    // kept (their times are too coarse to tell a second change): the files
    // settle first, as a dictionary in use has.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    benchmark::Initialize(&argc, argv);
    kz::bench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_OpenWithDictionary", "BM_OpenWithoutDictionary"},
        {"BM_OpenWithDictionaryFirstTime", "BM_OpenWithoutDictionary"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
