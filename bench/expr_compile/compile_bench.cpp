// Compile time of a report-sized set of calculations: 500 texts of the kinds
// reports hold, compiled and sized one by one, and defined through the
// field dictionary (with its checks) into an empty report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/compile/sizing.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace {

using namespace kz;
using namespace kz::expr;

// The entries are tied to slot 0, not to the index just returned, so this expects a model with no
// tables yet. A type of 0 leaves NAME and CITY without a type flag; the texts use both as strings.
void addTables(CKzComposite& model) {
    int t = model.AddTableSlot();
    model.Slot(t)->alias = "CUST";
    const char* names[] = {"NAME", "CITY", "AMOUNT", "RATE", "QTY", "DUE", "PAID", "NOTES"};
    std::uint32_t types[] = {0, 0, kFfNumeric, kFfNumeric, kFfNumeric, kFfDate, kFfLogical, kFfMemo};
    for (int i = 0; i < 8; ++i) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = names[i];
        e->tableSlot = 0;
        e->fieldFlags = types[i];
        e->width = e->displayWidth = 12;
    }
}

// The ten shapes take turns and the running number keeps all 500 texts distinct: i = 0 ends the
// first shape in + 0, i = 10 in + 10. Each shape is a format string given one int, so it must hold
// exactly one %d.
std::vector<std::string> reportTexts() {
    const char* shapes[] = {
        "AMOUNT * RATE / 100 + %d",
        "IIF(PAID, AMOUNT, 0) + %d",
        "TRIM(NAME) + ', ' + CITY + STR(%d)",
        "CASE(QTY, 1, 'one', 2, 'two', %d, 'many', 'other')",
        "DUE + %d",
        "IIF(DUE > {01/01/2005} .AND. .NOT. PAID, 'late', 'ok') + STR(%d, 4)",
        "ROUND(AMOUNT * 1.08, 2) - %d",
        "INLIST(QTY, 1, 2, 3, %d)",
        "UPPER(LEFT(NAME, 1)) + LOWER(SUBSTR(NAME, 2)) + STR(%d)",
        "MAX(AMOUNT, %d) * MIN(RATE, 5)",
    };
    std::vector<std::string> texts;
    char buf[200];
    for (int i = 0; i < 500; ++i) {
        std::snprintf(buf, sizeof buf, shapes[i % 10], i);
        texts.emplace_back(buf);
    }
    return texts;
}

void BM_Compile500(benchmark::State& state) {
    CKzComposite model;
    addTables(model);
    FieldEntry* calc = model.AddFieldEntry();
    calc->name = "CALC";
    calc->fieldFlags = kFfUserDefined | kFfCalculation;
    calc->tableSlot = 255;
    auto texts = reportTexts();
    for (auto _ : state) {
        for (const auto& t : texts) {
            CompileOutput out;
            if (compileExpression(model, t, out, calc) != 0) {
                state.SkipWithError(t.c_str());
                return;
            }
            // One entry serves every text, so the previous text's type bits are cleared before the
            // new result type goes in, ahead of the sizing that is handed this entry.
            calc->fieldFlags = (calc->fieldFlags & ~kFfTypeMask) | (out.typeFlags & kFfTypeMask);
            // The code is read from the model's work area, where the compile left it, so this must
            // come before the next compile.
            computeExpressionWidth(model, codeArea(model), out.codeLength, *calc);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}
BENCHMARK(BM_Compile500)->Unit(benchmark::kMillisecond);

void BM_Define500(benchmark::State& state) {
    auto texts = reportTexts();
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass defines C0 to C499, so it needs a fresh model without the names of the pass
        // before.
        CKzComposite model;
        addTables(model);
        state.ResumeTiming();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            FieldDefinitionRequest req;
            req.name = "C" + std::to_string(i);
            req.expression = texts[i];
            int affected = 0;
            // Nonzero means the definition was refused; only a request that passed is applied.
            if (prepareFieldDefinition(model, req, affected) != 0) {
                state.SkipWithError(texts[i].c_str());
                return;
            }
            applyFieldDefinition(model, req);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(texts.size()));
}
BENCHMARK(BM_Define500)->Unit(benchmark::kMillisecond);

}  // namespace
