#include "drivers/kzpd/chart_output.h"

#include <QPainter>

#include <cstring>

#include "platform/gdi/chart_drawing_bytes.h"
#include "platform/gdi/chart_painter.h"
#include "platform/gdi/chart_record_picture.h"

namespace kz::kzpd {

namespace {
// Far beyond any paper, in layout pixels or 1/720 inch.
constexpr int kMaxCoordinate = 32767;
}  // namespace

std::optional<QRectF> chartPlace(const KzChartRecord& r, double leftMargin, double perLayoutPixel, double per720) {
    const auto in = [](int v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!r.picture || !in(r.x) || !in(r.y) || !in(r.width) || !in(r.height) || r.width == 0 || r.height == 0 ||
        r.height > r.y)
        return std::nullopt;
    return QRectF(leftMargin + r.x * perLayoutPixel, (r.y - r.height) * per720, r.width * perLayoutPixel,
                  r.height * per720);
}

void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart) {
    painter.save();
    painter.setClipRect(place, Qt::IntersectClip);
    gdi::paintChart(painter, place, chart);
    painter.restore();
}

bool HeldCharts::add(int page, const QRectF& place, const gdi::ChartDrawing& chart) {
    std::string bytes;
    for (double v : {place.x(), place.y(), place.width(), place.height()})
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    bytes += gdi::chartDrawingBytes(chart);
    if (!store_.append(std::move(bytes))) return false;
    pages_[page].push_back(store_.count() - 1);
    return true;
}

void HeldCharts::paint(QPainter& painter, int page) const {
    const auto it = pages_.find(page);
    if (it == pages_.end()) return;
    constexpr std::size_t kPlace = 4 * sizeof(double);
    for (int index : it->second) {
        const std::optional<std::string> bytes = store_.page(index);
        if (!bytes || bytes->size() < kPlace) continue;
        double at[4];
        std::memcpy(at, bytes->data(), kPlace);
        const auto chart = gdi::chartDrawingFromBytes(std::string_view(*bytes).substr(kPlace));
        if (chart) paintChartAt(painter, QRectF(at[0], at[1], at[2], at[3]), *chart);
    }
}

}  // namespace kz::kzpd
