// Embedded documents and charts given a new frame by a move or a sizing.
// Their records keep the frame from a band line: an embedded document's
// top hangs from its line's bottom, a chart's frame goes with the band line
// its kind refers to (as its sheet places it). And the copies of embedded
// documents that a paste or a duplicate makes: each owns its whole storage
// under a name of its own.
#include <algorithm>
#include <cstdlib>
#include <string_view>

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

// The storages of a report's embedded documents are "Embedding <n>".
constexpr std::string_view kEmbeddingName = "Embedding ";

}  // namespace

doc::EmbeddedObject DesignSession::embeddedCopy(const doc::EmbeddedObject& source) const {
    // A name no document of the report has, and none made before in this
    // process: the view knows a document's picture by its storage's name.
    static long lastMade = 0;
    long most = lastMade;
    for (const doc::EmbeddedObject& e : doc_.embedded)
        if (e.storage.name.rfind(kEmbeddingName, 0) == 0)
            most = std::max(most, std::strtol(e.storage.name.c_str() + kEmbeddingName.size(), nullptr, 10));
    lastMade = most + 1;
    doc::EmbeddedObject copy = source;
    copy.storage.name = std::string(kEmbeddingName) + std::to_string(lastMade);
    if (copy.record) copy.record->flags &= ~doc::kItemSelected;
    return copy;
}

bool DesignSession::sizeEmbedded(int index, int mode, int width, int height) {
    if (!open_ || index < 0 || index >= layout_.count() || width <= 0 || height <= 0) return false;
    const DesignObject o = layout_.object(index);
    const auto at = static_cast<std::size_t>(o.ref.index);
    if (o.ref.source != Source::Embedded || at >= doc_.embedded.size() || !doc_.embedded[at].record) return false;
    remember(UndoKind::Move);
    doc::EmbeddedItemRecord& e = *doc_.embedded[at].record;
    e.displayMode = static_cast<std::uint16_t>(mode);
    const long long ex = e.extentX, ey = e.extentY;
    // The quotient rounded up when the remainder passes half the divisor.
    const auto scaled = [](long long v, long long num, long long den) {
        const long long q = v * num / den, r = v * num % den;
        return static_cast<int>(q + (r > den / 2 ? 1 : 0));
    };
    if (mode == 0 && ex > 0 && ey > 0) {
        if (static_cast<long long>(width) * 100 / height < ex * 100 / ey)
            height = std::max(scaled(width, ey, ex), 1);
        else
            width = std::max(scaled(height, ex, ey), 1);
    } else if (mode == 1 && ex > 0 && ey > 0) {
        width = std::min<int>(width, static_cast<int>(ex));
        height = std::min<int>(height, static_cast<int>(ey));
    }
    // Kept inside the report's width and below its top.
    const int left = std::clamp(o.rect.left, 0, std::max(layout_.width() - width, 0));
    const int top = std::max(o.rect.top, 0);
    placeGraphic(o, Rect{left, top, left + width - 1, top + height - 1});
    if (mode == 1) e.shownWidth = width, e.shownHeight = height;
    e.widthColumns = static_cast<std::uint8_t>(std::min(width / layout_.columnWidth(), 255));
    const int lastLine = std::min(layout_.lineAtY(top + height - 1), doc::kMaxBandLinesInUse - 1);
    if (lastLine > doc_.lastBandLine) doc_.EnsureBandLine(doc::kBandRecord, lastLine);
    changed();
    return true;
}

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
