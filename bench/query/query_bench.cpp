// Record selection cost: the master scan of 1,000,000 records with a query
// of five conditions (a list of 40 states, a text pattern, a number, a date
// range and a not-equal) against the same scan without a query, in the same
// run. The ratio printed at the end is what the query adds to the scan.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/run/scratch_folder.h"
#include "model/composite.h"
#include "model/query/query_evaluator.h"
#include "model/query_code.h"
#include "services/calendar.h"
#include "xbase/xbase_tables.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRecords = 1000000;

struct Field {
    const char* name;
    char type;
    int length;
    int decimals;
};
// The order matters: fiveConditions names fields by their index here, and table() writes each
// record's values in this order and with these lengths.
const Field kFields[] = {
    {"ID", 'N', 10, 0}, {"NAME", 'C', 30, 0}, {"STATE", 'C', 2, 0}, {"AMOUNT", 'N', 12, 2}, {"SOLD", 'D', 8, 0},
};
// The query lists the first 40, AL to SC; records with one of the last ten, SD to WY, fail that
// condition.
const char* const kStates[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
                               "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
                               "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
                               "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};

const fs::path& folder() {
    static const fs::path dir = kz::bench::makeScratchFolder("query");
    return dir;
}

// Writes one fixed-width field at pos and moves pos past it. Longer text is cut and shorter text
// is padded with spaces: "42" in a length of 10 with right set gives eight spaces and then 42. The
// record must already have room for the whole field.
void put(std::string& rec, std::size_t& pos, const char* text, int length, bool right = false) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(length));
    const std::size_t pad = right ? static_cast<std::size_t>(length) - n : 0;
    std::memset(&rec[pos], ' ', static_cast<std::size_t>(length));
    std::memcpy(&rec[pos + pad], text, n);
    pos += static_cast<std::size_t>(length);
}

// Writes the table on the first call and returns its path from then on. The stream closes when the
// lambda returns, so the file is complete before a caller sees the path.
const std::string& table() {
    static const std::string path = [] {
        const std::string p = (folder() / "sales.dbf").string();
        const int n = static_cast<int>(sizeof kFields / sizeof kFields[0]);
        // Starts at 1 for the deletion mark in front of each record: 1 + 10 + 30 + 2 + 12 + 8 = 63
        // bytes.
        int recLen = 1;
        for (const Field& f : kFields) recLen += f.length;
        std::string h(32, '\0');
        h[0] = 0x03;
        h[1] = 125;
        h[2] = 1;
        h[3] = 1;
        // The format stores its numbers low byte first; this copy takes the machine's own order
        // and so relies on a little-endian machine.
        std::memcpy(&h[4], &kRecords, 4);
        // The header, a descriptor of 32 bytes for each field and the closing 0x0D: 32 + 32 * 5 +
        // 1 = 193. Readers find the first record by this length, so it must agree with what is
        // written below.
        const int headerLength = 32 + 32 * n + 1;
        h[8] = static_cast<char>(headerLength & 0xFF);
        h[9] = static_cast<char>(headerLength >> 8);
        h[10] = static_cast<char>(recLen & 0xFF);
        h[11] = static_cast<char>(recLen >> 8);
        for (const Field& f : kFields) {
            // The zero fill ends the name, which has bytes 0 to 10 before the type at 11.
            std::string d(32, '\0');
            std::memcpy(&d[0], f.name, std::strlen(f.name));
            d[11] = f.type;
            d[16] = static_cast<char>(f.length);
            d[17] = static_cast<char>(f.decimals);
            h += d;
        }
        h += '\x0D';
        std::ofstream out(p, std::ios::binary);
        out << h;
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        char buf[64];
        // A fixed seed, so each run scans the same data.
        std::uint32_t seed = 12345;
        // The low bits of this kind of generator repeat after short periods, which is why the
        // picks of name, state, amount and year shift them away first.
        auto rnd = [&] { return seed = seed * 1103515245u + 12345u; };
        static const char* const names[] = {"Anderson", "Johnson", "Smith", "Peterson", "Miller", "Brown"};
        for (std::uint32_t r = 0; r < kRecords; ++r) {
            // Byte 0 stays a space, which marks the record as not deleted.
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 10, true);
            std::snprintf(buf, sizeof buf, "%s, Mary %u", names[(rnd() >> 8) % 6], rnd() % 1000);
            put(rec, pos, buf, 30);
            put(rec, pos, kStates[(rnd() >> 8) % 50], 2);
            std::snprintf(buf, sizeof buf, "%u.%02u", (rnd() >> 8) % 100000, r % 100);
            put(rec, pos, buf, 12, true);
            // Years run from 1990 to 2019. Days stop at 28, so each one is valid in any month.
            std::snprintf(buf, sizeof buf, "%04u%02u%02u", 1990 + (rnd() >> 8) % 30, 1 + r % 12, 1 + r % 28);
            put(rec, pos, buf, 8);
            out << rec;
        }
        out << '\x1A';
        return p;
    }();
    return path;
}

