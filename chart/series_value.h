#pragma once
// A value read from the run becoming a point of a series. Most records of a
// chart with sub-categories bring a sub-category labelled by its own sort
// key, a number, date or logical value: that case reads its key and joins
// its node here, inline and over the run's own type, so that the run's
// values (a final class) are read without a virtual call; every other case
// goes to addSeriesKeys.
#include <cstdint>

#include "chart/chart_series.h"

namespace kz::chart {

// A sub-category labelled by its sort key, of a type that is not text.
inline bool subKeyIsNumber(const ChartList& s) {
    return s.subLabelField == s.subSortField && s.subLabelType == s.subSortType && isNumberKeyType(s.subSortType);
}

// The sub-category point of such a series: its key read as a number and a
// day, no key made.
template <class Run>
bool addSubNumber(ChartList& s, const ChartPlace& place, const Run& run, int kind, double value,
                  const TotalParts& parts) {
    double number = 0;
    std::int32_t day = 0;
    if (!run.numberKey(s.subSortField, s.subSortType, number, day)) return false;
    s.data.pending.addNumber(run, s.subSortType, place.subCombine, kind, number, day, value, parts);
    return true;
}

// The point of a value already read: as addSeriesKeys.
template <class Run>
bool addSeriesValue(ChartList& s, const ChartPlace& place, const Run& run, bool isValue, int kind, double value,
                    const TotalParts& parts, int breakLevel) {
    if (!isValue && subKeyIsNumber(s)) return addSubNumber(s, place, run, kind, value, parts);
    return addSeriesKeys(s, place, run, isValue, kind, value, parts, breakLevel);
}

}  // namespace kz::chart
