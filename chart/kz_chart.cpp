// The chart object: settings, font sizes, series and the check before a run.
#include "chart/kz_chart.h"

#include <algorithm>

#include "chart/chart_type_fields.h"
#include "services/calendar.h"

namespace kz::chart {

bool isThreeDGraph(int chartType) {
    return chartType == kGraphPie3D || chartType == kGraphBar3D || chartType == kGraphLine3D ||
           chartType == kGraphArea3D;
}

int boundedFontSizePosition(int position) {
    // Positions 0 to 6 pass unchanged; -1 or 7 gives 3, so the result can always index the table.
    return position >= 0 && position < static_cast<int>(kChartFontSizes.size()) ? position : kDefaultFontSizePosition;
}

namespace {

int positionOf(int size) {
    const auto* it = std::find(kChartFontSizes.begin(), kChartFontSizes.end(), size);
    // Size 150 gives 4; a size between two entries, such as 120, gives -1 and is not rounded.
    return it == kChartFontSizes.end() ? -1 : static_cast<int>(it - kChartFontSizes.begin());
}

bool validPosition(int p) { return p >= 0 && p < static_cast<int>(kChartFontSizes.size()); }

}  // namespace

// The two limits have no initializer in the class, so they must be set here.
CKzChart::CKzChart() : rangeMin(kBlankNumber), rangeMax(kBlankNumber) {}

void CKzChart::SetFontSizes(int title, int axis, int label, int legendPos) {
    if (validPosition(title)) titleSize = kChartFontSizes[title];
    if (validPosition(axis)) xAxisSize = yAxisSize = zAxisSize = kChartFontSizes[axis];
    if (validPosition(label)) labelSize = kChartFontSizes[label];
    if (validPosition(legendPos)) legendSize = kChartFontSizes[legendPos];
}

void CKzChart::GetFontSizeIndexes(int& title, int& axis, int& label, int& legendPos) const {
    auto get = [](int size, int& position) {
        // The caller's position is the fallback: size 200 gives 5 whatever was passed in, while
        // size 120 keeps a passed 2 and turns a passed 9 into 3.
        if (const int p = positionOf(size); p >= 0) position = p;
        position = boundedFontSizePosition(position);
    };
    get(titleSize, title);
    get(xAxisSize, axis);
    get(labelSize, label);
    get(legendSize, legendPos);
}

int CKzChart::FontSizeIndex(int value) {
    // Positions and sizes cannot be confused, because the smallest size is 25: 4 stays 4, 25
    // becomes 0, 300 becomes 6 and 120 comes back as 120.
    if (value >= 0 && value <= 7) return value;
    const int p = positionOf(value);
    return p >= 0 ? p : value;
}

std::string CKzChart::faceOr(const std::string& element) const {
    if (!element.empty()) return element;
    return baseFont.empty() ? std::string("Arial") : baseFont;
}

ChartList* CKzChart::AddSeries(ChartReportServices& report, int labelField, int valueField, int sortField,
                               int ascending, int subLabelField, int subValueField, int subSortField,
                               int subAscending) {
    // Checked before anything is built, so a refused call leaves the chart as it was.
    if (!report.fieldExists(valueField) || !report.fieldExists(labelField) || !report.fieldExists(sortField))
        return nullptr;
    ChartList s;
    s.valueField = valueField;
    s.labelField = labelField;
    s.labelType = report.keyTypeCode(labelField);
    s.sortField = sortField;
    s.sortType = report.keyTypeCode(sortField);
    s.sortAscending = ascending;
    // With one of the three unset, the other two are ignored and the series keeps its sub-category
    // defaults.
    if (subLabelField != -1 && subValueField != -1 && subSortField != -1) {
        s.subValueField = subValueField;
        s.subLabelField = subLabelField;
        s.subLabelType = report.keyTypeCode(subLabelField);
        s.subSortField = subSortField;
        s.subSortType = report.keyTypeCode(subSortField);
        s.subSortAscending = subAscending;
    }
    series.push_back(s);
    // The series are a std::list, so this pointer stays good when others are added or erased,
    // until this series itself is erased.
    return &series.back();
}

// The type fields of scatter, high-low-close and bubble charts follow the
// series' fields through every renumbering.
bool CKzChart::ResolveSeriesFields(const ChartReportServices& report) {
    bool all = true;
    // The call stands before the && so that every series is resolved even after one has failed.
    for (auto& s : series) all = s.ResolveFields(report) && all;
    eachTypeField(*this, [&](int& id) {
        // An unset slot is normal and does not count as a lost field.
        if (id == -1) return;
        const auto at = report.fieldOfStoredNumber(id);
        // A field that is gone leaves -1, which eachTypeField stores as 0, and makes the result
        // false.
        id = at ? *at : -1;
        all = all && at.has_value();
    });
    return all;
}

void CKzChart::ReplaceSeriesField(const ChartReportServices& report, int oldField, int newField) {
    for (auto& s : series) s.ReplaceField(report, oldField, newField);
    eachTypeField(*this, [&](int& id) {
        if (id == oldField) id = newField;
    });
}

bool CKzChart::DeleteSeriesField(int field) {
    bool all = true;
    // As in ResolveSeriesFields, the call comes first so that no series is skipped after a
    // failure.
    for (auto& s : series) all = s.DeleteFieldIndex(field) && all;
    eachTypeField(*this, [&](int& id) {
        if (id == field) {
            id = -1;
            all = false;
        } else if (id > field) {
            // Fields behind the deleted one move down by one: deleting field 4 turns 6 into 5 and
            // leaves 3 alone.
            --id;
        }
    });
    return all;
}

// Checks the placement first, then each series, then the levels of the series against each other
// and the band. A placement error takes precedence over a series error. The call also changes the
// chart, whatever it returns: band code, level and the list of series may differ afterwards.
ChartCheck CKzChart::Validate(ChartReportServices& report, const ChartFrame& frame, int& bandLine) {
    if (series.empty()) return ChartCheck::MissingFields;
    const ChartList& first = series.front();
    ChartCheck code = ChartCheck::Ok;
    // This case skips the band lookup below, so bandLine, bandCode and level keep their earlier
    // values.
    if (series.size() > 1 && first.hasSubCategory()) code = ChartCheck::SeveralSeriesWithSubCategory;
    if (code == ChartCheck::Ok) {
        // A chart outside every band line keeps the band it had.
        if (auto hit = report.bandLineAt(anchor == 0 ? frame.top : frame.bottom)) {
            bandLine = hit->line;
            bandCode = hit->bandCode;
        }
        // The level is renewed only when the band is accepted; a refused band leaves the old level
        // beside the new band code.
        if (bandCode == kBandRecord && first.hasSubCategory())
            code = ChartCheck::SubCategoryInRecordBand;
        else if (bandCode == kBandPageHeader || bandCode == kBandPageFooter)
            code = ChartCheck::InPageHeaderOrFooter;
        else
            level = chartBandLevel(bandCode);
    }

    ChartCheck kept = ChartCheck::Ok;
    bool removed = false;
    // This runs even after a placement error, so failing series are dropped in any case. Erasing
    // returns the next element, hence the step forward only in the other branch.
    for (auto it = series.begin(); it != series.end();) {
        kept = it->Check(report);
        if (kept != ChartCheck::Ok) {
            it = series.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // When the last series checked was dropped for missing fields, the chart may still run on the
    // series that remain. With none left, the code stands.
    if (removed && !series.empty() && kept == ChartCheck::MissingFields) kept = ChartCheck::Ok;
    if (code == ChartCheck::Ok) code = kept;
    // The level checks read series.front(), so an empty list must not get past here.
    if (code != ChartCheck::Ok || series.empty()) return code;

    const int firstLevel = series.front().valueLevel;
    // For a header at level 2, values of level 1 are refused and values of level 2 or deeper pass.
    if (firstLevel < level && isGroupHeaderBand(bandCode)) return ChartCheck::ShallowerThanHeader;
    for (const auto& s : series)
        if (s.valueLevel != firstLevel) return ChartCheck::SeriesLevelsDiffer;
    return ChartCheck::Ok;
}

// The order of these calls is the stored format and must match read() item by item. The full
// layout is written, with no version number in it; whoever calls read() has to supply that.
void CKzChart::write(ChartArchiveWriter& out) const {
    out.i32(level).i32(bandCode).i32(anchor);
    out.text(chartTitle).text(categoryTitle).text(valueTitle).text(depthTitle).text(baseFont);
    out.i32(legend).i32(horizontalGrid).i32(verticalGrid).i32(palette).i32(chartType).i32(chartStyle);
    for (int r : reserved) out.i32(r);
    out.i32(titleSize).i32(xAxisSize).i32(yAxisSize).i32(zAxisSize).i32(legendSize).i32(labelSize);
    out.i32(horizontalBars).i32(combineDuplicates).i32(subCombineDuplicates).i32(labelPoints);
    out.i32(valueTitleDirection).f64(rangeMin).f64(rangeMax).i32(rangeMode);
    // The count goes directly before the series, because read() needs it to know how many follow.
    out.i32(static_cast<std::int32_t>(series.size()));
    for (const auto& s : series) s.write(out);
    out.i32(styleFlags);
    out.text(titleFont).text(axisFont).text(labelFont).text(legendFont);
}

bool CKzChart::read(ChartArchiveReader& in, int version) {
    // The least room a stored series takes, 48 bytes, used below to bound the count.
    constexpr std::size_t kStoredSeriesBytes = 12 * 4;
    level = in.i32();
    bandCode = in.i32();
    anchor = in.i32();
    chartTitle = in.text();
    categoryTitle = in.text();
    valueTitle = in.text();
    depthTitle = in.text();
    baseFont = in.text();
    legend = in.i32();
    horizontalGrid = in.i32();
    verticalGrid = in.i32();
    palette = in.i32();
    chartType = in.i32();
    chartStyle = in.i32();
    for (int& r : reserved) r = in.i32();
    titleSize = in.i32();
    xAxisSize = in.i32();
    yAxisSize = in.i32();
    zAxisSize = in.i32();
    legendSize = in.i32();
    labelSize = in.i32();
    // A field that the version lacks takes no bytes, so it must not be read, or everything after
    // it would shift. A version 3 chart, for example, has both values up to combineDuplicates and
    // gets 1 for labelPoints without reading.
    horizontalBars = version >= 2 ? in.i32() : 0;
    combineDuplicates = version >= 3 ? in.i32() : 1;
    subCombineDuplicates = version >= 4 ? in.i32() : 1;
    labelPoints = version >= 4 ? in.i32() : 1;
    valueTitleDirection = version >= 4 ? in.i32() : 0;
    rangeMin = version >= 4 ? in.f64() : kBlankNumber;
    rangeMax = version >= 4 ? in.f64() : kBlankNumber;
    rangeMode = version >= 5 ? in.i32() : 0;
    // With 100 bytes left, 100 / 48 allows 2 series and a count of 3 is refused. Dividing the
    // bytes left avoids the overflow that multiplying the count could cause. A refusal leaves the
    // old series in place, though the settings above are already overwritten.
    const std::int32_t count = in.i32();
    // A count the bytes cannot hold is a damaged record, not a reason to
    // make millions of series.
    if (in.bad() || count < 0 || static_cast<std::size_t>(count) > in.left() / kStoredSeriesBytes) return false;
    // Reading into a chart already in use must replace its series, not add to them.
    series.clear();
    for (std::int32_t i = 0; i < count; ++i) series.emplace_back().read(in);
    styleFlags = version >= 6 ? in.i32() : 0;
    if (version >= 6) {
        titleFont = in.text();
        axisFont = in.text();
        labelFont = in.text();
        legendFont = in.text();
    } else {
        titleFont = axisFont = labelFont = legendFont = "Arial";
    }
    // Asked again because the series and the faces are read after the first check.
    return !in.bad();
}

}  // namespace kz::chart
