// Embedded documents and charts given a new frame by a move or a sizing.
// Their records keep the frame from a band line: an embedded document's
// top hangs from its line's bottom, a chart's frame goes with the band line
// its kind refers to (as its sheet places it).
#include <algorithm>

#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "design/design_session.h"

namespace kz::design {

namespace {

// Pixels as hundredths of an inch, or of a centimetre in a metric report.
std::int32_t hundredths(int pixels, int dpi, bool metric) {
    const long long v = static_cast<long long>(pixels) * (metric ? 254 : 100);
    return static_cast<std::int32_t>((v + dpi / 2) / std::max(dpi, 1));
}

}  // namespace

void DesignSession::placeGraphic(const DesignObject& o, const Rect& r) {
    const int line = std::min(layout_.lineAtY(std::max(r.top, 0)), doc_.lastBandLine);
    const auto at = static_cast<std::size_t>(o.ref.index);
    if (o.ref.source == Source::Embedded) {
        if (at >= doc_.embedded.size() || !doc_.embedded[at].record) return;
        doc::EmbeddedItemRecord& e = *doc_.embedded[at].record;
        e.left = r.left;
        e.right = r.left + r.width();
        e.top = r.top;
        e.bottom = r.top + r.height();
        e.height = r.height() + 1;
        e.line = static_cast<std::uint8_t>(line);
        e.topOffset = std::max(layout_.lineBottom(line) - r.top, 0);
        const bool metric = doc_.measuringSystem != 1;
        e.widthHundredths = hundredths(r.width(), layout_.metrics().pixelsPerInchX, metric);
        e.heightHundredths = hundredths(r.height(), layout_.metrics().pixelsPerInchY, metric);
        if (e.displayMode != 1) e.shownWidth = r.width(), e.shownHeight = r.height();
        return;
    }
    if (o.ref.source != Source::Chart || at >= doc_.charts.size() || !doc_.RecordModel()) return;
    chart::ChartEntry entry;
    if (chart::readChartRecord(doc_.charts[at].record, entry).error != chart::ChartReadError::None) return;
    entry.frame = {r.left, r.top, r.right, r.bottom};
    entry.height = r.height();
    int bandLine = line;
    chart::ReportChartServices services(*doc_.RecordModel(), &layout_.run());
    (void)entry.chart->Validate(services, entry.frame, bandLine);
    bandLine = std::clamp(bandLine, 0, run::kLineEntries - 1);
    entry.bandLine = static_cast<std::uint8_t>(bandLine);
    entry.bandOffset = layout_.lineBottom(bandLine) - r.top;
    entry.frame.bottom = -1;
    doc_.charts[at].record = chart::writeChartRecord(entry);
}

}  // namespace kz::design
