#pragma once
// The fields a scatter, high-low-close or bubble chart reads beside its
// series: the X field; the open, high, low, close and label fields; the X,
// Y and diameter fields. A chart keeps them in its reserved values, each as
// the field's number + 1, so that 0 (what every other chart stores there)
// is "no field".
#include <vector>

#include "chart/kz_chart.h"

namespace kz::chart {

// How many fields the chart type takes this way (1, 5 or 3; 0 for others).
int typeFieldCount(int chartType);

// The field of a slot (0 to typeFieldCount - 1), -1 none.
int typeField(const CKzChart& chart, int slot);
void setTypeField(CKzChart& chart, int slot, int field);

// Calls fn(field) with each field slot of the chart's type, as a field
// number (-1 none) that fn may change; the slot is stored again after.
template <class F>
void eachTypeField(CKzChart& chart, F fn) {
    for (int slot = 0; slot < typeFieldCount(chart.chartType); ++slot) {
        int field = typeField(chart, slot);
        fn(field);
        setTypeField(chart, slot, field);
    }
}

// Every field the chart reads (its series' fields, then its type's), in a
// fixed order, none left out but the unset ones.
std::vector<int> chartFieldNumbers(const CKzChart& chart);

}  // namespace kz::chart
