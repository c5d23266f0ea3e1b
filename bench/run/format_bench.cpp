// FormatFieldValue of 1,000,000 numbers (comma style, 2 decimals, thousands
// characters) against snprintf("%.2f") of the same numbers, in the same
// run: the formatter must be at least as fast as the plain C conversion it
// replaces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "model/field_entry.h"
#include "run/value_formatter.h"

namespace {

constexpr std::size_t kCount = 1000000;

// The fixed seed gives both formatters the same values, which have more than two decimals and so
// need rounding.
const std::vector<double>& numbers() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> money(-1e7, 1e7);
        std::vector<double> v(kCount);
        for (double& x : v) x = money(rng);
        return v;
    }();
    return values;
}

kz::run::FieldFormat commaField() {
    kz::run::FieldFormat f;
    f.typeFlags = kz::kFfNumeric;
    f.picture = kz::kNumComma;
    f.width = 12;
    f.decimals = 2;
    return f;
}

// Formats all the numbers in each iteration, reusing one cell and one suffix. The callers differ
// only in the form and the column they pass.
void formatAll(benchmark::State& state, kz::run::ValueForm form, int column) {
    const kz::run::ValueFormatter fmt{kz::run::FormatSettings()};
    const kz::run::FieldFormat field = commaField();
    kz::run::ValueCell cell;
    kz::run::ValueSuffix suffix;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (double v : numbers()) {
            std::uint8_t buf[8];
            // The formatter takes a field's value as raw bytes, so the double is copied into a
            // buffer of its own size.
            std::memcpy(buf, &v, 8);
            bytes += static_cast<std::size_t>(
                fmt.FormatFieldValue(field, kz::run::FieldValue{buf, false}, cell, column, form, &suffix));
        }
        // Using the summed lengths keeps the compiler from dropping the work as unused.
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void BM_FormatFieldValueCell(benchmark::State& state) { formatAll(state, kz::run::ValueForm::Cell, 100); }
void BM_FormatFieldValueText(benchmark::State& state) { formatAll(state, kz::run::ValueForm::Text, -1); }

// The same loop and sum as formatAll, with snprintf as the conversion. Values within ten million
// give at most 12 characters, well inside the buffer.
void BM_SnprintfFixed2(benchmark::State& state) {
    char buf[64];
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (double v : numbers()) bytes += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.2f", v));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// Fixed iterations or repetitions would add a suffix to these names, and the ratio pairs in
// bench_main.cpp, which use the bare names, would no longer match.
BENCHMARK(BM_FormatFieldValueCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatFieldValueText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfFixed2)->Unit(benchmark::kMillisecond);

}  // namespace
