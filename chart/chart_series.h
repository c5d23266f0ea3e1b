#pragma once
// One data series of a chart: the fields that give its values, its category
// label and sort key, and an optional sub-category with its own three fields.
#include "chart/chart_archive.h"
#include "chart/chart_check.h"
#include "chart/chart_collect.h"

namespace kz::chart {

// ChartList: one series of a chart (its value, label and sort fields, an
// optional sub-category, the level of its value field); stored as twelve
// 32-bit numbers.
class ChartList {
public:
    int labelType = 0, sortType = 0;  // key type codes (ChartReportServices::keyTypeCode)
    int valueField = -1, labelField = -1, sortField = -1;
    int sortAscending = 1;
    int subLabelType = 0, subSortType = 0;
    int subValueField = -1, subLabelField = -1, subSortField = -1;  // all three set or none
    int subSortAscending = 1;
    int valueLevel = 0;
    SeriesData data;  // what the series collected in this run

    bool hasSubCategory() const { return subValueField != -1; }

    void write(ChartArchiveWriter& out) const;
    // Takes the stored fields; the sub-category only when all three of its
    // fields are set. Type codes are kept as stored (renewed on resolving).
    void read(ChartArchiveReader& in);

    // ChartList::Check: the series' own check (fields set, numeric values,
    // sub-category deeper than the value); marks its value fields as chart
    // fields and keeps the value field's level.
    ChartCheck Check(ChartReportServices& report);

    // ChartList::ResolveFields: the stored field numbers of a report just
    // read become field positions (a number not found -1) and the key type
    // codes are renewed. True when all were found.
    bool ResolveFields(const ChartReportServices& report);
    // ReplaceField: every use of one field becomes another (type codes renewed).
    void ReplaceField(const ChartReportServices& report, int oldField, int newField);
    // DeleteFieldIndex: a deleted field's uses become -1 and the fields after
    // it move down one. False when the series used it.
    bool DeleteFieldIndex(int field);
    bool usesField(int field) const;
};

}  // namespace kz::chart
