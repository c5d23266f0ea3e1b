// The record sort, table to sorted-records file: 10,000,000 records (1,000,000
// with KZ_BENCH_1M=1) by a 30-character random key through the engine with a
// 64 MiB pool and with the default pool (16 MiB, which the settings' default
// gives), against LC_ALL=C sort -S 64M --parallel=1 over the same keys as a
// text file. The sort's result is checked against the keys once after the
// timed runs. And the whole road of a sorted run (BM_SortedRoad): the sort
// with the default pool, then every record read back in key order through
// the engine as a report's later passes read it, its key checked against the
// one before.
// GNU sort runs as a child process, so its CPU time is read from the
// children's resource usage; the engine's from the process's own. Both
// ratios (CPU and wall) are printed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "document/selected_records_sort.h"
#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeyLength = 30;

// CPU and wall seconds of each benchmark's last run, by name.
struct Figure {
    double cpu = 0, wall = 0;
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> all;
    return all;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Measures the timed loop's CPU (of this process, or of its children) and wall.
class Clock {
public:
    explicit Clock(int who) : who_(who), cpu_(cpuSeconds(who)), wall_(wallSeconds()) {}
    void stop(benchmark::State& state, const std::string& name) {
        const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        Figure f{(cpuSeconds(who_) - cpu_) / n, (wallSeconds() - wall_) / n};
        figures()[name] = f;
        state.counters["cpu_ms"] = f.cpu * 1000;
    }

private:
    int who_;
    double cpu_, wall_;
};

std::uint32_t recordCount() { return std::getenv("KZ_BENCH_1M") ? 1000000u : 10000000u; }

const fs::path& folder() {
    static const fs::path dir = kz::bench::makeScratchFolder("sort");
    return dir;
}

// KEYS.DBF (KEY C30) and keys.txt with the same keys, one a line.
void writeInputs(std::uint32_t records) {
    const fs::path table = folder() / "KEYS.DBF";
    if (fs::exists(table)) return;
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 125;
    h[2] = 1;
    h[3] = 1;
    std::memcpy(&h[4], &records, 4);
    const int headerLength = 32 + 32 + 1, recLen = 1 + kKeyLength;
    h[8] = static_cast<char>(headerLength);
    h[10] = static_cast<char>(recLen);
    std::string d(32, '\0');
    std::memcpy(&d[0], "KEY", 3);
    d[11] = 'C';
    d[16] = static_cast<char>(kKeyLength);
    h += d;
    h += '\x0D';
    std::FILE* dbf = std::fopen(table.c_str(), "wb");
    std::FILE* txt = std::fopen((folder() / "keys.txt").c_str(), "wb");
    if (!dbf || !txt) std::abort();
    std::fwrite(h.data(), 1, h.size(), dbf);
    std::uint64_t seed = 88172645463325252ull;
    char rec[1 + kKeyLength + 1];
    for (std::uint32_t r = 0; r < records; ++r) {
        rec[0] = ' ';
        for (int i = 0; i < kKeyLength; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            rec[1 + i] = static_cast<char>('A' + seed % 26);
        }
        std::fwrite(rec, 1, 1 + kKeyLength, dbf);
        rec[1 + kKeyLength] = '\n';
        std::fwrite(rec + 1, 1, kKeyLength + 1, txt);
    }
    std::fputc(0x1A, dbf);
    std::fclose(dbf);
    std::fclose(txt);
}

// Opens the table in the model, ready to sort by its key.
void openKeys(kz::CKzComposite& model) {
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    std::string path = (folder() / "KEYS.DBF").string();
    int slot = -1;
    if (tables.mfopen(path, slot, true, "K") != kz::EngineError::Ok) std::abort();
    for (auto& f : model.fields) f->fieldFlags |= kz::kFfUsed;
    model.BuildEvaluationOrder();
    model.compare.sortCaseCombined = 0;
}

// Sorts the table through the engine; the result file's name.
std::string engineSort(kz::CKzComposite& model, int poolSetting) {
    model.settings.sortPoolSize = poolSetting;
    std::string result;
    if (kz::doc::SortSelectedRecords(model, {model.fields[0].get()}, {1}, result) != 0) std::abort();
    return result;
}

// The same in a model of its own; carried gets the bytes each record of
// the result carries after its word.
std::string engineSort(int poolSetting, std::size_t& carried) {
    kz::CKzComposite model;
    openKeys(model);
    std::string result = engineSort(model, poolSetting);
    carried = model.delivery.sortedExcerpt;
    return result;
}

void BM_EngineSort(benchmark::State& state) {
    writeInputs(recordCount());
    std::string result;
    std::size_t carried = 0;
    Clock clock(RUSAGE_SELF);
    for (auto _ : state) {
        if (!result.empty()) fs::remove(result);
        result = engineSort(static_cast<int>(state.range(0)), carried);
    }
    clock.stop(state, "engine pool " + std::to_string(state.range(0)));
    // The result lists the records in key order.
    std::vector<std::string> keys;
    {
        std::ifstream in(folder() / "keys.txt");
        std::string line;
        while (std::getline(in, line)) keys.push_back(line);
    }
    std::ifstream in(result, std::ios::binary);
    std::uint32_t word = 0;
    std::string previous;
    std::size_t n = 0;
    bool ordered = true;
    std::vector<char> rest(carried);
    while (in.read(reinterpret_cast<char*>(&word), 4) && in.read(rest.data(), static_cast<std::streamsize>(carried))) {
        const std::string& k = keys[(word & 0x1FFFFFFF) - 1];
        if (k < previous) ordered = false;
        previous = k;
        ++n;
    }
    fs::remove(result);
    if (!ordered || n != keys.size()) state.SkipWithError("the sorted records are not in key order");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount());
}

