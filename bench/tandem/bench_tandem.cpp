// Building a Tandem index over 1,000,000 records on a character key: keys
// from the Xbase DBMS library's expression evaluator, sorted and written by
// our NDX bulk writer, against the library's own index creation and
// re-index of the same table (its one-key-at-a-time B-tree inserts). Both
// read the same table file; after the run the number of keys each index
// holds is printed (the library's build loses keys at this size).
//
// The table is made once under $TMPDIR/kz-bench-tandem-<records>/ and
// reused. KZ_BENCH_TANDEM_RECORDS sets another record count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <xbase64/xbase64.h>

#include "bench/run/ratio_reporter.h"
#include "platform/xbase64/xbase64_shim.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/ndx_bulk_writer.h"
#include "xbase/tandem_keys.h"

namespace fs = std::filesystem;

namespace {

long recordCount() {
    const char* env = std::getenv("KZ_BENCH_TANDEM_RECORDS");
    const long n = env ? std::atol(env) : 1000000;
    return n > 0 ? n : 1000000;
}

fs::path folder() { return fs::temp_directory_path() / ("kz-bench-tandem-" + std::to_string(recordCount())); }
fs::path tablePath() { return folder() / "orders.dbf"; }

// A dBASE III table of NAME C10 (every value once, in an order unlike the
// key order) and NUM N10, written byte by byte.
void makeTable() {
    const long n = recordCount();
    if (fs::exists(tablePath()) &&
        fs::file_size(tablePath()) == static_cast<std::uintmax_t>(32 + 2 * 32 + 1 + n * 21 + 1))
        return;
    fs::create_directories(folder());
    std::string head(32, '\0');
    head[0] = 0x03;
    head[1] = 126;
    head[2] = 12;
    head[3] = 14;
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    const int headerLength = 32 + 2 * 32 + 1;
    head[8] = static_cast<char>(headerLength & 0xFF);
    head[9] = static_cast<char>(headerLength >> 8);
    head[10] = 21;
    auto field = [](const char* name, char type, int width) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(name), name);
        d[11] = type;
        d[16] = static_cast<char>(width);
        return d;
    };
    std::string bytes = head + field("NAME", 'C', 10) + field("NUM", 'N', 10) + "\x0D";
    bytes.reserve(bytes.size() + static_cast<std::size_t>(n) * 21 + 1);
    char rec[48];
    for (long i = 0; i < n; ++i) {
        const long v = static_cast<long>((static_cast<long long>(i) * 7919) % n);
        std::snprintf(rec, sizeof rec, " K%09ld%10ld", v, v);
        bytes.append(rec, 21);
    }
    bytes += '\x1A';
    std::ofstream(tablePath(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// How many keys an NDX file holds, walked by the library (at most twice the
// records: a damaged tree may loop).
long libraryKeysIn(const fs::path& index) {
    xbXBase x;
    xbDbf d(&x);
    if (d.OpenDatabase(tablePath().c_str()) != XB_NO_ERROR) return -1;
    struct Walker : xbNdx {
        explicit Walker(xbDbf* t) : xbNdx(t) {}
        using xbNdx::GetFirstKey;
        using xbNdx::GetNextKey;
    } ix(&d);
    if (ix.OpenIndex(index.c_str()) != XB_NO_ERROR) return -1;
    long count = 0;
    for (int rc = ix.GetFirstKey(0); rc == XB_NO_ERROR && count <= 2 * recordCount(); rc = ix.GetNextKey(0)) ++count;
    ix.CloseIndex();
    d.CloseDatabase();
    return count;
}

// How many keys an NDX file holds, walked by our engine.
long keysIn(const fs::path& index) {
    kz::IndexEngine engine;
    kz::IndexHandle* h = nullptr;
    if (engine.OpenIndexFile(index.string(), h, "") != 0) return -1;
    long count = 0;
    std::uint32_t recno = 0;
    std::string key;
    int rc = engine.SeekIndex(h, std::string(), recno, 0);
    if (rc == kz::kNavFound || rc == kz::kNavNotEqual)
        for (rc = engine.GetCurrentIndexKey(h, key, recno); rc == kz::kNavFound;
             rc = engine.NextIndexKey(h, key, recno))
            ++count;
    engine.CloseIndexFile(h);
    return count;
}

void BM_OurTandemBuild(benchmark::State& state) {
    makeTable();
    const fs::path index = folder() / "ours.ndx";
    for (auto _ : state) {
        kz::TandemKeySet set;
        std::string reason;
        if (kz::CollectTandemKeys(tablePath().string(), "NAME", kz::noTandemProgress(), set, &reason) !=
            kz::TandemKeyError::Ok)
            throw std::runtime_error(reason);
        set.keys.sort(set.layout.numeric);
        if (kz::WriteNdxFile(index, set.layout, set.keys, &reason) != kz::NdxWriteResult::Ok)
            throw std::runtime_error(reason);
    }
}

void BM_LibraryReindex(benchmark::State& state) {
    makeTable();
    const fs::path index = folder() / "library.ndx";
    for (auto _ : state) {
        xbXBase x;
        xbDbf d(&x);
        if (d.OpenDatabase(tablePath().c_str()) != XB_NO_ERROR) throw std::runtime_error("open table");
        xbNdx ix(&d);
        if (ix.CreateIndex(index.c_str(), "NAME", XB_NOT_UNIQUE, XB_OVERLAY) != XB_NO_ERROR)
            throw std::runtime_error("create index");
        ix.ReIndex();
        ix.CloseIndex();
        d.CloseDatabase();
    }
}

BENCHMARK(BM_OurTandemBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibraryReindex)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kz::bench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_OurTandemBuild/iterations:3", "BM_LibraryReindex/iterations:1"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::printf(
        "keys of %ld records walked: our index by our engine %ld, by the library %ld; the library's index "
        "by the library %ld\n",
        recordCount(), keysIn(folder() / "ours.ndx"), libraryKeysIn(folder() / "ours.ndx"),
        libraryKeysIn(folder() / "library.ndx"));
    benchmark::Shutdown();
    return 0;
}
