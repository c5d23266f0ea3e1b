/*
 * Turns one stored value into the text drawn beside its point, giving empty text for labels
 * switched off, an index past the values, or a zero when zeros go unlabelled.
 */
#include "platform/gdi/chart_drawing.h"

#include <charconv>

namespace kz::gdi {

std::string chartDataLabel(const ChartDrawing& d, std::size_t at) {
    if (d.dataLabels == ChartDataLabels::None || at >= d.values.size()) return {};
    const double v = d.values[at];
    if (d.dataLabels == ChartDataLabels::ValuesButZeros && v == 0) return {};
    // As printf's "%g" writes it: six significant digits.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

}  // namespace kz::gdi
