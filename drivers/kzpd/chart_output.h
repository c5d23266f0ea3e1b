#pragma once
// The page driver's chart records (ordinal 29): each chart painted by our
// chart painter at its place on the page (page pixels at 1200 dpi), at
// once on a PDF or printer page, or kept with its page for the preview.
// Held pages keep their own copies of what they draw: the charts keep
// only their newest one. The chart is painted, not replayed from a
// recorded picture, so that its fonts keep their size on every device.
#include <QRectF>
#include <map>
#include <optional>
#include <vector>

#include "drivers/kzpd/held_pages.h"
#include "platform/drivers/kz_driver_abi.h"
#include "platform/gdi/chart_drawing.h"

class QPainter;

namespace kz::kzpd {

// Where a chart record places its chart, page pixels: left margin added,
// bottom at y. Nothing when the record is out of range or has no chart.
std::optional<QRectF> chartPlace(const KzChartRecord& record, double leftMargin, double perLayoutPixel, double per720);

// Paints a chart within its place, clipped to it.
void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart);

// The charts of the preview's held pages, by page index. Each is kept as
// bytes (its place and its settled drawing), in memory up to a budget and
// past it in the held pages' spill file, so that a long preview full of
// charts keeps memory flat; a chart is read back when its page is shown.
inline constexpr std::size_t kHeldChartMemory = 1 << 20;

class HeldCharts {
public:
    explicit HeldCharts(std::size_t memoryBudget = kHeldChartMemory) : store_(memoryBudget) {}
    // False when the chart could not be kept (the spill file failed).
    bool add(int page, const QRectF& place, const gdi::ChartDrawing& chart);
    // Paints a held page's charts on the painter (page pixels); a chart
    // that cannot be read back is left out.
    void paint(QPainter& painter, int page) const;
    std::size_t count() const { return static_cast<std::size_t>(store_.count()); }
    // Bytes of charts held in memory.
    std::size_t memoryBytes() const { return store_.memoryBytes(); }

private:
    HeldPages store_;                        // one record per chart
    std::map<int, std::vector<int>> pages_;  // page -> its charts' records
};

}  // namespace kz::kzpd
