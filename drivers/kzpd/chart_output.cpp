#include "drivers/kzpd/chart_output.h"

#include <QPainter>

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

std::shared_ptr<const gdi::ChartDrawing> chartOfRecord(const KzChartRecord& r) {
    return std::make_shared<const gdi::ChartDrawing>(r.picture->drawing);
}

void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart) {
    painter.save();
    painter.setClipRect(place, Qt::IntersectClip);
    gdi::paintChart(painter, place, chart);
    painter.restore();
}

void HeldCharts::add(int page, const QRectF& place, std::shared_ptr<const gdi::ChartDrawing> chart) {
    pages_[page].push_back(Held{place, std::move(chart)});
}

void HeldCharts::paint(QPainter& painter, int page) const {
    const auto it = pages_.find(page);
    if (it == pages_.end()) return;
    for (const Held& h : it->second) paintChartAt(painter, h.place, *h.chart);
}

std::size_t HeldCharts::count() const {
    std::size_t n = 0;
    for (const auto& [page, charts] : pages_) n += charts.size();
    return n;
}

}  // namespace kz::kzpd
