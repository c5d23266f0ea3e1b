// The type fields of scatter, high-low-close and bubble charts.
#include "chart/chart_type_fields.h"

namespace kz::chart {

// The largest count, 5, must stay within the six values of CKzChart::reserved, which the slots
// index directly.
int typeFieldCount(int chartType) {
    switch (chartType) {
    case kGraphScatter: return 1;
    case kGraphHighLowClose: return 5;
    case kGraphBubble: return 3;
    default: return 0;
    }
}

int typeField(const CKzChart& chart, int slot) {
    if (slot < 0 || slot >= typeFieldCount(chart.chartType)) return -1;
    const int stored = chart.reserved[static_cast<std::size_t>(slot)];
    // Stored 5 is field 4; 0 and any negative value read as unset.
    return stored > 0 ? stored - 1 : -1;
}

void setTypeField(CKzChart& chart, int slot, int field) {
    if (slot < 0 || slot >= typeFieldCount(chart.chartType)) return;
    // Field 0 is stored as 1, and any negative field clears the slot.
    chart.reserved[static_cast<std::size_t>(slot)] = field < 0 ? 0 : field + 1;
}

std::vector<int> chartFieldNumbers(const CKzChart& chart) {
    std::vector<int> numbers;
    // A field used in two roles, say as label and sort field, is listed twice.
    for (const ChartList& s : chart.series)
        for (int f : {s.valueField, s.labelField, s.sortField, s.subValueField, s.subLabelField, s.subSortField})
            if (f != -1) numbers.push_back(f);
    for (int slot = 0; slot < typeFieldCount(chart.chartType); ++slot)
        if (const int f = typeField(chart, slot); f != -1) numbers.push_back(f);
    return numbers;
}

}  // namespace kz::chart
