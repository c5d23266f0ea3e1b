#pragma once
// The page driver's chart records (ordinal 29): each chart painted by our
// chart painter at its place on the page (page pixels at 1200 dpi), at
// once on a PDF or printer page, or kept with its page for the preview.
// Pages keep their own shared copies of what they draw: the charts keep
// only their newest one. The chart is painted, not replayed from a
// recorded picture, so that its fonts keep their size on every device.
#include <QRectF>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/gdi/chart_drawing.h"

class QPainter;

namespace kz::kzpd {

// Where a chart record places its chart, page pixels: left margin added,
// bottom at y. Nothing when the record is out of range or has no chart.
std::optional<QRectF> chartPlace(const KzChartRecord& record, double leftMargin, double perLayoutPixel, double per720);

// The record's chart, a copy the page keeps.
std::shared_ptr<const gdi::ChartDrawing> chartOfRecord(const KzChartRecord& record);

// Paints a chart within its place, clipped to it.
void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart);

// The charts of the preview's held pages, by page index.
class HeldCharts {
public:
    void add(int page, const QRectF& place, std::shared_ptr<const gdi::ChartDrawing> chart);
    // Paints a held page's charts on the painter (page pixels).
    void paint(QPainter& painter, int page) const;
    std::size_t count() const;

private:
    struct Held {
        QRectF place;
        std::shared_ptr<const gdi::ChartDrawing> chart;
    };
    std::map<int, std::vector<Held>> pages_;
};

}  // namespace kz::kzpd