void BM_SortedRoad(benchmark::State& state) {
    writeInputs(recordCount());
    std::size_t read = 0;
    bool ordered = true;
    Clock clock(RUSAGE_SELF);
    for (auto _ : state) {
        kz::CKzComposite model;
        openKeys(model);
        const std::string result = engineSort(model, 524288);
        if (model.PrepareRecordAccess(1) != kz::EngineError::Ok ||
            model.OpenComponentsFile(result) != kz::EngineError::Ok)
            std::abort();
        model.run.passNumber = 3;
        const auto* key = reinterpret_cast<const char*>(model.fields[0]->value);
        char previous[kKeyLength + 1] = "";
        read = 0;
        while (model.GetNextRecord(nullptr) == kz::EngineError::Ok) {
            if (std::strcmp(key, previous) < 0) ordered = false;
            std::strncpy(previous, key, kKeyLength);
            ++read;
        }
        model.CloseRunFiles(true);
        model.EndRecordAccess();
        fs::remove(result);
    }
    clock.stop(state, "sorted road");
    if (!ordered || read != recordCount()) state.SkipWithError("the records read back are not in key order");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount());
}

void BM_GnuSort(benchmark::State& state) {
    writeInputs(recordCount());
    const std::string cmd = "LC_ALL=C sort -S 64M --parallel=1 -T '" + folder().string() + "' '" +
                            (folder() / "keys.txt").string() + "' -o '" + (folder() / "sorted.txt").string() + "'";
    Clock clock(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("sort failed");
    clock.stop(state, "gnu sort");
    fs::remove(folder() / "sorted.txt");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // 67108864: a 64 MiB pool set; 524288: the settings' default (the default pool).
    benchmark::RegisterBenchmark("BM_EngineSort", BM_EngineSort)
        ->Arg(67108864)
        ->Arg(524288)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SortedRoad", BM_SortedRoad)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GnuSort", BM_GnuSort)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    const auto peer = figures().find("gnu sort");
    for (const auto& [name, f] : figures()) {
        if (name == "gnu sort" || peer == figures().end() || peer->second.cpu <= 0) continue;
        std::printf("ratio %s / gnu sort: cpu %.2f (%.0f / %.0f ms)  wall %.2f (%.0f / %.0f ms)\n", name.c_str(),
                    f.cpu / peer->second.cpu, f.cpu * 1000, peer->second.cpu * 1000, f.wall / peer->second.wall,
                    f.wall * 1000, peer->second.wall * 1000);
    }
    return 0;
}
