#include "design/view/layout_charts.h"

#include "chart/chart_picture.h"
#include "chart/chart_record.h"
#include "platform/gdi/chart_painter.h"

namespace kz::design {

namespace {

// Pictures kept at most: a report's charts at a few sizes each.
constexpr std::size_t kKeptPictures = 64;

}  // namespace

LayoutCharts& layoutCharts() {
    static LayoutCharts charts;
    return charts;
}

const QPicture* LayoutCharts::picture(const std::vector<std::uint8_t>& record, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto key = std::make_tuple(record, width, height);
    if (auto it = pictures_.find(key); it != pictures_.end()) return &it->second;
    chart::ChartEntry entry;
    if (chart::readChartRecord(record, entry).error != chart::ChartReadError::None) return nullptr;
    // Changed records leave pictures nobody asks for again.
    if (pictures_.size() >= kKeptPictures) pictures_.clear();
    const gdi::ChartDrawing drawing = chart::describeChart(*entry.chart, nullptr);
    return &pictures_.emplace(std::move(key), gdi::chartPicture(drawing, width, height)).first->second;
}

}  // namespace kz::design
