// Band output: which lines of a band print, each composed and put on the
// page, new-page lines, the waiting pictures, lines and boxes drawn after
// the line that made them due, and the band's height for the page-fit tests.
#include <algorithm>
#include <deque>

#include "model/field_entry.h"
#include "run/pass/report_run.h"
#include "run/pass/line_condition.h"

namespace kz::run {

namespace {

// The longest send-to address a burst part keeps.
constexpr std::size_t kMaxSendToLength = 511;
// The most output lines one band output makes.
constexpr int kMaxBandPasses = 30000;

int firstLineOf(const RunLayout& layout, int band) {
    for (int i = 0; i <= layout.lastLine; ++i)
        if (layout.lines[static_cast<std::size_t>(i)].band == band) return i;
    return -1;
}

}  // namespace

int pixelsTo720(const RunLayout& layout, int pixels) {
    return pixels * 720 / (layout.screenDpiY > 0 ? layout.screenDpiY : 96);
}

bool ReportRun::showsSaved(int band) const {
    return (isGroupFooter(band) && recordsPrinted_ > 0) || (band == kPageFooter && footerBreak_);
}

const std::vector<std::uint8_t>& ReportRun::GetBandValue(int field, int band) const {
    const RunField& f = fields_.at(field);
    return showsSaved(band) ? f.saved : f.current;
}

bool ReportRun::ShouldPrintLine(int line, int band) {
    if (sample_) return true;  // the sample run prints every line
    return LineConditionHolds(layout_, fields_, line, showsSaved(band));
}

int ReportRun::LineOutputHeight(int line, int band) {
    auto [a, b] = layout_.objectsOn(line);
    if (a == b) return GetLineFixedHeight(layout_, line, layout_.defaultLineHeight());
    // The sample run's fields are never blank: nothing compresses.
    const bool compress = settings_.compress && !isPageFrameBand(band) && !sample_;
    // Without compression a line's height depends on its fonts alone.
    int& cached = heightCache_[static_cast<std::size_t>(line)];
    if (!compress && cached >= 0) return cached;
    int tallest = 0;
    bool printed = false;
    for (int i = a; i < b; ++i) {
        const RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (isGraphic(o.kind)) {
            printed = true;
            continue;
        }
        bool shows = !compress || (o.style & 0x0C) != 0;
        if (!shows)
            shows = o.kind == ObjectKind::Text ? o.text.find_first_not_of(" \xB7") != std::string::npos
                                               : !fields_.isBlank(o.field, showsSaved(band));
        if (!shows) continue;
        printed = true;
        if (has_.has(Ordinal::LineHeight))
            tallest = std::max(
                tallest, out_.lineHeight(o.font, static_cast<int>(o.style), o.pointSize, settings_.fontsNotMapped));
    }
    if (!printed) return 0;
    int height = GetLineFixedHeight(layout_, line, tallest > 0 ? tallest : layout_.defaultLineHeight());
    if (!compress) cached = height;
    return height;
}

bool ReportRun::ClosesBoxOn(int line, int band, bool marked) {
    for (int i : graphics_) {
        const RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if ((o.kind != ObjectKind::Line && o.kind != ObjectKind::Box) || o.endLine != line || o.line >= line) continue;
        const int from = layout_.lines[static_cast<std::size_t>(o.line)].band;
        // One from an earlier band is open while it waits for this line;
        // measured ahead of the output, it counts as it will be.
        if (from != band) {
            if (!marked || ((o.state & kObjWaiting) && o.openedAt >= 0)) return true;
            continue;
        }
        if (marked ? (layout_.lines[static_cast<std::size_t>(o.line)].flags & kLinePrints) != 0
                   : ShouldPrintLine(o.line, band))
            return true;
    }
    return false;
}

bool ReportRun::FlowsInside(const RunObject& box) const {
    const int end = box.endLine >= 0 ? box.endLine : box.line;
    for (int line = std::max(0, box.line); line < end && line < kLineEntries; ++line)
        for (auto [a, b] = layout_.objectsOn(line); a < b; ++a)
            if (layout_.objects[static_cast<std::size_t>(a)].state & kObjFlowing) return true;
    return false;
}

bool ReportRun::SpannedByBox(int line, int band) const {
    for (int i : graphics_) {
        const RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (o.kind != ObjectKind::Box || o.line >= line || o.endLine < line) continue;
        const RunLine& first = layout_.lines[static_cast<std::size_t>(o.line)];
        if (first.band == band && (first.flags & kLinePrints)) return true;
    }
    return false;
}

// The band's trailing blank lines (no objects, not new-page lines, closing
// no box) from its last printing line up: they are advanced over, at most
// to the foot.
int ReportRun::TrailingBlankFrom(int band, int first, int last, bool marked) {
    int from = last + 1;
    for (int i = last; i >= first; --i) {
        const RunLine& l = layout_.lines[static_cast<std::size_t>(i)];
        if (marked ? !(l.flags & kLinePrints) : !ShouldPrintLine(i, band)) continue;
        if ((l.flags & kLineNewPage) || LineHasObjects(layout_, i) || ClosesBoxOn(i, band, marked)) break;
        from = i;
    }
    return from;
}

bool ReportRun::BandHasPrintingNewPageLine(int band) {
    const int first = firstLineOf(layout_, band);
    if (first < 0) return false;
    for (int i = first; i <= layout_.lastLine && layout_.lines[static_cast<std::size_t>(i)].band == band; ++i)
        if ((layout_.lines[static_cast<std::size_t>(i)].flags & kLineNewPage) && ShouldPrintLine(i, band)) return true;
    return false;
}

int ReportRun::BandHeight(int band) {
    if (const int known = bandHeights_[static_cast<std::size_t>(band & 0xFF)]; known != kHeightUnknown) return known;
    int first = firstLineOf(layout_, band);
    if (first < 0) return 0;
    int sum = 0;
    bool newPage = false;
    int last = first;
    while (last + 1 <= layout_.lastLine && layout_.lines[static_cast<std::size_t>(last + 1)].band == band) ++last;
    // Trailing blank lines do not count: they shrink at the foot of a page.
    const int trailing = TrailingBlankFrom(band, first, last, false);
    for (int i = first; i < trailing; ++i) {
        if (!ShouldPrintLine(i, band)) continue;
        if (layout_.lines[static_cast<std::size_t>(i)].flags & kLineNewPage) {
            newPage = true;
            sum = 0;
            continue;
        }
        sum += LineOutputHeight(i, band);
    }
    const int height = sum == 0 && newPage ? -1 : sum;
    // Without conditions or compression the band is as tall for every record.
    bool conditional = settings_.compress;
    for (int i = first; i <= last && !conditional; ++i)
        conditional = layout_.lines[static_cast<std::size_t>(i)].condition >= 0;
    if (!conditional) bandHeights_[static_cast<std::size_t>(band & 0xFF)] = height;
    return height;
}

void ReportRun::BurstSendTo() {
    const int field = *settings_.burstSendToField;
    // A field the report no longer has sends to a single blank.
    if (field < 0 || field >= fields_.count()) {
        host_.burstSendTo(" ");
        if (parts_) parts_->sendTo(" ");
        return;
    }
    const auto& bytes = GetBandValue(field, kRecord);
    std::string address(reinterpret_cast<const char*>(bytes.data()),
                        std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
    if (fields_.at(field).state & 0x01) address.clear();  // no value
    if (address.size() > kMaxSendToLength) address.resize(kMaxSendToLength);
    // A table's character value comes padded with blanks: they are no part of an address.
    while (!address.empty() && address.back() == ' ') address.pop_back();
    host_.burstSendTo(address);
    if (parts_) parts_->sendTo(address);
}

int ReportRun::OutputBand(int band) {
    if (runState_ != kRunning) return runState_;
    const int first = firstLineOf(layout_, band);
    if (first < 0) return 0;
    if (band == kRecord && settings_.burstSendToField && !sample_) BurstSendTo();
    const bool pageLike =
        band == kPageHeader || band == kPageFooter ||
        TestGroupBandFlag(layout_, band, isGroupHeader(band) ? kGroupHeaderIsPageHeader : kGroupFooterIsPageFooter);
    out_.bandStarted(band, previousBand_, 1);
    const int savedCount = bandLinesOut_;
    bandLinesOut_ = 0;
    // The line buffer of this band's output, kept between records; a band
    // output inside it (a page break's footer and header) takes the next.
    struct Buffer {
        std::deque<std::string>& pool;
        int& depth;
        std::string& text;
        Buffer(std::deque<std::string>& p, int& d)
            : pool(p),
              depth(d),
              text(static_cast<std::size_t>(d) < p.size() ? p[static_cast<std::size_t>(d)] : p.emplace_back()) {
            ++depth;
        }
        ~Buffer() { --depth; }
    } buffer(lineBuffers_, bandDepth_);

    // A chart reaching below the band's last line: the band ends below it,
    // so that what follows does not print over it.
    struct ChartFloor {
        int& bottom;
        const int outer;
        explicit ChartFloor(int& b) : bottom(b), outer(b) { bottom = -1; }
        ~ChartFloor() { bottom = outer; }
    } chartFloor(chartBottom_);

    int last = first;
    while (last + 1 <= layout_.lastLine && layout_.lines[static_cast<std::size_t>(last + 1)].band == band) ++last;
    for (int i = first; i <= last; ++i) {
        RunLine& l = layout_.lines[static_cast<std::size_t>(i)];
        const bool prints = ShouldPrintLine(i, band);
        l.flags = static_cast<std::uint8_t>(prints ? (l.flags | kLinePrints) : (l.flags & ~kLinePrints));
        auto [a, b] = layout_.objectsOn(i);
        for (int o = a; o < b; ++o) {
            RunObject& obj = layout_.objects[static_cast<std::size_t>(o)];
            obj.state = prints ? 0 : kObjFinished;
            obj.wrap.state = 0;
            obj.waitLines = 0;
        }
    }

    // Records across keep their blank lines in their cells: the row is
    // output after the band (a label's padding still takes their place).
    const bool keepBlanks = band == kRecord && acrossOn() && settings_.recordHeight <= 0;
    const int trailing = keepBlanks ? last + 1 : TrailingBlankFrom(band, first, last, true);
    int trailingHeight = 0;
    for (int i = trailing; i <= last; ++i)
        if (layout_.lines[static_cast<std::size_t>(i)].flags & kLinePrints)
            trailingHeight += GetLineFixedHeight(layout_, i, layout_.defaultLineHeight());
    // Text still flowing, or objects held below it, ask for more output
    // lines, past the band's last line in a band that grows.
    const int bandFrom = layout_.objectsOn(first).first;
    const int bandTo = layout_.objectsOn(last).second;
    auto flowPending = [&] {
        for (int o = bandFrom; o < bandTo; ++o)
            if (layout_.objects[static_cast<std::size_t>(o)].state & (kObjFlowing | kObjBelowFlow)) return true;
        return false;
    };
    auto finishLine = [&](int line) {
        for (auto [a, b] = layout_.objectsOn(line); a < b; ++a)
            layout_.objects[static_cast<std::size_t>(a)].state |= kObjFinished;
    };
    int result = 0;
    int i = first;
    for (int passes = 0; runState_ == kRunning && result == 0 && passes < kMaxBandPasses; ++passes) {
        const bool pending = flowPending();
        // A band that stands for the page's frame keeps to its own lines:
        // flowing text takes its trailing blank lines, and what does not fit
        // them is cut.
        const bool inBand = i < trailing || (pageLike && pending && i <= last);
        if (!inBand && !pending) break;
        if (pageLike && i > last) break;
        int upTo = i;  // the objects of the band's lines down to this one
        bool advance = true;
        if (inBand) {
            RunLine& l = layout_.lines[static_cast<std::size_t>(i)];
            if (!(l.flags & kLinePrints)) {
                ++i;
                continue;
            }
            if (i >= trailing) trailingHeight -= GetLineFixedHeight(layout_, i, layout_.defaultLineHeight());
            if ((l.flags & kLineNewPage) && pending && !pageLike) {
                // The text flowing above ends before the page breaks.
                upTo = i - 1;
                advance = false;
            } else if (l.flags & kLineNewPage) {
                finishLine(i);
                ++i;
                if (pending) continue;
                if (sample_) {  // the sample page ends at a new-page line
                    result = 1;
                    break;
                }
                if (band == kTitle || band == kSummary) {
                    if (SummaryPageBreak(band, true)) result = 1;
                    continue;
                }
                if (pageLike || (headersPageMade_ && isGroupHeader(band))) continue;
                // At the end of the data a footer breaks only when more of it prints.
                if (isGroupFooter(band) && engineCode_ != kEngineOk) {
                    bool more = false;
                    for (int j = i; j <= last; ++j)
                        if (layout_.lines[static_cast<std::size_t>(j)].flags & kLinePrints) more = true;
                    if (!more) continue;
                }
                ClosePendingBoxesAtPageBottom();
                if (!pageEmpty_ && !BreakPage()) result = 1;
                continue;
            }
        } else {
            upTo = last;  // below the band's lines: only the text flowing on
            advance = false;
        }
        const bool ownLine = inBand && upTo == i;
        std::string& data = buffer.text;
        lastLineHeight_ = 0;
        int height = 0;
        int r = ComposeBandLine(upTo, band, first, data, height);
        if (r < 0) {
            result = 1;
            break;
        }
        // A line of fixed height is as tall as it is set; others as their
        // text measures.
        if (ownLine) height = std::max(height, GetLineFixedHeight(layout_, i, 0));
        // Nothing taken (what is pending waits below flowing text) keeps a
        // blank line's place; a row that flowed on empty, past the band's
        // lines, none.
        const bool tookNone = r == 1;
        if (r == 0 && !(ownLine && LineHasObjects(layout_, i))) r = 1;
        if (r == 1) {
            if (ownLine || tookNone) result = OutputLine(band, data, false, height, ownLine && SpannedByBox(i, band));
        } else if (r == 0 && settings_.compress && !pageLike && !isPageFrameBand(band)) {
            // An empty line dropped.
        } else {
            result = OutputLine(band, data, true, height);
        }
        // A page-like band's last line: what still flows is cut here.
        if (pageLike && advance && i >= last)
            for (int o = bandFrom; o < bandTo; ++o)
                layout_.objects[static_cast<std::size_t>(o)].state &=
                    static_cast<std::uint8_t>(~(kObjFlowing | kObjBelowFlow));
        if (result == 0) {
            if (band == kRecord && acrossOn())
                KeepColumnGraphics(upTo);
            else if (runState_ == kRunning && graphicBands_[static_cast<std::size_t>(band & 0xFF)])
                OutputPendingGraphics(band, upTo, lastLineHeight_);
        }
        // What was handled on this output line is done for the band.
        for (int o = bandFrom; o < bandTo; ++o) {
            RunObject& obj = layout_.objects[static_cast<std::size_t>(o)];
            if (obj.state & kObjHandled)
                obj.state = static_cast<std::uint8_t>((obj.state & ~kObjHandled) | kObjFinished);
        }
        if (advance) ++i;
    }
    if (band == kRecord && acrossOn()) CloseColumnLinesBoxes();
    // A label's padding takes the place of the trailing blank lines.
    if (result == 0 && runState_ == kRunning && trailingHeight > 0 && has_.has(Ordinal::Advance) &&
        !(band == kRecord && settings_.recordHeight > 0)) {
        int s = isPageFrameBand(band) ? trailingHeight : SpaceLeftAbove(pageFooterHeight_);
        if (s > 0 && !out_.advance(std::min(s, trailingHeight), visible())) runState_ = kFailed;
    }
    if (result == 0 && runState_ == kRunning && chartBottom_ >= 0 && chartBottomPage_ == pageNumber_ &&
        has_.has(Ordinal::Advance) && has_.has(Ordinal::Position)) {
        const int below = chartBottom_ - out_.position();
        const int room = isPageFrameBand(band) ? below : SpaceLeftAbove(pageFooterHeight_);
        if (below > 0 && room > 0 && !out_.advance(std::min(below, room), visible())) runState_ = kFailed;
    }
    if (result == 0 && runState_ == kRunning && bandLinesOut_ > 0 && has_.has(Ordinal::BandDone) &&
        !out_.bandDone(band, visible()))
        runState_ = kFailed;
    bandLinesOut_ = savedCount + bandLinesOut_;
    previousBand_ = band;
    if (result != 0) return result;
    return runState_;
}

bool ReportRun::drawLineBox(RunObject& o, int top, int bottom, int edges, int offset) {
    KzLineBoxRecord r{};
    const int dx = pageColumnOffset(layout_.lines[static_cast<std::size_t>(o.line)].band) + offset;
    r.x1 = std::max(0, o.left) + dx;
    r.x2 = std::max(0, o.right) + dx;
    // A horizontal line is flat at its bottom; a vertical one runs from top to bottom.
    const bool vertical = o.kind == ObjectKind::Line && (o.edges & 0x40) != 0;
    r.y1 = o.kind == ObjectKind::Line && !vertical ? bottom : top;
    r.y2 = bottom;
    r.penWidth = o.penWidth;
    r.edges = o.kind == ObjectKind::Line ? (vertical ? 0x40 : 0x80) : edges;
    r.lineColour = o.lineColour;
    r.fillColour = o.fillColour;
    r.fillPattern = o.fillPattern;
    r.backColour = o.backColour;
    r.lineColourShown = o.lineColour;
    r.fillColourShown = o.fillColour;
    r.backColourShown = o.backColour;
    bool ok = o.kind == ObjectKind::Box ? out_.box(r) : out_.line(r);
    if (!ok) fail626(kStopped);
    return ok;
}

int ReportRun::PictureImage(const RunObject& o) const {
    if (o.kind != ObjectKind::Picture) return o.image;
    std::string_view value;
    if (o.field >= 0 && o.field < fields_.count()) {
        const int band = layout_.lines[static_cast<std::size_t>(o.line)].band;
        const auto& bytes = GetBandValue(o.field, band);
        value = std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                 std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
    }
    return images_->pictureImage(o, value);
}

void ReportRun::drawPicture(const RunObject& o, int y, int offset, int image) {
    const RunLine& l = layout_.lines[static_cast<std::size_t>(o.line)];
    const int x = std::max(0, o.left) + offset;
    // Placed by its bottom: above or below its line's bottom as in the layout.
    const int bottom = y - pixelsTo720(layout_, l.bottom - o.bottom);
    const int width = o.right - o.left + 1;
    const int height = pixelsTo720(layout_, o.bottom - o.top + 1);
    bool ok = true;
    if (o.kind == ObjectKind::Embedded) {
        if (!has_.has(Ordinal::Embedded)) return;
        KzEmbeddedRecord r{};
        r.item = o.item;
        r.x = x, r.y = bottom, r.width = width, r.height = height;
        r.displayMode = o.displayMode;
        r.extentX = o.extentX, r.extentY = o.extentY;
        r.shownWidth = o.shownWidth, r.shownHeight = o.shownHeight;
        r.drawAspect = o.drawAspect & 0xFFFF;
        ok = out_.embedded(r);
    } else {
        if (!has_.has(Ordinal::Picture)) return;
        KzPictureRecord r{};
        r.image = image;
        r.x = x, r.y = bottom, r.width = width, r.height = height;
        r.cropWidth = o.cropWidth;
        r.cropHeight = o.cropHeight;
        r.fileName = o.fileName.c_str();
        r.displayMode = o.displayMode;
        const std::string path = images_->picturePath(o);
        r.path = path.empty() ? nullptr : path.c_str();
        ok = out_.picture(r);
    }
    if (!ok) fail626(kStopped);
}

void ReportRun::noteGraphics() {
    graphics_.clear();
    graphicBands_.reset();
    for (std::size_t i = 0; i < layout_.objects.size(); ++i) {
        const RunObject& o = layout_.objects[i];
        if (!isGraphic(o.kind)) continue;
        graphics_.push_back(static_cast<int>(i));
        graphicBands_[static_cast<std::size_t>(layout_.lines[static_cast<std::size_t>(o.line)].band & 0xFF)] = true;
        // A line or box reaching into a later band closes there.
        if (o.endLine >= 0)
            graphicBands_[static_cast<std::size_t>(layout_.lines[static_cast<std::size_t>(o.endLine)].band & 0xFF)] =
                true;
    }
}

void ReportRun::OutputPendingGraphics(int band, int line, int lineHeight) {
    const OrdinalSet& has = has_;
    if (!graphicBands_[static_cast<std::size_t>(band & 0xFF)] || !has.has(Ordinal::Position)) return;
    const int y = out_.position();
    for (int i : graphics_) {
        RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (runState_ != kRunning) return;
        if (!(o.state & kObjWaiting)) continue;
        // Not open yet, it lies on a line of this band; open, it ends on
        // one (a box reaching from a band's last line into the next band
        // closes on its own end line there, not at the page's bottom).
        const bool open = o.openedAt >= 0 && (o.kind == ObjectKind::Line || o.kind == ObjectKind::Box);
        const int at = open && o.endLine >= 0 ? o.endLine : o.line;
        if (layout_.lines[static_cast<std::size_t>(at)].band != band) continue;
        if (o.kind == ObjectKind::Picture || o.kind == ObjectKind::Embedded) {
            if (o.line > line) continue;
            o.state &= static_cast<std::uint8_t>(~kObjWaiting);
            drawPicture(o, y, pageColumnOffset(band), PictureImage(o));
            continue;
        }
        if (o.kind == ObjectKind::Chart) {
            if (o.line > line) continue;
            o.state &= static_cast<std::uint8_t>(~kObjWaiting);
            const RunLine& at = layout_.lines[static_cast<std::size_t>(o.line)];
            const int top = y - pixelsTo720(layout_, at.bottom - o.top);
            if (!charts_->drawChart(o.image, std::max(0, o.left) + pageColumnOffset(band), top)) fail626(kStopped);
            const int bottom = top + pixelsTo720(layout_, o.bottom - o.top + 1);
            if (chartBottomPage_ != pageNumber_ || bottom > chartBottom_) chartBottom_ = bottom;
            chartBottomPage_ = pageNumber_;
            continue;
        }
        if (o.kind != ObjectKind::Line && o.kind != ObjectKind::Box) continue;
        const bool continued = o.openedAt >= 0;  // opened on an earlier line or page
        if (!continued) o.openedAt = LineBoxTop(o, y, lineHeight);
        const int end = o.endLine >= 0 ? o.endLine : o.line;
        if (line < end || FlowsInside(o)) continue;
        o.state &= static_cast<std::uint8_t>(~kObjWaiting);
        CloseLineBox(o, o.openedAt, !continued && end == o.line, y, lineHeight, 0);
        o.openedAt = -1;
        o.state &= static_cast<std::uint8_t>(~kObjContinued);
    }
}

int ReportRun::LineBoxTop(const RunObject& o, int y, int lineHeight) const {
    // Its top: the line's top when it fills its line, else as far above
    // the line's bottom as in the layout.
    const RunLine& first = layout_.lines[static_cast<std::size_t>(o.line)];
    const bool fills = o.spans || first.height == 0 || o.top <= first.bottom - first.height + 1;
    return fills ? y - lineHeight : y - pixelsTo720(layout_, first.bottom - o.top + 1);
}

void ReportRun::CloseLineBox(RunObject& o, int top, bool oneLine, int y, int lineHeight, int offset) {
    if (!has_.has(Ordinal::Box) || !has_.has(Ordinal::Line)) return;
    const RunLine& first = layout_.lines[static_cast<std::size_t>(o.line)];
    const RunLine& last = layout_.lines[static_cast<std::size_t>(o.endLine >= 0 ? o.endLine : o.line)];
    // On an automatic line the layout's distances scale with the height
    // the line took on the page; a fixed line keeps them.
    const bool automatic = first.heightUnit == 0;
    auto above = [&](int edge) {
        const int distance = std::max(0, last.bottom - edge);
        if (!automatic) return pixelsTo720(layout_, distance);
        const int designHeight = last.height > 0 ? last.height : std::max(1, layout_.screenDpiY / 6);
        return static_cast<int>(static_cast<long long>(distance) * (lineHeight > 0 ? lineHeight : 120) / designHeight);
    };
    const int bottom = y - above(o.bottom);
    if (oneLine) {
        // On one line: a box as high as its line reaches its top; a
        // shorter one stands as high as in the layout.
        const bool fills = o.spans || last.height == 0 || last.height == o.bottom - o.top + 1;
        top = fills ? bottom - lineHeight : y - above(o.top);
    }
    drawLineBox(o, top, bottom, (o.state & kObjContinued) ? o.edges & ~0x04 : o.edges, offset);
}

void ReportRun::ClosePendingBoxesAtPageBottom() {
    const OrdinalSet& has = has_;
    if (graphics_.empty() || !has.has(Ordinal::Position)) return;
    for (int i : graphics_) {
        RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        const bool tall = o.kind == ObjectKind::Box || (o.kind == ObjectKind::Line && (o.edges & 0x40));
        if (!(o.state & kObjWaiting) || !tall || o.openedAt < 0) continue;
        if (!has.has(Ordinal::Box) || !has.has(Ordinal::Line)) continue;
        // Down to the bottom of the page's body, above the page footer even
        // once the footer has printed. The part on this page has no bottom
        // edge; the rest has no top edge.
        int edges = (o.state & kObjContinued) ? o.edges & ~0x04 : o.edges;
        const int bodyBottom =
            out_.position() +
            (has.has(Ordinal::SpaceLeft) ? out_.spaceLeft(settings_.bottomMargin) - pageFooterHeight_ : 0);
        drawLineBox(o, o.openedAt, std::max(o.openedAt, bodyBottom), edges & ~0x08);
        o.state |= kObjContinued;
        o.openedAt = -1;
    }
}

}  // namespace kz::run
