// The interpreter against SQLite over the same 1,000,000 rows of three
// changing fields (AMOUNT a number, NAME a text of width 20, DUE a date):
// for each expression shape one benchmark runs our program over the rows
// (the three field buffers written for each row, as a record read writes
// them, the result added up) and SQLite's `SELECT sum(expr)` over an
// in-memory table of the same rows, and reports both times and their ratio
// (SQLite's time over ours: 1.0 or more means we are at least as fast),
// in CPU time of the thread and in wall time. The two sums are compared, so
// both did the same work. Ours runs four ways: the program prepared once
// (ratio_*); the stored code as a field entry keeps it, its kept
// translation found by one compare of its bytes (ratio_*_stored); the same
// bytes as plain code of unknown length (ratio_*_plain); and a calculation
// entry holding the code evaluated by the record model as a report run
// evaluates it (ratio_*_run).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/field_model.h"
#include "expr/compile/compile.h"
#include "expr/definitions/udf.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"
#include "services/calendar.h"

namespace {

using namespace kz;
using namespace kz::expr;

constexpr int kRows = 1'000'000;
constexpr int kNameWidth = 20;
constexpr double kJulianMidnight = 2305508.0 - 0.5;  // day number -> SQLite's Julian day at midnight

// The rows, made once.
struct Rows {
    std::vector<double> amount;
    std::vector<std::string> name;  // padded to the field width, as a table holds it
    std::vector<std::int32_t> due;

