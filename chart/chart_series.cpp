// A chart series: its stored form and its check.
#include "chart/chart_series.h"

namespace kz::chart {

// Stores, checks and renumbers the field references of one chart series, where -1 stands for an
// unset field. The twelve numbers are written and read in one fixed order, so write and read must
// change together. After reading, the references are stored numbers until ResolveFields turns them
// into field positions, which Check, ReplaceField and DeleteFieldIndex then work on. Resolving and
// replacing also renew the key type codes, since these depend on the fields.
void ChartList::write(ChartArchiveWriter& out) const {
    out.i32(labelType).i32(sortType).i32(valueField).i32(labelField).i32(sortField).i32(sortAscending);
    out.i32(subValueField).i32(subLabelField).i32(subSortField).i32(subLabelType).i32(subSortType);
    out.i32(subSortAscending);
}

void ChartList::read(ChartArchiveReader& in) {
    labelType = in.i32();
    sortType = in.i32();
    valueField = in.i32();
    labelField = in.i32();
    sortField = in.i32();
    sortAscending = in.i32();
    // The sub-category numbers go into locals first, so the reader moves past them even when they
    // are not taken; the members then keep the values they had.
    const int subValue = in.i32(), subLabel = in.i32(), subSort = in.i32();
    subLabelType = in.i32();
    subSortType = in.i32();
    const int subAscending = in.i32();
    if (subValue != -1 && subLabel != -1 && subSort != -1) {
        subValueField = subValue;
        subLabelField = subLabel;
        subSortField = subSort;
        subSortAscending = subAscending;
    }
}

ChartCheck ChartList::Check(ChartReportServices& report) {
    if (valueField == -1 || labelField == -1 || sortField == -1) return ChartCheck::MissingFields;
    // valueField is set by now, so a series without a sub-category, whose subValueField is -1,
    // cannot match here.
    if (valueField == subValueField) return ChartCheck::SubCategoryIsValue;
    ChartCheck result = ChartCheck::Ok;
    if (!report.isNumericField(valueField)) {
        result = ChartCheck::NotNumeric;
    } else {
        valueLevel = report.fieldLevel(valueField);
        report.markChartField(valueField, valueLevel - 1);
    }
    if (!hasSubCategory()) return result;
    if (subLabelField == -1 || subSortField == -1) return ChartCheck::IncompleteSubCategory;
    if (!report.isNumericField(subValueField)) return ChartCheck::NotNumeric;
    const int subLevel = report.fieldLevel(subValueField);
    report.markChartField(subValueField, subLevel - 1);
    // Equal levels are refused too: with the value at level 2, a sub-category value needs level 3
    // or more.
    if (subLevel <= valueLevel) result = ChartCheck::SubCategoryNotDeeper;
    return result;
}

namespace {

template <typename F>
void eachField(ChartList& s, F f) {
    // The callback gets each field by reference, so it can change the series in place.
    for (int* id : {&s.valueField, &s.labelField, &s.sortField, &s.subValueField, &s.subLabelField, &s.subSortField})
        f(*id);
}

void renewTypes(ChartList& s, const ChartReportServices& report) {
    s.labelType = s.labelField == -1 ? 0 : report.keyTypeCode(s.labelField);
    s.sortType = s.sortField == -1 ? 0 : report.keyTypeCode(s.sortField);
    s.subLabelType = s.subLabelField == -1 ? 0 : report.keyTypeCode(s.subLabelField);
    s.subSortType = s.subSortField == -1 ? 0 : report.keyTypeCode(s.subSortField);
}

}  // namespace

bool ChartList::ResolveFields(const ChartReportServices& report) {
    bool all = true;
    eachField(*this, [&](int& id) {
        // An unset field does not count as missing. Resolve only once after reading, because a
        // second call would take positions for stored numbers.
        if (id == -1) return;
        const auto at = report.fieldOfStoredNumber(id);
        id = at ? *at : -1;
        all = all && at.has_value();
    });
    renewTypes(*this, report);
    return all;
}

void ChartList::ReplaceField(const ChartReportServices& report, int oldField, int newField) {
    // oldField must not be -1, or every unset field would become newField.
    eachField(*this, [&](int& id) {
        if (id == oldField) id = newField;
    });
    renewTypes(*this, report);
}

bool ChartList::DeleteFieldIndex(int field) {
    bool kept = true;
    // Deleting field 5 turns references 2, 5 and 7 into 2, -1 and 6. The type codes are left as
    // they were.
    eachField(*this, [&](int& id) {
        if (id == field) {
            id = -1;
            kept = false;
        } else if (id > field) {
            --id;
        }
    });
    return kept;
}

bool ChartList::usesField(int field) const {
    // Without the test for -1, any series with an unset field would seem to use it.
    return field != -1 && (valueField == field || labelField == field || sortField == field || subValueField == field ||
                           subLabelField == field || subSortField == field);
}

}  // namespace kz::chart
