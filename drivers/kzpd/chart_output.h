#pragma once
// The page driver's chart records (ordinal 29): each chart painted by our
// chart painter at its place on the page (page pixels at 1200 dpi), at
// once on a PDF or printer page, or kept with its page for the preview.
// Held pages keep their own copies of what they draw: the charts keep
// only their newest one. The chart is painted, not replayed from a
// recorded picture, so that its fonts keep their size on every device.
#include <QRectF>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/kzpd/held_pages.h"
#include "platform/drivers/kz_driver_abi.h"
#include "platform/gdi/chart_drawing.h"

class QPainter;

namespace kz::kzpd {

// Where a chart record places its chart, page pixels: left margin added,
// bottom at y. Nothing when the record is out of range or has no chart.
std::optional<QRectF> chartPlace(const KzChartRecord& record, double leftMargin, double perLayoutPixel, double per720);

// Paints a chart within its place, clipped to it. The chart is drawn at
// its size in layout pixels (perLayoutPixel page pixels each) and scaled
// to the page, so that its fonts, margins and legend take the share of it
// they take in the design view's picture.
void paintChartAt(QPainter& painter, const QRectF& place, const gdi::ChartDrawing& chart, double perLayoutPixel = 1);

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
    void paint(QPainter& painter, int page, double perLayoutPixel = 1) const;
    std::size_t count() const { return charts_; }
    // Bytes of charts held in memory.
    std::size_t memoryBytes() const { return store_.memoryBytes() + open_.size(); }

private:
    // Stores the open page's charts as one record.
    bool close();

    // One record per page with charts: its charts one after another, each
    // its size, place and drawing. The index grows with the pages, as the
    // held pages' own does, not with the charts.
    HeldPages store_;
    std::vector<std::pair<int, int>> pages_;  // (page, its record), in the order stored
    int openPage_ = -1;                       // the page whose charts are still coming
    std::string open_;                        // and its charts
    std::size_t charts_ = 0;
};

}  // namespace kz::kzpd
