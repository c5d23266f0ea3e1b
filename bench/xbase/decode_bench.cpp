// Decode throughput of full scans: a 1,000,000-record table of 20 mixed
// fields and a memo-heavy table, each against pgdbf reading the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace {

namespace fs = std::filesystem;

struct Field {
    const char* name;
    char type;
    int length;
    int decimals;
};

const Field kMixed[20] = {
    {"ID", 'N', 10, 0},   {"CODE", 'C', 8, 0},    {"NAME", 'C', 30, 0},  {"CITY", 'C', 20, 0}, {"STREET", 'C', 30, 0},
    {"ZIP", 'C', 6, 0},   {"PRICE", 'N', 12, 2},  {"COST", 'N', 12, 2},  {"QTY", 'N', 6, 0},   {"RATE", 'F', 10, 4},
    {"SOLD", 'D', 8, 0},  {"SHIPPED", 'D', 8, 0}, {"DUE", 'D', 8, 0},    {"PAID", 'L', 1, 0},  {"ACTIVE", 'L', 1, 0},
    {"NOTE", 'C', 40, 0}, {"REGION", 'C', 4, 0},  {"WEIGHT", 'N', 9, 3}, {"TAX", 'N', 8, 2},   {"AGENT", 'C', 12, 0},
};

std::string header(std::uint8_t version, const Field* fields, int n, std::uint32_t records, int& recLen) {
    recLen = 1;
    for (int i = 0; i < n; ++i) recLen += fields[i].length;
    int headerLength = 32 + 32 * n + 1;
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 125;
    h[2] = 1;
    h[3] = 1;
    std::memcpy(&h[4], &records, 4);
    h[8] = static_cast<char>(headerLength & 0xFF);
    h[9] = static_cast<char>(headerLength >> 8);
    h[10] = static_cast<char>(recLen & 0xFF);
    h[11] = static_cast<char>(recLen >> 8);
    for (int i = 0; i < n; ++i) {
        std::string d(32, '\0');
        std::memcpy(&d[0], fields[i].name, std::strlen(fields[i].name));
        d[11] = fields[i].type;
        d[16] = static_cast<char>(fields[i].length);
        d[17] = static_cast<char>(fields[i].decimals);
        h += d;
    }
    h += '\x0D';
    return h;
}

void put(std::string& rec, std::size_t& pos, const char* text, int length, bool right = false) {
    std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(length));
    std::size_t pad = right ? length - n : 0;
    std::memset(&rec[pos], ' ', static_cast<std::size_t>(length));
    std::memcpy(&rec[pos + pad], text, n);
    pos += static_cast<std::size_t>(length);
}

const fs::path& folder() {
    static const fs::path dir = [] {
        std::string d = (fs::temp_directory_path() / "kzbench-xbase-XXXXXX").string();
        if (!::mkdtemp(d.data())) std::abort();
        static std::string keep = d;
        if (!std::getenv("KZ_BENCH_KEEP"))
            std::atexit([] {
                std::error_code ec;
                fs::remove_all(keep, ec);
            });
        return fs::path(d);
    }();
    return dir;
}

constexpr std::uint32_t kMixedRecords = 1000000;
constexpr std::uint32_t kMemoRecords = 200000;

const std::string& mixedTable() {
    static const std::string path = [] {
        std::string p = (folder() / "mixed.dbf").string();
        int recLen;
        std::ofstream out(p, std::ios::binary);
        out << header(0x03, kMixed, 20, kMixedRecords, recLen);
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        char buf[64];
        for (std::uint32_t r = 0; r < kMixedRecords; ++r) {
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 10, true);
            std::snprintf(buf, sizeof buf, "C%07u", r % 9999999);
            put(rec, pos, buf, 8);
            put(rec, pos, r % 3 ? "Anderson, Mary Louise" : "Zimmermann Trading", 30);
            put(rec, pos, "Amsterdam", 20);
            put(rec, pos, "Keizersgracht 123", 30);
            put(rec, pos, "1015CJ", 6);
            std::snprintf(buf, sizeof buf, "%u.%02u", r % 100000, r % 100);
            put(rec, pos, buf, 12, true);
            put(rec, pos, r % 5 ? "12.50" : "", 12, true);
            std::snprintf(buf, sizeof buf, "%u", r % 1000);
            put(rec, pos, buf, 6, true);
            put(rec, pos, "3.1416", 10, true);
            std::snprintf(buf, sizeof buf, "%04u%02u%02u", 1990 + r % 30, 1 + r % 12, 1 + r % 28);
            put(rec, pos, buf, 8);
            put(rec, pos, r % 7 ? buf : "        ", 8);
            put(rec, pos, "20241231", 8);
            put(rec, pos, r % 2 ? "T" : "F", 1);
            put(rec, pos, "Y", 1);
            put(rec, pos, "Deliver before noon, ring twice", 40);
            put(rec, pos, "EU", 4);
            put(rec, pos, "1.250", 9, true);
            put(rec, pos, "0.21", 8, true);
            put(rec, pos, "J. Smith", 12);
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out << '\x1A';
        return p;
    }();
    return path;
}

