// A chart during a run: collecting values and handing out drawing arrays.
#include <cmath>
#include <iterator>
#include <limits>

#include "chart/kz_chart.h"

namespace kz::chart {

namespace {
// Collects record values into a chart's series during a run and turns them into drawing arrays.
// AddRecordData takes one field's value at a time while collecting is on: title and group header
// charts take theirs in pass 2, group footer and summary charts in pass 3. The values stay in each
// series' data until BuildSeriesArrays reads them. Footer and summary charts then drop that data
// once used, while header charts keep it until ResetData.
bool drawnAfterData(int band) { return isGroupFooterBand(band) || band == kBandSummary; }
}  // namespace

ChartPlace CKzChart::place() const {
    return ChartPlace{bandCode, level, combineDuplicates != 0, subCombineDuplicates != 0};
}

int CKzChart::DataGroupLevel(const ChartRunValues& run) {
    // The outermost broken group wins. With groups 0 and 1 defined, a break in 1 alone gives 1 and
    // no break gives 9, found at undefined group 2; 8 means all eight are defined and none broke.
    for (int g = 0; g < 8; ++g) {
        if (run.groupBroke(g)) return g;
        if (!run.groupDefined(g)) return 9;
    }
    return 8;
}

void CKzChart::AddRecordData(const ChartRunValues& run, int field) {
    if (!run.collecting()) return;
    const int pass = run.passNumber();
    const bool beforeData = bandCode == kBandTitle || isGroupHeaderBand(bandCode);
    if (!((pass == 2 && beforeData) || (pass == 3 && drawnAfterData(bandCode)))) return;
    // The break level only matters to category nodes: sub-category records,
    // the most frequent, do not look for it.
    int breakLevel = -1;
    const ChartPlace where{bandCode, level, combineDuplicates != 0, subCombineDuplicates != 0};
    for (auto& s : series) {
        if (s.valueField == field) {
            if (breakLevel < 0) breakLevel = DataGroupLevel(run);
            addSeriesRecordData(s, where, run, field, breakLevel);
        } else if (s.hasSubCategory() && s.subValueField == field) {
            addSeriesRecordData(s, where, run, field, 9);
        }
    }
}

bool CKzChart::BuildSeriesArrays(const ChartRunValues& run, ChartArrays& out) {
    out = ChartArrays{};
    if (series.empty()) return false;
    const ChartPlace where = place();
    std::vector<SeriesArrays> per(series.size());
    bool ok = true;
    std::size_t i = 0;
    // The build call stands left of && so that every series is built even after one has failed.
    for (auto& s : series) ok = buildDrawArrays(s, where, run, per[i++]) && ok;
    if (!ok) return false;
    if (series.size() == 1) {
        auto& a = per.front();
        out.points = a.points;
        out.series = a.legendCount;
        out.values = std::move(a.values);
        out.labels = std::move(a.labels);
        out.seriesLabels = std::move(a.legendLabels);
        return true;
    }
    // Several series share the first one's points; a shorter series leaves gaps.
    const std::size_t n = per.size(), points = static_cast<std::size_t>(per.front().points);
    out.points = per.front().points;
    out.series = static_cast<int>(n);
    out.values.assign(points * n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t j = 0; j < n; ++j) {
        const auto& a = per[j];
        // A series with sub-categories holds legendCount values per point, and only the first of
        // each point is taken. The minimum of 1 keeps the index moving when there is no legend.
        const std::size_t stride = static_cast<std::size_t>(std::max(1, a.legendCount));
        const std::size_t have = std::min(points, static_cast<std::size_t>(a.points));
        // Values lie point by point: with two series, point 3 of series 1 lands at 3 * 2 + 1 = 7.
        // Points beyond the first series' count are dropped.
        for (std::size_t p = 0; p < have && p * stride < a.values.size(); ++p)
            out.values[p * n + j] = a.values[p * stride];
    }
    out.labels = std::move(per.front().labels);
    for (const auto& s : series) out.seriesLabels.push_back(run.fieldName(s.valueField));
    // The first series keeps its data here; ResetSeriesAfterOutput can drop it later.
    if (drawnAfterData(bandCode))
        for (auto it = std::next(series.begin()); it != series.end(); ++it) it->data.reset();
    return true;
}

void CKzChart::ResetData() {
    for (auto& s : series) s.data.reset();
}

void CKzChart::ResetSeriesAfterOutput(int n) {
    if (!drawnAfterData(bandCode) || n < 0 || n >= static_cast<int>(series.size())) return;
    std::next(series.begin(), n)->data.reset();
}

}  // namespace kz::chart