// STATE in 40 states AND NAME = "*son*" AND AMOUNT > 20000 AND SOLD in
// 1995..2015 AND ID <> 7: every condition is tested for most records.
std::vector<std::uint8_t> fiveConditions() {
    // Each condition is written as field, op, operands and end, with a connective between one
    // condition and the next. finish() closes the code before take() hands it over.
    kz::QueryCodeWriter w;
    w.field(2);
    w.op(9);
    for (int i = 0; i < 40; ++i) w.text(kStates[i], false);
    w.end();
    w.connective(false);
    w.field(1);
    w.op(1);
    w.text("*son*", false);
    w.end();
    w.connective(false);
    w.field(3);
    w.op(3);
    w.number(20000);
    w.end();
    w.connective(false);
    w.field(4);
    w.op(7);
    w.date(kz::dayFromYmd(1995, 1, 1));
    w.date(kz::dayFromYmd(2015, 12, 31));
    w.end();
    w.connective(false);
    w.field(0);
    w.op(2);
    w.number(7);
    w.end();
    w.finish();
    return w.take();
}

// Runs the same calls with and without the query, so the two times differ by the query's work.
// Opening the table and preparing the model happen once, before the measured loop; each iteration
// is one full pass over the records.
void scan(benchmark::State& state, bool withQuery) {
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    std::string p = table();
    int slot = -1;
    if (tables.mfopen(p, slot, true, nullptr) != kz::EngineError::Ok) {
        state.SkipWithError("table did not open");
        return;
    }
    for (auto& f : model.fields) f->fieldFlags |= kz::kFfUsed;
    model.BuildRelationTree();
    model.BuildEvaluationOrder();
    kz::CompiledQuery query(model);
    if (withQuery) model.query.code.assign(fiveConditions());
    std::uint64_t selected = 0;
    for (auto _ : state) {
        model.PrepareRecordAccess(0);
        model.RewindToScopeStart();
        // Compiled within the measured time, but once per pass, so its cost is spread over a
        // million records.
        if (query.compile() != kz::QueryCompileError::None) {
            state.SkipWithError("the query did not compile");
            return;
        }
        model.recordQuery = &query;
        // Reset for each pass, so the counter shows the records of one pass and not their sum.
        selected = 0;
        kz::EngineError r = kz::EngineError::Ok;
        // The previous result is handed back to the next read. A rejected record keeps the loop
        // going without being counted; any other result but Ok ends it.
        while ((r = model.mfrdnext(nullptr, r)) == kz::EngineError::Ok || r == kz::EngineError::RecordRejected)
            if (r == kz::EngineError::Ok) ++selected;
        // Takes the local query out of the model again before the access ends, so the model does
        // not keep a pointer to it.
        model.recordQuery = &kz::noRecordQuery();
        model.EndRecordAccess();
    }
    // With evenly spread draws about 0.8 * 0.5 * 0.8 * 0.7 = 0.22 of the records pass: 40 of 50
    // states, three of six names, four fifths of the amounts and 21 of 30 years.
    state.counters["selected"] = static_cast<double>(selected);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void BM_QueryScan1M(benchmark::State& s) { scan(s, true); }
void BM_PlainScan1M(benchmark::State& s) { scan(s, false); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_PlainScan1M", BM_PlainScan1M)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    // Keep these settings equal to those above: iterations, repetitions and real time all become
    // part of the run names that the pair below spells out.
    benchmark::RegisterBenchmark("BM_QueryScan1M", BM_QueryScan1M)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    // Medians of five repetitions each: the machine is shared.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"BM_QueryScan1M/iterations:3/repeats:5/real_time", "BM_PlainScan1M/iterations:3/repeats:5/real_time"}};
    kz::bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
