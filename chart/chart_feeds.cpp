// Chart fields' values handed to their series along a plan made per run.
#include "chart/chart_feeds.h"

#include "chart/series_value.h"

namespace kz::chart {

// Sorts the series of the title, group header, group footer and summary charts by the fields they
// take, then hands each field's value to them as records pass. plan() runs first: feedOf_ maps a
// field number to an entry of feeds_, and each entry holds the total kind and two target lists,
// one per pass. feed() follows that index, reads the value once and gives it to every target of
// the current pass. Targets point straight at the charts' series, so those must stay alive and in
// place until the next plan().
void ChartFeeds::plan(const std::vector<CKzChart*>& charts, const RunChartValues& run) {
    feeds_.clear();
    feedOf_.clear();
    for (CKzChart* chart : charts) {
        const bool beforeData = chart->bandCode == kBandTitle || isGroupHeaderBand(chart->bandCode);
        if (!beforeData && !isGroupFooterBand(chart->bandCode) && chart->bandCode != kBandSummary) continue;
        const ChartPlace place = chart->place();
        for (ChartList& s : chart->series) {
            auto add = [&](int field, bool isValue) {
                if (static_cast<std::size_t>(field) >= feedOf_.size())
                    feedOf_.resize(static_cast<std::size_t>(field) + 1, -1);
                // Taken after the resize, which could move the vector's storage. Growing feeds_
                // below does not affect it.
                int& at = feedOf_[static_cast<std::size_t>(field)];
                if (at < 0) {
                    at = static_cast<int>(feeds_.size());
                    feeds_.push_back(Feed{run.totalKind(field), {}, {}});
                }
                Feed& f = feeds_[static_cast<std::size_t>(at)];
                (beforeData ? f.beforeData : f.afterData).push_back(Target{&s, place, isValue});
            };
            bool isValue = false;
            if (s.valueField >= 0 && takesValue(s, place, s.valueField, isValue)) add(s.valueField, true);
            // A sub-category value that is the value field itself is taken as the value only.
            if (s.subValueField >= 0 && s.subValueField != s.valueField &&
                takesValue(s, place, s.subValueField, isValue))
                add(s.subValueField, false);
        }
    }
}

void ChartFeeds::feed(const RunChartValues& run, int field) {
    if (field < 0 || static_cast<std::size_t>(field) >= feedOf_.size() || !run.collecting()) return;
    const int at = feedOf_[static_cast<std::size_t>(field)];
    const int pass = run.passNumber();
    if (at < 0 || (pass != 2 && pass != 3)) return;
    const Feed& f = feeds_[static_cast<std::size_t>(at)];
    // Pass 2 serves charts that are output ahead of their data, pass 3 those output after it.
    const std::vector<Target>& targets = pass == 2 ? f.beforeData : f.afterData;
    if (targets.empty()) return;
    double value = 0;
    TotalParts parts;
    // Nothing reaches a series when the run has no value to give.
    if (!run.chartValue(field, f.kind, value, parts)) return;
    int breakLevel = -1;  // found for category points only: sub-category records, the most frequent, need none
    for (const Target& t : targets) {
        if (t.isValue && breakLevel < 0) breakLevel = CKzChart::DataGroupLevel(run);
        addSeriesValue(*t.series, t.place, run, t.isValue, f.kind, value, parts, t.isValue ? breakLevel : 9);
    }
}

}  // namespace kz::chart
