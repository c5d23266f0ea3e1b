// A grouped report over the 1,000,000-row table of the fetch bench whose
// query keeps 1% of the rows: the query goes to the data source, so the
// rows the record model reads equal the rows the report prints (both shown
// as counters), and the run's wall time is set against the database's own
// client writing the same filtered SELECT as CSV, wall and CPU, the median
// of three (ratio: the client's time over ours; 1.0 or more: we are at
// least as fast).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/run/run_bench_support.h"
#include "bench/sql/sql_bench_fixture.h"
#include "bench/sql/sql_bench_timing.h"
#include "document/kz_doc.h"
#include "expr/query/query_lines.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "sql/sql_tables.h"

namespace {

using namespace kz;

int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

void place(CKzDoc& doc, CKzComposite& model, int field, int line, int column) {
    doc::FieldPlacement p;
    p.field = field;
    p.line = line;
    p.column = column;
    p.width = model.fields[static_cast<std::size_t>(field)]->displayWidth;
    doc.fieldPlacements.push_back(p);
}

struct Counts {
    long read = 0;      // records the run read (a page break reads one again)
    long fetched = 0;   // rows the data source gave
    long executed = 0;  // times the statement was executed
    long printed = 0;
};

// By day, each day's sum of the amounts; only the rows whose amount is at
// most 2,500 (the first 10,000 ids).
bool groupedRun(const std::string& dsn, Counts& counts) {
    CKzComposite model;
    sql::SqlTables* tables = bench::sql::connectModel(model, dsn);
    if (!tables) return false;
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    expr::exprState(model);
    doc.NewEmptyReport();
    std::string name = "big";
    int slot = -1;
    if (model.source().openTable(name, slot, true, nullptr) != EngineError::Ok) return false;
    if (doc.BuildInstantReport() != Outcome::Done) return false;
    doc.fieldPlacements.clear();
    doc.textObjects.clear();
    doc.sortFields.fill(-1);
    const int id = indexOf(model, "id"), day = indexOf(model, "day"), amount = indexOf(model, "amount");
    if (id < 0 || day < 0 || amount < 0) return false;
    doc.InsertBandLine(6);
    doc.bandLines[6] = {};
    doc.bandLines[6].band = doc::kBandGroupFooter1;
    doc.UpdateLastBandLine();
    place(doc, model, id, 5, 0);
    place(doc, model, day, 5, 10);
    place(doc, model, amount, 5, 24);
    doc.groups[0].field = day;
    doc.sortFields[0] = day;
    doc.sortDirections[0] = 1;
    doc.sortFields[1] = id;
    doc.sortDirections[1] = 1;
    if (!doc.AddGrandTotal(amount, static_cast<int>(model.fields.size()))) return false;
    doc.textObjects.pop_back();
    FieldEntry* total = model.fields.back().get();
    total->totalLevel = 0;
    doc.fieldPlacements.back().line = 6;
    QueryCodeWriter w;
    w.field(amount);
    w.op(expr::kQueryLessEqual);
    w.number(2500);
    w.end();
    w.finish();
    if (!model.query.code.assign(w.take())) return false;
    model.BuildEvaluationOrder();
    doc.reportOpen = true;
    run::DocumentRun prepared;
    std::string error;
    if (!run::prepareDocumentRun(doc, model, prepared, &error) || !prepared.source) return false;
    bench::NullPageOutput out;
    run::ReportRun report(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings);
    if (report.RunReport() != run::kRunning) return false;
    out.endOutput(run::kRunning);
    counts.read = static_cast<long>(model.engine.recordsRead);
    counts.fetched = static_cast<long>(tables->RowsFetched());
    counts.executed = static_cast<long>(tables->StatementsExecuted());
    counts.printed = report.recordsPrinted();
    return true;
}

// The same rows into the record model, without a report: the statement
// (the same condition and order), the driver's fetch and the values'
// conversion.
bool readOnly(const std::string& dsn) {
    CKzComposite model;
    sql::SqlTables* tables = bench::sql::openBigTable(model, dsn);
    if (!tables) return false;
    const int id = indexOf(model, "id"), day = indexOf(model, "day");
    tables->SetFilterSql("\"big\".\"amount\" <= 2500");
    tables->SetSortKeys({{day, false}, {id, false}});
    if (model.BuildEvaluationOrder() || model.PrepareRecordAccess(0) != EngineError::Ok) return false;
    if (model.RewindToScopeStart() != 0) return false;
    long count = 0;
    for (EngineError r = EngineError::Ok;;) {
        r = model.mfrdnext(nullptr, r);
        if (r != EngineError::Ok) break;
        ++count;
    }
    model.EndRecordAccess();
    return count == 10'000;
}

void pushdown(benchmark::State& state, bool postgres) {
    using namespace bench::sql;
    if (skippedWithoutDatabases(state, postgres)) return;
    const std::string dsn = postgres ? "KzOrdersPg" : "KzOrdersSqlite";
    Timings ours, theirs;
    std::vector<double> readWall;
    Counts counts;
    for (auto _ : state) {
        const Measured run = inProcess([&] { return groupedRun(dsn, counts); });
        if (run.wall < 0) {
            state.SkipWithError("the report did not run");
            return;
        }
        ours.add(run);
        const Measured read = inProcess([&] { return readOnly(dsn); });
        if (read.wall < 0) {
            state.SkipWithError("the rows could not be read");
            return;
        }
        readWall.push_back(read.wall);
        const Measured client =
            inProcess([&] { return clientCsv(postgres, "select * from big where amount <= 2500 order by day, id"); },
                      CpuOf::Children);
        if (client.wall < 0) {
            state.SkipWithError("the client did not run");
            return;
        }
        theirs.add(client);
        state.SetIterationTime(run.wall);
    }
    state.counters["rows_read"] = static_cast<double>(counts.read);
    state.counters["rows_fetched"] = static_cast<double>(counts.fetched);
    state.counters["rows_printed"] = static_cast<double>(counts.printed);
    state.counters["statements_executed"] = static_cast<double>(counts.executed);
    setClientComparison(state, ours, theirs);
    state.counters["ours_rows_only_s"] = median(readWall);
}

void BM_PushdownSqliteVsSqlite3Csv(benchmark::State& state) { pushdown(state, false); }
void BM_PushdownPostgresVsPsqlCsv(benchmark::State& state) { pushdown(state, true); }

BENCHMARK(BM_PushdownSqliteVsSqlite3Csv)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushdownPostgresVsPsqlCsv)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
