/*
 * Works out where a chart goes on the page, paints it scaled and clipped to that place, and keeps
 * preview charts as bytes until their page is shown. Charts of one page gather in an open buffer;
 * the first chart of another page moves that buffer into the store as one record. Painting reads
 * the stored records and then the open buffer, so the newest page shows without being closed
 * first.
 */
#include "drivers/kzpd/chart_output.h"

#include <QPainter>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/gdi/chart_drawing_bytes.h"
#include "platform/gdi/chart_painter.h"
#include "platform/gdi/chart_record_picture.h"

namespace kz::kzpd {

namespace {
// Far beyond any paper, in layout pixels or 1/720 inch.
constexpr int kMaxCoordinate = 32767;
}  // namespace

// x and width are in layout pixels, y and height in 1/720 inch. As y is the bottom, a chart taller
// than y would start above the page and is refused. At 1200 dpi, y 1440 and height 720 give a top
// of 1200 and a height of 1200.
std::optional<QRectF> chartPlace(const KzChartRecord& r, double leftMargin, double perLayoutPixel, double per720) {
    const auto in = [](int v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!r.picture || !in(r.x) || !in(r.y) || !in(r.width) || !in(r.height) || r.width == 0 || r.height == 0 ||
        r.height > r.y)
        return std::nullopt;
    return QRectF(leftMargin + r.x * perLayoutPixel, (r.y - r.height) * per720, r.width * perLayoutPixel,
                  r.height * per720);
}

void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart, double perLayoutPixel) {
    const double scale = perLayoutPixel > 0 ? perLayoutPixel : 1;
    painter.save();
    painter.setClipRect(place, Qt::IntersectClip);
    painter.translate(place.topLeft());
    // The chart is laid out in layout pixels: at a scale of 12.5, a place 1250 wide is painted as
    // 100 wide.
    painter.scale(scale, scale);
    gdi::paintChart(painter, QRectF(0, 0, place.width() / scale, place.height() / scale), chart);
    painter.restore();
}

namespace {

constexpr std::size_t kPlaceBytes = 4 * sizeof(double);

// Paints the charts of a page record; a damaged one ends it.
void paintRecord(QPainter& painter, std::string_view record, double perLayoutPixel) {
    while (record.size() >= sizeof(std::uint32_t)) {
        std::uint32_t size = 0;
        std::memcpy(&size, record.data(), sizeof size);
        record.remove_prefix(sizeof size);
        // The size counts the place and the drawing but not itself. With a wrong size the next
        // chart's start is unknown, so reading stops; a drawing that merely fails to decode is
        // skipped.
        if (size < kPlaceBytes || size > record.size()) return;
        double at[4];
        std::memcpy(at, record.data(), kPlaceBytes);
        const auto chart = gdi::chartDrawingFromBytes(record.substr(kPlaceBytes, size - kPlaceBytes));
        if (chart) paintChartAt(painter, QRectF(at[0], at[1], at[2], at[3]), *chart, perLayoutPixel);
        record.remove_prefix(size);
    }
}

}  // namespace

bool HeldCharts::add(int page, const QRectF& place, const gdi::ChartDrawing& chart) {
    if (page != openPage_ && !close()) return false;
    openPage_ = page;
    const std::string drawing = gdi::chartDrawingBytes(chart);
    const auto size = static_cast<std::uint32_t>(kPlaceBytes + drawing.size());
    open_.append(reinterpret_cast<const char*>(&size), sizeof size);
    for (double v : {place.x(), place.y(), place.width(), place.height()})
        open_.append(reinterpret_cast<const char*>(&v), sizeof v);
    open_ += drawing;
    ++charts_;
    return true;
}

bool HeldCharts::close() {
    if (openPage_ < 0 || open_.empty()) return true;
    if (!store_.append(std::move(open_))) return false;
    // A moved-from string has no defined content, so it is cleared before the next page's charts
    // are appended.
    open_.clear();
    pages_.emplace_back(openPage_, store_.count() - 1);
    openPage_ = -1;
    return true;
}

void HeldCharts::paint(QPainter& painter, int page, double perLayoutPixel) const {
    for (const auto& [held, record] : pages_) {
        // A page that got charts again after another page has several records, so the search goes
        // on after a match.
        if (held != page) continue;
        if (const std::optional<std::string> bytes = store_.page(record)) paintRecord(painter, *bytes, perLayoutPixel);
    }
    if (page == openPage_) paintRecord(painter, open_, perLayoutPixel);
}

}  // namespace kz::kzpd
