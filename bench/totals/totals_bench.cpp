// The pre-processed totals pass with three group levels (region, state,
// city) and the groups sorted by their totals at every level, over
// 1,000,000 records sorted by the group fields, against peers in the same
// run: one plain scan of the same table, the same records replayed in
// group order without totals, the same pass made to read the records in
// group order (as a report that the one scan cannot serve does), and
// SQLite's GROUP BY of the same rows at the three levels, each ordered by
// its sum (rows loaded before the clock starts). Ratios printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/run/scratch_folder.h"
#include "bench/support/dbf_table.h"
#include "document/selected_records_sort.h"
#include "document/totals_pass.h"
#include "model/composite.h"
#include "tests/document/summing_run.h"
#include "xbase/xbase_tables.h"

namespace {

namespace fs = std::filesystem;

// Makes one set of random sales rows and hands it to both sides: as a dBASE file for the models,
// and as bound values for an in-memory SQLite table. Each benchmark builds its model or database
// before its timed loop, so loading and the first sort stay off the clock. A Model opens the
// table, sets up groups and totals where asked, and leaves a file of sorted records that the
// totals passes and the sorted scan replay. main registers the benchmarks under names that the
// ratio reporter later looks up, so the two must agree.
constexpr std::uint32_t kRecords = 1000000;
constexpr int kRegions = 5, kStates = 50, kCities = 40;  // cities per state

struct Row {
    int region, state, city;
    double amount;
};

const std::vector<Row>& rows() {
    // Built on the first call and kept, from a fixed seed, so that runs and peers see equal rows.
    static const std::vector<Row> all = [] {
        std::vector<Row> v(kRecords);
        std::uint32_t seed = 4711;
        // The low eight bits are dropped because in a generator with a power-of-two modulus they
        // repeat after short periods.
        auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (Row& r : v) {
            r.state = static_cast<int>(rnd() % kStates);
            // Derived from the state and not drawn, so that a state lies in one region only: state
            // 17 is in region 2. The groups nest for that reason.
            r.region = r.state % kRegions;
            r.city = static_cast<int>(rnd() % kCities);
            // Whole cents from 0.00 to 9999.99, so the two decimals written to the table lose
            // nothing.
            r.amount = static_cast<double>(rnd() % 1000000) / 100.0;
        }
        return v;
    }();
    return all;
}

// The state is part of the name, so city 7 of state 17, C17_7, differs from city 7 of another
// state. At most six characters, within the field's ten.
std::string cityName(const Row& r) { return "C" + std::to_string(r.state) + "_" + std::to_string(r.city); }

const std::string& table() {
    static const std::string path = [] {
        const std::string p = (kz::bench::makeScratchFolder("totals") / "sales.dbf").string();
        kz::bench::writeDbfTable(
            p, {{"REGION", 'C', 2, 0}, {"STATE", 'C', 3, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 12, 2}}, kRecords,
            [](std::uint32_t n, std::vector<std::string>& v) {
                // Record numbers start at 1, the rows at 0.
                const Row& r = rows()[n - 1];
                char amount[32];
                std::snprintf(amount, sizeof amount, "%.2f", r.amount);
                v = {"R" + std::to_string(r.region), "S" + std::to_string(r.state), cityName(r), amount};
            });
        return p;
    }();
    return path;
}

// Owns a model, its run settings and the files made for them. run is built on model and so must be
// declared after it. A constructor that gives up part way leaves ok false, which callers check
// before they use the model.
struct Model {
    kz::CKzComposite model;
    kz::test::SummingRun run{model};
    std::string sorted;
    bool ok = false;

    // Gives the index of the first field so named, or -1 when there is none.
    int field(const char* name) {
        for (std::uint32_t i = 0; i < model.fieldCount(); ++i)
            if (model.GetFieldEntry(static_cast<int>(i))->name == name) return static_cast<int>(i);
        return -1;
    }
    // Adds a total of the field at index source for one group level, 0 being the outermost, and
    // returns its index for use as a sort field. It must run before the evaluation order is built,
    // so that the total takes part in it.
    int total(const char* name, int source, int level) {
        kz::FieldEntry* t = model.AddFieldEntry();
        t->name = name;
        t->tableSlot = 255;
        t->fieldFlags = kz::kFfNumeric | kz::kFfUserDefined;
        t->kindFlags = kz::kKfTotal | kz::kKfPreTotal;
        t->totalKind = 1;
        t->totalLevel = static_cast<std::uint8_t>(level);
        t->evalLevel = 253;
        t->sourceIndex = source;
        t->width = 14;
        return model.GetFieldIndex(t);
    }