    Rows() {
        static const char* const kNames[] = {"Smith,John", "Jones,Ann",    "Smithers,Al", "Brown",
                                             "Smith",      "Garcia,Maria", "Lee,Ho"};
        amount.resize(kRows);
        name.resize(kRows);
        due.resize(kRows);
        const std::int32_t first = kz::dayFromYmd(2023, 1, 1);
        for (int i = 0; i < kRows; ++i) {
            amount[i] = (i % 4000) * 0.75 + 0.25;
            std::string n = kNames[i % 7];
            n.resize(kNameWidth, ' ');
            name[i] = n;
            // Days 1 to 28 only: three months later is the same day of the
            // month in both calendars' rules.
            DateRecord d = kz::dateOfDay(first + (i * 37) % 3650);
            if (d.day > 28) d.day = 28;
            due[i] = kz::dayFromYmd(d.year, d.month, d.day);
        }
    }
};

const Rows& rows() {
    static const Rows r;
    return r;
}

// ---- ours ------------------------------------------------------------------

struct Model : bench::FieldModel {
    Model() : FieldModel(kNameWidth) {}
};

struct Timing {
    double cpu = 0;  // seconds of the thread's CPU time
    double wall = 0;
};

double clockSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
Timing timed(F f) {
    const double c0 = clockSeconds(CLOCK_THREAD_CPUTIME_ID), w0 = clockSeconds(CLOCK_MONOTONIC);
    f();
    return {clockSeconds(CLOCK_THREAD_CPUTIME_ID) - c0, clockSeconds(CLOCK_MONOTONIC) - w0};
}

// Runs the expression over every row; the sum of its values (a logical
// value counts 1 when true). evaluate runs it into dest.
template <typename Evaluate>
double runOurs(Model& m, bool logicalResult, Evaluate evaluate) {
    const Rows& r = rows();
    std::uint8_t dest[600];
    double sum = 0;
    for (int i = 0; i < kRows; ++i) {
        writeDouble(m.amount->value, r.amount[i]);
        std::memcpy(m.name->value, r.name[i].data(), kNameWidth + 1);
        writeU32(m.due->value, std::uint32_t(r.due[i]));
        evaluate(dest);
        sum += logicalResult ? double(dest[0]) : readDouble(dest);
    }
    return sum;
}

// ---- SQLite ----------------------------------------------------------------

class Sqlite {
public:
    Sqlite() {
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_, "CREATE TABLE t(AMOUNT REAL, NAME TEXT, DUE REAL)", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr);
        const Rows& r = rows();
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_double(insert, 1, r.amount[i]);
            sqlite3_bind_text(insert, 2, r.name[i].data(), kNameWidth, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, r.due[i] + kJulianMidnight);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

Sqlite& sqlite() {
    static Sqlite s;
    return s;
}

double runSqlite(sqlite3_stmt* query) {
    sqlite3_reset(query);
    double sum = 0;
    if (sqlite3_step(query) == SQLITE_ROW) sum = sqlite3_column_double(query, 0);
    return sum;
}

// ---- the pairs -------------------------------------------------------------

void compare(benchmark::State& state, const char* ours, const char* theirs, bool logicalResult) {
    rows();
    Model m;
    // The calculation a report run evaluates: added before the compile, so
    // that the field list stands still from here on.
    FieldEntry* calc = m.add("CALC", kFfCalculation | (logicalResult ? kFfLogical : kFfNumeric), 8);
    calc->resultSizeLow = 8;
    CompileOutput out;
    if (compileExpression(m.model, ours, out) != 0) {
        state.SkipWithError("does not compile");
        return;
    }
    std::vector<std::uint8_t> code(codeArea(m.model), codeArea(m.model) + out.codeLength);
    calc->code = code;
    Program program;
    modelInterpreter(m.model).prepareProgram(code.data(), program);
    sqlite3_stmt* query = nullptr;
    const std::string sql = std::string("SELECT sum(") + theirs + ") FROM t";
    if (sqlite3_prepare_v2(sqlite().db(), sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(sqlite().db()));
        return;
    }
    Interpreter& in = modelInterpreter(m.model);
    std::uint32_t flags = 0;
    Timing oursTime, storedTime, plainTime, runTime, theirTime;
    double oursSum = 0, storedSum = 0, plainSum = 0, runSum = 0, theirSum = 0;
    const auto add = [](Timing& to, const Timing& t) {
        to.cpu += t.cpu;
        to.wall += t.wall;
    };
    for (auto _ : state) {
        add(oursTime, timed([&] {
                oursSum =
                    runOurs(m, logicalResult, [&](std::uint8_t* d) { in.evaluate(program, d, 0, &flags, nullptr); });
            }));
        add(storedTime, timed([&] {
                storedSum =
                    runOurs(m, logicalResult, [&](std::uint8_t* d) { in.evaluate(code, d, 0, &flags, nullptr); });
            }));
        add(plainTime, timed([&] {
                plainSum = runOurs(m, logicalResult,
                                   [&](std::uint8_t* d) { in.evaluate(code.data(), d, 0, &flags, nullptr); });
            }));
        add(runTime, timed([&] {
                runSum = runOurs(m, logicalResult, [&](std::uint8_t* d) {
                    m.model.EvaluateCalculation(*calc);
                    std::memcpy(d, calc->value, 8);
                });
            }));
        add(theirTime, timed([&] { theirSum = runSqlite(query); }));
    }
    sqlite3_finalize(query);
    for (const double sum : {oursSum, storedSum, plainSum, runSum}) {
        if (std::fabs(sum - theirSum) > 1e-9 * std::fabs(theirSum) + 1e-6) {
            state.SkipWithError(("sums differ: " + std::to_string(sum) + " / " + std::to_string(theirSum)).c_str());
            return;
        }
    }
    const double n = double(state.iterations()) * kRows;
    state.counters["ours_ns_row"] = oursTime.cpu / n * 1e9;
    state.counters["stored_ns_row"] = storedTime.cpu / n * 1e9;
    state.counters["plain_ns_row"] = plainTime.cpu / n * 1e9;
    state.counters["run_ns_row"] = runTime.cpu / n * 1e9;
    state.counters["sqlite_ns_row"] = theirTime.cpu / n * 1e9;
    state.counters["ratio_cpu"] = theirTime.cpu / oursTime.cpu;
    state.counters["ratio_wall"] = theirTime.wall / oursTime.wall;
    state.counters["ratio_cpu_stored"] = theirTime.cpu / storedTime.cpu;
    state.counters["ratio_wall_stored"] = theirTime.wall / storedTime.wall;
    state.counters["ratio_cpu_plain"] = theirTime.cpu / plainTime.cpu;
    state.counters["ratio_wall_plain"] = theirTime.wall / plainTime.wall;
    state.counters["ratio_cpu_run"] = theirTime.cpu / runTime.cpu;
    state.counters["ratio_wall_run"] = theirTime.wall / runTime.wall;
}

void BM_Arithmetic(benchmark::State& s) {
    compare(s, "(AMOUNT * 1.16 - 3) / 2 + AMOUNT % 10", "(AMOUNT * 1.16 - 3) / 2 + AMOUNT * 10 / 100.0", false);
}
void BM_Text(benchmark::State& s) {
    compare(s, "TRIM(NAME) - \", \" + \"x\" = \"Smith*\"", "(rtrim(NAME) || ', ' || 'x') GLOB 'Smith*'", true);
}
void BM_IifCase(benchmark::State& s) {
    compare(s, "IIF(AMOUNT > 1000, CASE(INT(AMOUNT) % 4, 0, 1, 1, 2, 2, 3, 4), 0)",
            "CASE WHEN AMOUNT > 1000 THEN CASE CAST(AMOUNT AS INTEGER) * 4 / 100.0 WHEN 0 THEN 1 WHEN 1 THEN 2 "
            "WHEN 2 THEN 3 ELSE 4 END ELSE 0 END",
            false);
}
void BM_Dates(benchmark::State& s) {
    compare(s, "DAYSBTWN(ADDMONS(DUE, 3), DUE) + AMOUNT", "julianday(DUE, '+3 months') - julianday(DUE) + AMOUNT",
            false);
}

BENCHMARK(BM_Arithmetic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IifCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Dates)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
