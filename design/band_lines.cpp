// Band lines in the design view: their selection (which takes the objects
// on them along), Insert > Band Line, the edge drag of a fixed-height
// line, and the toggle between automatic and fixed heights.
#include <algorithm>

#include "chart/chart_record.h"
#include "design/design_session.h"
#include "document/model_load.h"
#include "model/composite.h"

namespace kz::design {

namespace {
constexpr std::uint8_t kLineSelected = 0x04;
}

bool DesignSession::isLineSelected(int line) const {
    return line >= 0 && line < static_cast<int>(doc_.bandLines.size()) &&
           (doc_.bandLines[static_cast<std::size_t>(line)].flags & kLineSelected) != 0;
}

int DesignSession::selectedLineCount() const {
    int n = 0;
    for (int i = 0; i <= doc_.lastBandLine; ++i) n += isLineSelected(i) ? 1 : 0;
    return n;
}

void DesignSession::selectLine(int line, bool on) {
    if (!open_ || line < 0 || line > doc_.lastBandLine) return;
    doc::BandLine& b = doc_.bandLines[static_cast<std::size_t>(line)];
    if (b.band == doc::kBandFree) return;
    b.flags = static_cast<std::uint8_t>(on ? b.flags | kLineSelected : b.flags & ~kLineSelected);
    for (int i = 0; i < layout_.count(); ++i)
        if (layout_.object(i).run.line == line) select(i, on);
    observer_.selectionChanged();
}

bool DesignSession::deselectLines() {
    bool any = false;
    for (doc::BandLine& b : doc_.bandLines) {
        any = any || (b.flags & kLineSelected);
        b.flags = static_cast<std::uint8_t>(b.flags & ~kLineSelected);
    }
    if (any) observer_.selectionChanged();
    return any;
}

void DesignSession::selectLineRange(int anchor, int end) {
    const int lo = std::min(anchor, end), hi = std::max(anchor, end);
    for (int i = 0; i <= doc_.lastBandLine; ++i)
        if (isLineSelected(i) != (i >= lo && i <= hi)) selectLine(i, i >= lo && i <= hi);
    cursor_.line = std::clamp(end, 0, doc_.lastBandLine);
    cursor_.y = layout_.lineBottom(cursor_.line);
}

void DesignSession::takeFieldLayouts() {
    if (doc_.fieldPlacements.empty() || !doc_.RecordModel()) return;
    doc_.entryLayouts = doc::currentEntryLayouts(doc_, *doc_.RecordModel());
    doc_.fieldPlacements.clear();
}

doc::PlacedEntry* DesignSession::placedEntry(int field) {
    const CKzComposite* model = doc_.RecordModel();
    if (!model || field < 0 || field >= static_cast<int>(model->fields.size())) return nullptr;
    takeFieldLayouts();
    const void* key = model->fields[static_cast<std::size_t>(field)].get();
    for (auto& [k, placed] : doc_.entryLayouts)
        if (k == key) return &placed;
    return nullptr;
}

void DesignSession::shiftObjectLines(int from, int delta) {
    auto shift = [&](std::uint8_t& line) {
        if (line >= from) line = static_cast<std::uint8_t>(std::clamp(line + delta, 0, 255));
    };
    takeFieldLayouts();
    for (doc::TextObject& t : doc_.textObjects) shift(t.layout.line);
    for (auto& [key, placed] : doc_.entryLayouts) shift(placed.layout.line);
    for (doc::BoxObject& b : doc_.boxes) shift(b.line);
    for (doc::PictureObject& p : doc_.pictures) shift(p.line);
    for (doc::EmbeddedObject& e : doc_.embedded)
        if (e.record) shift(e.record->line);
    // A chart keeps its line inside its stored record: left there, it would
    // stay at the old line number and so fall into another band.
    for (doc::ChartObject& c : doc_.charts) {
        chart::ChartEntry entry;
        if (chart::readChartRecord(c.record, entry).error != chart::ChartReadError::None) continue;
        const std::uint8_t before = entry.bandLine;
        shift(entry.bandLine);
        if (entry.bandLine != before) c.record = chart::writeChartRecord(entry);
    }
}

bool DesignSession::canInsertBandLine() const {
    return open_ && doc_.bandLines[doc::kMaxBandLinesInUse - 1].band == doc::kBandFree &&
           cursor_.line < doc::kMaxBandLinesInUse - 1;
}

bool DesignSession::insertBandLine() {
    if (!canInsertBandLine()) return false;
    const int at = cursor_.line;
    const std::uint8_t lastBand = doc_.bandLines[static_cast<std::size_t>(doc_.lastBandLine)].band;
    const std::uint8_t band = lastBand == doc::kBandFree ? std::uint8_t{doc::kBandRecord} : lastBand;
    if (at > doc_.lastBandLine || doc_.bandLines[static_cast<std::size_t>(at)].band == doc::kBandFree) {
        // Below the last line: the table grows down to the cursor.
        doc_.EnsureBandLine(band, at);
        doc_.bandLines[static_cast<std::size_t>(at)].band = band;
        doc_.ResetBandLine(at);
    } else {
        shiftObjectLines(at, 1);
        doc_.InsertBandLine(at);
        doc_.ResetBandLine(at);
        doc_.bandLines[static_cast<std::size_t>(at)].flags = 0;
    }
    doc_.UpdateLastBandLine();
    // A Clear cannot be undone past a new line: the lines moved under it.
    undo_.reset();
    undoKind_ = UndoKind::None;
    changed();
    return true;
}

void DesignSession::removeLine(int line) {
    for (int i = line; i < doc::kBandLineEntries - 1; ++i)
        doc_.bandLines[static_cast<std::size_t>(i)] = doc_.bandLines[static_cast<std::size_t>(i) + 1];
    doc::BandLine& last = doc_.bandLines[doc::kBandLineEntries - 1];
    last = doc::BandLine{};
    shiftObjectLines(line + 1, -1);
    doc_.UpdateLastBandLine();
}

int DesignSession::edgeAt(int y, int* line) const {
    if (!open_) return 0;
    for (int i = 0; i <= doc_.lastBandLine; ++i) {
        if (layout_.line(i).heightUnit == 0) continue;
        const int top = layout_.lineTop(i), bottom = layout_.lineBottom(i);
        if (top - 1 < y && y < top + 4) {
            if (line) *line = i;
            return 1;
        }
        if (bottom - 4 < y && y <= bottom) {
            if (line) *line = i;
            return 2;
        }
    }
    return 0;
}

bool DesignSession::dragEdge(int line, bool topEdge, int y) {
    if (!open_ || line < 0 || line > doc_.lastBandLine || layout_.line(line).heightUnit == 0) return false;
    const int top = layout_.lineTop(line), bottom = layout_.lineBottom(line);
    int h = topEdge ? bottom - y : y - top + 1;
    if (h < 0) return false;
    // The line keeps room for its objects: a top edge stops at the first
    // object's top, a bottom edge at the lowest baseline.
    for (const DesignObject& o : layout_.objects()) {
        if (o.run.line != line) continue;
        if (topEdge)
            h = std::max(h, bottom - o.rect.top + 1);
        else
            h = std::max(
                h, (o.graphic() ? o.rect.bottom : std::min(layout_.line(line).baseline, o.rect.bottom)) - top + 1);
    }
    doc::BandLine& b = doc_.bandLines[static_cast<std::size_t>(line)];
    const int value = run::PixelsToMeasure(layout_.run(), b.heightUnit, h);
    if (value == b.fixedHeight) return false;
    remember(UndoKind::Move);
    b.fixedHeight = value;
    if (topEdge) {
        // The objects keep their distance from the line's bottom.
        changed();
        return true;
    }
    // A bottom edge leaves the line's text where it stands: what the line
    // gains or loses below it is added to or taken from each one's lift.
    rebuild();
    const int moved = layout_.lineBottom(line) - bottom;
    if (moved != 0) {
        takeFieldLayouts();
        for (const DesignObject& o : layout_.objects()) {
            if (o.run.line != line || o.graphic()) continue;
            doc::LayoutBlock* block = nullptr;
            if (o.ref.source == Source::Text && o.ref.index >= 0 &&
                o.ref.index < static_cast<int>(doc_.textObjects.size()))
                block = &doc_.textObjects[static_cast<std::size_t>(o.ref.index)].layout;
            else if (o.ref.source == Source::Field)
                if (doc::PlacedEntry* p = placedEntry(o.ref.index)) block = &p->layout;
            if (block) block->baseline = std::max(o.run.lift + moved, 0);
        }
    }
    changed();
    return true;
}

bool DesignSession::toggleLineType() {
    if (!open_ || selectedLineCount() == 0) return false;
    bool allAutomatic = true;
    for (int i = 0; i <= doc_.lastBandLine; ++i)
        if (isLineSelected(i))
            allAutomatic = allAutomatic && doc_.bandLines[static_cast<std::size_t>(i)].heightUnit == 0;
    remember(UndoKind::Move);
    int first = -1;
    for (int i = 0; i <= doc_.lastBandLine; ++i) {
        if (!isLineSelected(i)) continue;
        first = first < 0 ? i : first;
        doc::BandLine& b = doc_.bandLines[static_cast<std::size_t>(i)];
        if (!allAutomatic) {
            b.heightUnit = 0;
            continue;
        }
        // Fixed at the tallest object on the line, in whole report lines;
        // an empty line at one report line.
        int tallest = 0;
        for (const DesignObject& o : layout_.objects())
            if (o.run.line == i && (!o.graphic() || i == doc_.lastBandLine))
                tallest = std::max(tallest, o.rect.height());
        const int lines = std::max(1, (std::max(tallest, 1) + layout_.linePixels() - 1) / layout_.linePixels());
        b.heightUnit = 2;
        b.fixedHeight = run::PixelsToMeasure(layout_.run(), b.heightUnit, lines * layout_.linePixels());
    }
    changed();
    if (first >= 0) setCursor(first, cursor_.x);
    return true;
}

}  // namespace kz::design
