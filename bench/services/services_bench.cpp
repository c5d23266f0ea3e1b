// Speed of the value services the run calls per record: wildcard matching
// (including patterns that are exponential for a backtracking matcher),
// text comparison through the hooks and date parsing.
#include <benchmark/benchmark.h>

#include <string>

#include "services/collation.h"
#include "services/date_text.h"

namespace {

// Each benchmark repeats one call on fixed input, with the setup kept outside the timed loop. The
// text comparison hooks are state the benchmarks share: those that need the default rules restore
// them first, and those that install sort tables restore the defaults when done. The worst-case
// matching runs over growing texts, so that the growth of its time can be fitted as well as its
// speed.
void BM_WildcardTypical(benchmark::State& state) {
    kz::restoreDefaultComparisonHooks();
    const std::string text = "SMITHSONIAN INSTITUTION, WASHINGTON";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::wildcardMatch("SMITH*WASH?NGTON", text.c_str()));
    }
}
BENCHMARK(BM_WildcardTypical);

// Many stars and a text that almost matches: the worst case.
void worstCaseMatch(benchmark::State& state) {
    // The text is all 'a', so the closing "*b" can't match. A plain backtracking matcher would try
    // every placement of the 12 a's first: more than 3 trillion for 64 characters.
    std::string pattern;
    for (int i = 0; i < 12; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::wildcardMatch(pattern.c_str(), text.c_str()));
    }
    state.SetComplexityN(state.range(0));
}

void BM_WildcardWorstCase(benchmark::State& state) {
    kz::restoreDefaultComparisonHooks();
    worstCaseMatch(state);
}
// Text lengths 64, 256, 1024 and 4096; Complexity() fits the times to the N set in worstCaseMatch.
BENCHMARK(BM_WildcardWorstCase)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

// The same worst case with collation tables that hold expansions: the
// matcher then walks the reachable text positions instead of backtracking.
void BM_WildcardWorstCaseCollated(benchmark::State& state) {
    kz::SortOrderTables t;
    t.expansions = {{0xDF, 's', 's'}};
    // Equals the number of entries in the list above, as do the counts in BM_CompareSortOrder;
    // keep them in step.
    t.expansionsNoCase = 1;
    kz::installSortOrderTables(t);
    worstCaseMatch(state);
    kz::restoreDefaultComparisonHooks();
}
BENCHMARK(BM_WildcardWorstCaseCollated)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_CompareBytes(benchmark::State& state) {
    kz::restoreDefaultComparisonHooks();
    const std::string a = "MUELLER-LUEDENSCHEIDT GMBH & CO KG";
    // Apart from case, only the last of the 34 characters differs, so a comparison that ignores
    // case has to read to the end.
    const std::string b = "mueller-luedenscheidt gmbh & co kh";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::textCompare(a.c_str(), b.c_str(), false, true));
    }
}
BENCHMARK(BM_CompareBytes);

void BM_CompareSortOrder(benchmark::State& state) {
    kz::SortOrderTables t;
    t.expansions = {{0xDF, 's', 's'}, {0xE6, 'a', 'e'}};
    t.expansionsNoCase = 2;
    t.secondary = {{0xE9, 'e'}, {0xFC, 'u'}, {0xF6, 'o'}, {0xE4, 'a'}};
    t.secondaryNoCase = 4;
    t.primary = {{0xC6, 'A'}};
    kz::installSortOrderTables(t);
    // The literal is split because a hex escape takes in all the hex digits that follow: the D
    // after \xDC and the E after \xDF would join it.
    const std::string a =
        "M\xDCLLER-L\xDC"
        "DENSCHEIDT STRA\xDF"
        "E";
    const std::string b = "mueller-luedenscheidt strasse";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::textCompare(a.c_str(), b.c_str(), true, true));
    }
    // Without this the tables would stay installed for whatever compares text next.
    kz::restoreDefaultComparisonHooks();
}
BENCHMARK(BM_CompareSortOrder);

void BM_WindowsCompare(benchmark::State& state) {
    // The two differ only in the hyphen and in case.
    const std::string a = "co-operative society";
    const std::string b = "Cooperative Society";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::windowsCompare(a.c_str(), b.c_str(), false));
    }
}
BENCHMARK(BM_WindowsCompare);

void BM_ParseDate(benchmark::State& state) {
    const kz::DateTimeTextSettings s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::parseDate("12/31/1998", s));
    }
}
BENCHMARK(BM_ParseDate);

void BM_ParseDateTime(benchmark::State& state) {
    const kz::DateTimeTextSettings s;
    double time = 0;
    kz::DayNumber day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::parseDateTime("12/31/1998 1:45 pm", s, time, day));
    }
}
BENCHMARK(BM_ParseDateTime);

}  // namespace
