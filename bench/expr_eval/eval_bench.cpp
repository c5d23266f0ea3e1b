// Evaluations per second of typical calculations over changing records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/field_model.h"
#include "services/calendar.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "model/composite.h"

namespace {

using namespace kz;
using namespace kz::expr;

// NAME and DUE keep these values for the whole run; only AMOUNT changes later. TAX has to be
// compiled here, before an expression that calls it.
struct Model : bench::FieldModel {
    Model() : FieldModel(20) {
        std::strcpy(reinterpret_cast<char*>(name->value), "Smith,John");
        writeU32(due->value, std::uint32_t(kz::dayFromYmd(2024, 1, 1)));
        UdfEntry& u = modelUdfs(model).add();
        int pos;
        compileUdf(model, u, "TAX(N_X, N_RATE)", "X * RATE / 100", pos);
    }
    // Copies the code out of the model's work area, so that the caller owns it. An empty vector
    // means the text did not compile.
    std::vector<std::uint8_t> compile(const char* text) {
        CompileOutput out;
        if (compileExpression(model, text, out) != 0) return {};
        std::vector<std::uint8_t> code(out.codeLength);
        std::copy_n(codeArea(model), code.size(), code.begin());
        return code;
    }
};

void runExpression(benchmark::State& state, const char* text) {
    Model m;
    auto code = m.compile(text);
    if (code.empty()) {
        state.SkipWithError("does not compile");
        return;
    }
    Interpreter& in = modelInterpreter(m.model);
    std::uint8_t dest[600];
    std::uint32_t flags;
    double v = 0;
    for (auto _ : state) {
        // AMOUNT runs 0, 1.25, 2.5 and so on, so each evaluation sees a new operand.
        writeDouble(m.amount->value, v);
        v += 1.25;
        // Only a pointer is passed, so the interpreter is not told the length of the code.
        int rc = in.evaluate(code.data(), dest, 0, &flags, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(dest);
    }
    state.SetItemsProcessed(state.iterations());
}

// Here % takes a percentage, not a remainder: AMOUNT 50 gives (58 - 3) / 2 + 5 = 32.5.
void BM_Arithmetic(benchmark::State& s) { runExpression(s, "(AMOUNT * 1.16 - 3) / 2 + AMOUNT % 10"); }
void BM_ConcatCompare(benchmark::State& s) { runExpression(s, "TRIM(NAME) - \", \" + \"x\" = \"Smith*\""); }
// The first 801 evaluations, up to AMOUNT 1000, give 0. At 1001.25, 4 percent of 1001 is 40.04,
// which matches no case, so the default 4 results.
void BM_IifCase(benchmark::State& s) {
    runExpression(s, "IIF(AMOUNT > 1000, CASE(INT(AMOUNT) % 4, 0, 1, 1, 2, 2, 3, 4), 0)");
}
// DUE stays 1 January 2024, so the day count is 91, up to 1 April.
void BM_DateArithmetic(benchmark::State& s) { runExpression(s, "DAYSBTWN(ADDMONS(DUE, 3), DUE) + AMOUNT"); }
void BM_Transform(benchmark::State& s) { runExpression(s, "TRANSFORM(AMOUNT, \"@( $$,$$$,$$$.99\")"); }
void BM_UdfCall(benchmark::State& s) { runExpression(s, "TAX(AMOUNT, 16) + 1"); }

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_ConcatCompare);
BENCHMARK(BM_IifCase);
BENCHMARK(BM_DateArithmetic);
BENCHMARK(BM_Transform);
BENCHMARK(BM_UdfCall);

}  // namespace