const std::string& memoTable() {
    static const std::string path = [] {
        static const Field fields[6] = {{"ID", 'N', 8, 0},     {"TITLE", 'C', 30, 0}, {"BODY", 'M', 10, 0},
                                        {"NOTES", 'M', 10, 0}, {"WHEN", 'D', 8, 0},   {"AUTHOR", 'C', 20, 0}};
        std::string p = (folder() / "memo.dbf").string();
        std::string fptPath = (folder() / "memo.fpt").string();
        int recLen;
        std::ofstream out(p, std::ios::binary);
        std::ofstream fpt(fptPath, std::ios::binary);
        const std::uint32_t block = 64;
        std::string head(512, '\0');
        head[6] = 0;
        head[7] = static_cast<char>(block);
        fpt << head;
        std::uint32_t next = 512 / block;
        out << header(0xF5, fields, 6, kMemoRecords, recLen);
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        std::string text(300, 'm');
        char buf[32];
        for (std::uint32_t r = 0; r < kMemoRecords; ++r) {
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 8, true);
            put(rec, pos, "A title of some length", 30);
            for (int m = 0; m < 2; ++m) {
                std::uint32_t len = m ? 80 : 300;
                std::snprintf(buf, sizeof buf, "%u", next);
                put(rec, pos, buf, 10, true);
                unsigned char bh[8] = {0,
                                       0,
                                       0,
                                       1,
                                       static_cast<unsigned char>(len >> 24),
                                       static_cast<unsigned char>(len >> 16),
                                       static_cast<unsigned char>(len >> 8),
                                       static_cast<unsigned char>(len)};
                fpt.write(reinterpret_cast<char*>(bh), 8);
                fpt.write(text.data(), len);
                std::uint32_t blocks = (8 + len + block - 1) / block;
                std::string pad(blocks * block - 8 - len, '\0');
                fpt << pad;
                next += blocks;
            }
            put(rec, pos, "20200102", 8);
            put(rec, pos, "Somebody", 20);
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out << '\x1A';
        fpt.seekp(0);
        unsigned char nb[4] = {static_cast<unsigned char>(next >> 24), static_cast<unsigned char>(next >> 16),
                               static_cast<unsigned char>(next >> 8), static_cast<unsigned char>(next)};
        fpt.write(reinterpret_cast<char*>(nb), 4);
        return p;
    }();
    return path;
}

void scan(benchmark::State& state, const std::string& path) {
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    std::string p = path;
    int slot = -1;
    if (tables.mfopen(p, slot, true, nullptr) != kz::EngineError::Ok) {
        state.SkipWithError("table did not open");
        return;
    }
    kz::TableSlot& t = *model.Slot(slot);
    for (auto _ : state) {
        model.PrepareRecordAccess(0);
        for (std::uint32_t n = 1; n <= t.recordCount; ++n) {
            t.recordNumber = n;
            tables.lmfrdflds(t);
        }
        benchmark::DoNotOptimize(model.GetFieldEntry(0)->value[0]);
        model.EndRecordAccess();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * t.recordCount);
}

void pgdbf(benchmark::State& state, const std::string& path, const std::string& memo, std::uint32_t records) {
    std::string cmd = "pgdbf -P '" + path + "'";
    if (!memo.empty()) cmd += " -m '" + memo + "'";
    cmd += " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("pgdbf failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
}

void BM_DecodeMixed1M(benchmark::State& s) { scan(s, mixedTable()); }
void BM_PgdbfMixed1M(benchmark::State& s) { pgdbf(s, mixedTable(), "", kMixedRecords); }
void BM_DecodeMemoHeavy(benchmark::State& s) { scan(s, memoTable()); }
void BM_PgdbfMemoHeavy(benchmark::State& s) { pgdbf(s, memoTable(), (folder() / "memo.fpt").string(), kMemoRecords); }

BENCHMARK(BM_DecodeMixed1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PgdbfMixed1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeMemoHeavy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PgdbfMemoHeavy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