    // Groups region, state, city; each group sorted by its sum descending,
    // then by its field.
    explicit Model(bool withTotals, bool sortedOnly = false) {
        kz::XbaseTables& tables = kz::XbaseTables::attach(model);
        std::string p = table();
        int slot = -1;
        if (tables.mfopen(p, slot, true, nullptr) != kz::EngineError::Ok) return;
        // Looked up only once the table is open, since the fields come with it.
        const int region = field("REGION"), state = field("STATE"), city = field("CITY"), amount = field("AMOUNT");
        if (withTotals) {
            const int byRegion = total("SUMREG", amount, 0), byState = total("SUMSTATE", amount, 1),
                      byCity = total("SUMCITY", amount, 2);
            run.order.groups[0].field = region;
            run.order.groups[1].field = state;
            run.order.groups[2].field = city;
            // Two entries a level: the sum at an even place and the group's own field behind it,
            // which decides between equal sums. States, at level 1, use places 2 and 3. The last
            // pair is unused. The directions below run in parallel, 0 for the sums and 1 for the
            // fields.
            run.order.sortFields = {byRegion, region, byState, state, byCity, city, -1, -1};
            run.order.sortDirections = {0, 1, 0, 1, 0, 1, 1, 1};
            model.sortByTotals = true;
        }
        // Comes after the totals were added, so that they are marked along with the table's
        // fields.
        for (auto& f : model.fields) f->fieldFlags |= kz::kFfUsed;
        model.BuildRelationTree();
        // A true result means failure here.
        if (model.BuildEvaluationOrder()) return;
        if (withTotals || sortedOnly) {
            // The records are sorted by the group fields alone, as the sums are not known until
            // the pass has run. The plain scan skips this and leaves sorted empty.
            std::vector<const kz::FieldEntry*> keys{model.GetFieldEntry(region), model.GetFieldEntry(state),
                                                    model.GetFieldEntry(city)};
            if (kz::doc::SortSelectedRecords(model, keys, {1, 1, 1}, sorted) != 0) return;
        }
        ok = true;
    }
    ~Model() {
        // Everything is closed before the files are removed. This also runs for a model that was
        // not completed, where names may still be empty and are passed over.
        model.CloseTotalsFile();
        model.CloseRunFiles(true);
        for (const std::string& f : {sorted, model.totals.fileName, model.totals.indexPath})
            if (!f.empty()) fs::remove(f);
    }
};

void totalsPass(benchmark::State& state, bool oneScan) {
    Model m(true);
    // Chooses between the two ways of the pass: true for the one scan, false for reading the
    // records in group order.
    m.run.groupTotals = oneScan;
    if (!m.ok) {
        state.SkipWithError("the model was not made");
        return;
    }
    for (auto _ : state) {
        // Set again for each iteration, so that a later pass starts from the same settings as the
        // first.
        m.model.delivery.componentsName = m.sorted;
        m.model.engine.preTotalsChanged = 1;
        for (auto& f : m.model.fields) f->fieldFlags |= kz::kFfUsed;
        if (kz::doc::PreprocessTotals(m.model, m.run) != kz::EngineError::Ok) {
            state.SkipWithError("the totals pass failed");
            return;
        }
        // Closed within the timed loop, so that the next pass does not start with the last one's
        // totals file open.
        m.model.CloseTotalsFile();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void BM_TotalsPass1M(benchmark::State& state) { totalsPass(state, true); }
void BM_TotalsInGroupOrder1M(benchmark::State& state) { totalsPass(state, false); }

void BM_PlainScan1M(benchmark::State& state) {
    Model m(false);
    if (!m.ok) {
        state.SkipWithError("the model was not made");
        return;
    }
    for (auto _ : state) {
        m.model.PrepareRecordAccess(0);
        m.model.RewindToScopeStart();
        std::uint64_t n = 0;
        // The last result is handed back to the next read. The loop ends at the first result other
        // than Ok, whether the end of the table or an error.
        kz::EngineError r = kz::EngineError::Ok;
        while ((r = m.model.mfrdnext(nullptr, r)) == kz::EngineError::Ok) ++n;
        // Keeps the compiler from dropping the count as unused.
        benchmark::DoNotOptimize(n);
        m.model.EndRecordAccess();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

// The same records replayed in group order from the sorted-records file,
// as the totals pass reads them, without totals.
void BM_SortedScan1M(benchmark::State& state) {
    // Asks for the sorted file but no totals, so the scan bears only the cost of reading in that
    // order.
    Model m(false, true);
    if (!m.ok) {
        state.SkipWithError("the model was not made");
        return;
    }
    for (auto _ : state) {
        m.model.PrepareRecordAccess(0);
        if (m.model.OpenComponentsFile(m.sorted) != kz::EngineError::Ok) {
            state.SkipWithError("no sorted records");
            return;
        }
        std::uint64_t n = 0;
        while (m.model.GetNextRecord(nullptr) == kz::EngineError::Ok) ++n;
        benchmark::DoNotOptimize(n);
        // The run's files are closed here because the next iteration opens the same sorted file
        // again; the file itself goes with the model.
        m.model.CloseRunFiles(false);
        m.model.EndRecordAccess();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void BM_SqliteGroupBy1M(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (region text, state text, city text, amount real)", nullptr, nullptr, nullptr);
    // One transaction around all the inserts; otherwise each would be a transaction of its own.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t values (?, ?, ?, ?)", -1, &insert, nullptr);
    for (const Row& r : rows()) {
        const std::string region = "R" + std::to_string(r.region), st = "S" + std::to_string(r.state),
                          city = cityName(r);
        // SQLite takes its own copy, since these strings end with the loop's turn.
        sqlite3_bind_text(insert, 1, region.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, st.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, r.amount);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it can take new values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    // One query a level, with equal sums ordered by name as in the model. Together they return at
    // most 5 + 50 + 2000 = 2055 rows.
    const char* const queries[] = {
        "select region, sum(amount) s from t group by region order by s desc, region",
        "select region, state, sum(amount) s from t group by region, state order by region, s desc, state",
        ("select region, state, city, sum(amount) s from t group by region, state, city "
         "order by region, state, s desc, city"),
    };
    for (auto _ : state) {
        std::uint64_t n = 0;
        // The callback counts result rows, so that each is really delivered. It returns 0, as
        // another value would abort the query.
        for (const char* q : queries)
            sqlite3_exec(
                db, q, [](void* c, int, char**, char**) { return ++*static_cast<std::uint64_t*>(c), 0; }, &n, nullptr);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

}  // namespace

int main(int argc, char** argv) {
    // The machine is shared and a scan's time swings between runs with
    // what runs beside it: each benchmark is repeated, the repetitions of
    // all of them run in a shuffled order, and the medians are compared,
    // so that the pass and its peers meet the same conditions.
    // Either may be chosen on the command line instead.
    std::vector<char*> args(argv, argv + argc);
    // Kept as named strings because args takes pointers into them, which must hold while the
    // library parses.
    std::string interleave = "--benchmark_enable_random_interleaving=true", repeat = "--benchmark_repetitions=5";
    bool interleaving = false, repeating = false;
    for (char* a : args) {
        interleaving = interleaving || std::strstr(a, "random_interleaving") != nullptr;
        repeating = repeating || std::strstr(a, "benchmark_repetitions") != nullptr;
    }
    // Put directly behind the program name, which has to stay first. The count is taken after both
    // inserts, so that it covers them.
    if (!interleaving) args.insert(args.begin() + 1, interleave.data());
    if (!repeating) args.insert(args.begin() + 1, repeat.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Registered by hand, after the options are parsed. With five repetitions of three iterations
    // each, a benchmark makes 15 timed passes unless the command line says otherwise, and each
    // repetition builds its model afresh.
    for (auto [name, fn] :
         {std::pair{"BM_PlainScan1M", &BM_PlainScan1M}, std::pair{"BM_SortedScan1M", &BM_SortedScan1M},
          std::pair{"BM_SqliteGroupBy1M", &BM_SqliteGroupBy1M}, std::pair{"BM_TotalsPass1M", &BM_TotalsPass1M},
          std::pair{"BM_TotalsInGroupOrder1M", &BM_TotalsInGroupOrder1M}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3)
            ->ReportAggregatesOnly(true);
    // The library appends the iteration count and the real-time mark to a registered name, giving
    // BM_PlainScan1M/iterations:3/real_time. Changing Iterations or UseRealTime above means
    // changing this too, or the ratios find no match.
    const std::string suffix = "/iterations:3/real_time";
    kz::bench::RatioReporter reporter({{"BM_TotalsPass1M" + suffix, "BM_SortedScan1M" + suffix},
                                       {"BM_TotalsPass1M" + suffix, "BM_PlainScan1M" + suffix},
                                       {"BM_TotalsPass1M" + suffix, "BM_SqliteGroupBy1M" + suffix},
                                       {"BM_TotalsPass1M" + suffix, "BM_TotalsInGroupOrder1M" + suffix}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after the run, when the reporter has received the times it compares.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
