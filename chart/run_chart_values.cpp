/*
 * Reads the running report's fields, groups and totals for the charts without changing them.
 * Labels and plain values come from the saved or the current buffer as setReadSaved chose, while
 * totals are read from their current state. A field index out of range gives an empty result,
 * kNotTotal or -1 instead of reaching the field list.
 */
#include "chart/run_chart_values.h"

namespace kz::chart {

bool RunChartValues::groupDefined(int g) const {
    return g >= 0 && g < 8 && layout_.groups[static_cast<std::size_t>(g)].field >= 0;
}

int RunChartValues::outermostBreak() const {
    // The scan ends at the first undefined group, so with groups 0 to 2 defined and breaks in 1
    // and 2 it returns 1; 9 lies above every group index and means no break.
    for (int g = 0; g < 8 && groupDefined(g); ++g)
        if (groupBroke(g)) return g;
    return 9;
}

std::optional<double> RunChartValues::number(int field) const {
    double value = 0;
    TotalParts none;
    if (!chartValue(field, kNotTotal, value, none)) return std::nullopt;
    return value;
}

std::optional<ChartKey> RunChartValues::key(int field, int keyType) const {
    if (!valid(field)) return std::nullopt;
    ChartKey k;
    if (isNumberKeyType(keyType)) {
        if (!numberKey(field, keyType, k.number, k.day)) return std::nullopt;
        return k;
    }
    // A text key: up to its end, trailing blanks dropped.
    const run::RunField& f = fields_.at(field);
    const std::vector<std::uint8_t>& bytes = readSaved(field) ? f.saved : f.current;
    // The bytes A, B, blank, 0 count to 3, then trim to 2; a blank field gives an empty key, still
    // a value.
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    k.text.assign(reinterpret_cast<const char*>(bytes.data()), n);
    return k;
}

int RunChartValues::totalKind(int field) const {
    if (!valid(field) || !fields_.at(field).isTotal) return kNotTotal;
    return static_cast<int>(fields_.at(field).total.kind);
}

TotalParts RunChartValues::totalParts(int field) const {
    TotalParts p;
    if (!valid(field) || !fields_.at(field).isTotal) return p;
    const run::RunTotal& t = fields_.at(field).total;
    p.count = static_cast<double>(t.count);
    switch (t.kind) {
    // A total that has counted nothing has mean 0, which avoids dividing by zero.
    case run::TotalKind::Average: p.mean = t.count > 0 ? t.sum / static_cast<double>(t.count) : 0; break;
    case run::TotalKind::StdDev:
    case run::TotalKind::Variance:
        p.mean = t.sum;  // these kinds keep their running mean there
        p.m2 = t.m2;
        break;
    default: p.mean = t.count > 0 ? t.sum / static_cast<double>(t.count) : 0; break;
    }
    return p;
}

int RunChartValues::totalResetGroup(int field) const {
    if (!valid(field) || !fields_.at(field).isTotal) return -1;
    return fields_.at(field).total.level;
}

bool RunChartValues::isCalculation(int field) const {
    // The flags may be fewer than the fields; a field past their end is not a calculation.
    return field >= 0 && static_cast<std::size_t>(field) < calculations_.size() &&
           calculations_[static_cast<std::size_t>(field)];
}

std::string RunChartValues::fieldName(int field) const { return valid(field) ? fields_.at(field).name : std::string(); }

}  // namespace kz::chart
