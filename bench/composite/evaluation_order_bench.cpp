// The evaluation order of a large report: 2,000 entries (100 table fields
// of 20 tables, 1,900 calculations reading fields of one or two tables and
// earlier or later calculations) ordered by BuildEvaluationOrder, against
// compiling the same calculations once each.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "tests/xbase/dbf_builder.h"
#include "xbase/xbase_tables.h"

namespace kz::bench {

namespace {

constexpr int kTables = 20;
constexpr int kEntries = 2000;

// Twenty tables T0..T19 of five fields each (K<i> links the tables below);
// table i hangs under table (i - 1) / 2 by record number: the first three
// below the master as scan relations, the rest as look-ups.
struct LargeReport {
    CKzComposite model;
    XbaseTables& tables;
    std::vector<FieldEntry*> calcs;
    bool ready = false;

    LargeReport() : tables(XbaseTables::attach(model)) {
        expr::exprState(model);
        const std::filesystem::path dir = makeScratchFolder("evalorder");
        for (int i = 0; i < kTables; ++i) {
            const std::string n = std::to_string(i);
            test::DbfBuilder b;
            b.fields = {
                {"K" + n, 'N', 6}, {"A" + n, 'N', 6}, {"B" + n, 'C', 10}, {"C" + n, 'N', 8, 2}, {"N" + n, 'N', 6}};
            b.records.push_back(b.record({"1", "2", "text", "3.50", "4"}));
            const std::string file = "T" + n + ".DBF";
            std::ofstream(dir / file, std::ios::binary) << b.bytes();
            std::string path = (dir / file).string();
            int slot = -1;
            if (tables.mfopen(path, slot, true, ("T" + n).c_str()) != EngineError::Ok) return;
            if (i > 0) {
                const int link = index("K" + std::to_string((i - 1) / 2));
                if (tables.SetTableIndex((i - 1) / 2, slot, link, std::string(1, '\xFF'), i <= 3 ? 2 : 0,
                                         kRelNoMatchBlank, "") != EngineError::Ok)
                    return;
            }
        }
        const int fieldCount = static_cast<int>(model.fields.size());
        for (int j = 0; j < kEntries - fieldCount; ++j) {
            FieldEntry* e = model.AddFieldEntry();
            e->name = "X" + std::to_string(j);
            e->exprText = text(j);
            e->fieldFlags = kFfCalculation | kFfUserDefined | kFfUsed | kFfNumeric;
            e->tableSlot = kClassReport;
            calcs.push_back(e);
        }
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        model.BuildRelationTree();
        ready = compileAll();
    }
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
    // Calculation j: fields of two tables, the one before it, and every
    // tenth one a calculation defined later.
    static std::string text(int j) {
        const std::string a = std::to_string(j % kTables), b = std::to_string((j * 7 + 3) % kTables);
        switch (j % 4) {
        case 0: return "A" + a + " + C" + b + " * " + std::to_string(j);
        case 1: return "X" + std::to_string(j - 1) + " + N" + a;
        case 2: return "LEN(TRIM(B" + a + ")) + X" + std::to_string(j - 2);
        default:
            return j % 10 == 3 && j + 4 < kEntries - 100
                       ? "X" + std::to_string(j + 4) + " * 2 + A" + b
                       : "IIF(A" + a + " > X" + std::to_string(j - 1) + ", A" + b + ", " + std::to_string(j) + ")";
        }
    }
    bool compileAll() {
        for (FieldEntry* e : calcs)
            if (expr::recompileField(model, *e, true) != 0) return false;
        return true;
    }
};

}  // namespace

void BM_BuildEvaluationOrder2000(benchmark::State& state) {
    LargeReport r;
    if (!r.ready) {
        state.SkipWithError("the report did not build");
        return;
    }
    for (auto _ : state)
        if (r.model.BuildEvaluationOrder() != nullptr) state.SkipWithError("entries left unordered");
    state.counters["entries"] = static_cast<double>(r.model.fields.size());
    int tables = 0;
    for (const auto& t : r.model.tables) tables += t ? 1 : 0;
    state.counters["tables"] = tables;
}

void BM_Compile2000(benchmark::State& state) {
    LargeReport r;
    if (!r.ready) {
        state.SkipWithError("the report did not build");
        return;
    }
    for (auto _ : state)
        if (!r.compileAll()) state.SkipWithError("a calculation did not compile");
    state.counters["calculations"] = static_cast<double>(r.calcs.size());
}

}  // namespace kz::bench
