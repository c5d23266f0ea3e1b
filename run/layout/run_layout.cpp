/*
 * Computes the geometry of the band-line table and answers lookups on it. finish sorts the objects
 * and indexes them by line; objectsOn and its callers rely on that order, so finish must run again
 * after objects are added or change line. RecalcBandLines notes each object's distance from its
 * line's bottom, measures and stacks the lines through ComputeLineHeight and, given page fonts,
 * PrintedLineMetrics, then puts the objects back at those distances.
 */
#include "run/layout/run_layout.h"

#include <algorithm>

#include "run/page_faces.h"

namespace kz::run {

void RunLayout::finish() {
    // The sort is stable, so objects with the same line and left edge keep the order in which they
    // were appended.
    std::stable_sort(objects.begin(), objects.end(), [](const RunObject& a, const RunObject& b) {
        return a.line != b.line ? a.line < b.line : a.left < b.left;
    });
    lastLine = 0;
    for (int i = 0; i < kLineEntries - 1; ++i) {
        // The scan ends at the first free line, so a used line behind a gap is not counted. With
        // no used line lastLine stays 0.
        if (lines[static_cast<std::size_t>(i)].band == kFreeLine) break;
        lastLine = i;
    }
    std::size_t o = 0;
    for (int line = 0; line <= kLineEntries; ++line) {
        while (o < objects.size() && objects[o].line < line) ++o;
        firstObject_[static_cast<std::size_t>(line)] = static_cast<int>(o);
    }
}

std::pair<int, int> RunLayout::objectsOn(int line) const {
    if (line < 0 || line >= kLineEntries) return {0, 0};
    return {firstObject_[static_cast<std::size_t>(line)], firstObject_[static_cast<std::size_t>(line) + 1]};
}

int FindBandLine(const RunLayout& layout, int band) {
    for (int i = 0; i <= layout.lastLine; ++i)
        if (layout.lines[static_cast<std::size_t>(i)].band == band) return i;
    return 0;
}

int GetLineFixedHeight(const RunLayout& layout, int line, int defaultHeight) {
    const RunLine& l = layout.lines[static_cast<std::size_t>(line)];
    if (l.heightUnit == 0) return defaultHeight;
    int h = l.fixedHeight & 0xFFFF;
    // 25 hundredths of an inch become 180. The metric case rounds to nearest, the inch case
    // truncates: 33 gives 237.
    if (l.heightUnit != 1) h = layout.metric ? (h * 720 + 127) / 254 : h * 720 / 100;  // tenths of mm / hundredths
    return std::max(1, h);
}

bool LineHasObjects(const RunLayout& layout, int line) {
    auto [a, b] = layout.objectsOn(line);
    return a < b;
}

bool TestGroupBandFlag(const RunLayout& layout, int band, std::uint8_t mask) {
    // The level is the band's offset in its range, so bands 22 and 72 both read level 2.
    int level = isGroupHeader(band) ? band - kGroupHeader1 : isGroupFooter(band) ? band - kGroupFooter1 : -1;
    if (level < 0) return false;
    return (layout.groups[static_cast<std::size_t>(level)].flags & mask) != 0;
}

int GroupCount(const RunLayout& layout) {
    int n = 0;
    while (n < 8 && layout.groups[static_cast<std::size_t>(n)].field >= 0) ++n;
    return n;
}

int MeasureToPixels(const RunLayout& layout, int unit, int value) {
    // Half the divisor is added to round to nearest: 120 units at 96 dpi are 16 pixels.
    if (unit == 1) return (value * layout.screenDpiY + 360) / 720;
    return layout.metric ? (value * layout.screenDpiY + 127) / 254 : (value * layout.screenDpiY + 50) / 100;
}

int PixelsToMeasure(const RunLayout& layout, int unit, int pixels) {
    // The fallback of 96 keeps the divisions below from dividing by zero.
    int dpi = layout.screenDpiY > 0 ? layout.screenDpiY : 96;
    if (unit == 1) return (pixels * 720 + dpi / 2) / dpi;
    return layout.metric ? (pixels * 254 + dpi / 2) / dpi : (pixels * 100 + dpi / 2) / dpi;
}

// An automatic line is as high as its tallest text, from zero up. A fixed line starts at its
// current height and can only grow, and the growth is written back to fixedHeight. The stored
// bottoms of the line and its objects must still belong to the same earlier placement when this
// runs.
int ComputeLineHeight(RunLayout& layout, int line, int& descent, bool keepFixed) {
    RunLine& l = layout.lines[static_cast<std::size_t>(line)];
    const bool fixed = l.heightUnit != 0;
    int current = 0;
    if (fixed) current = l.height != 0 ? l.height : MeasureToPixels(layout, l.heightUnit, l.fixedHeight & 0xFFFF);
    int f = current;
    int deepest = 0;
    const int bottom = l.bottom;
    const int top0 = bottom - current;
    int tallestSize = 0;
    auto [a, b] = layout.objectsOn(line);
    for (int i = a; i < b; ++i) {
        const RunObject& o = layout.objects[static_cast<std::size_t>(i)];
        if (isGraphic(o.kind)) continue;
        const int height = o.bottom - o.top;
        tallestSize = std::max(tallestSize, o.pointSize);
        if (!fixed) {
            deepest = std::max(deepest, o.descent);
            f = std::max(f, height);
            continue;
        }
        // A zero bottom means not yet placed, so there is no position to test. When the baseline
        // lies outside the line, the line grows to take in the text: with line bottom 99 and
        // height 20, a text bottom of 110 and descent 4 put the baseline at 106, and the height
        // becomes 110 - 79 = 31.
        if (!keepFixed && bottom != 0 && o.bottom != 0) {
            int g = o.bottom - o.descent;
            if (g < top0 || g > bottom) f = std::max(f, g > bottom ? o.bottom - top0 : bottom - o.top);
        }
        f = std::max(f, height - o.descent);
    }
    if (fixed) {
        // As f never falls below current, fixedHeight is rewritten only when a text raised the
        // line or the height is zero. Otherwise it is spared a rounded trip through pixels.
        if (f == 0 || (keepFixed && f != current) || (!keepFixed && f > current))
            l.fixedHeight = PixelsToMeasure(layout, l.heightUnit, f == 0 ? emptyLineHeight(layout) : f);
        // Never lower than the tallest text's point size.
        int sizeInUnit = l.heightUnit == 1
                             ? tallestSize
                             : (layout.metric ? (tallestSize * 254 + 360) / 720 : (tallestSize * 100 + 360) / 720);
        // Tenths of a point are 1/720 inch, so unit 1 compares directly; size 120 is 17 hundredths
        // of an inch or 42 tenths of a millimetre. The pixel height returned below does not
        // include this increase.
        if (sizeInUnit > (l.fixedHeight & 0xFFFF)) l.fixedHeight = sizeInUnit;
        deepest = 0;
    }
    descent = deepest;
    return f == 0 ? emptyLineHeight(layout) : f;
}

LineMetrics PrintedLineMetrics(const RunLayout& layout, int line, PageFonts& fonts, int defaultFont) {
    const RunLine& l = layout.lines[static_cast<std::size_t>(line)];
    if (l.heightUnit != 0) return {GetLineFixedHeight(layout, line, 0), 0};
    auto [a, b] = layout.objectsOn(line);
    if (a == b)
        return l.holdsGraphics ? fonts.measureLine({}, defaultFont) : LineMetrics{layout.defaultLineHeight(), 0};
    // Each text in its font as the line composer writes it for the driver.
    std::vector<FontUse> uses;
    for (int i = a; i < b; ++i) {
        const RunObject& o = layout.objects[static_cast<std::size_t>(i)];
        if (!isGraphic(o.kind)) uses.push_back({fittedFont(o.font, fonts.count()), o.style & 0x0Fu, o.pointSize});
    }
    return fonts.measureLine(uses, defaultFont);
}

namespace {

// A position of the page (1/720 inch) in layout pixels.
int pagePixels(const RunLayout& layout, long long units) {
    const int dpi = layout.screenDpiY > 0 ? layout.screenDpiY : 96;
    return static_cast<int>((units * dpi + 360) / 720);
}

}  // namespace

bool RecalcBandLines(RunLayout& layout, bool keepFixed, int resizedLine, PageFonts* fonts, int defaultFont) {
    // Each object's distance to its line's bottom, kept while lines move.
    std::vector<int> distance(layout.objects.size(), 0);
    // Distances are taken before anything moves, because the stacking loop overwrites the line
    // bottoms they refer to. Text is measured from its baseline, graphics from their top edge.
    for (std::size_t i = 0; i < layout.objects.size(); ++i) {
        const RunObject& o = layout.objects[i];
        const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
        if (!isGraphic(o.kind)) {
            int baseline = o.bottom - o.descent;
            // An object not yet placed stands where the report keeps it.
            distance[i] = o.bottom == 0 ? std::max(o.lift, 0) : baseline < l.bottom ? l.bottom - baseline : 0;
        } else if (o.bottom >= 0) {
            distance[i] = o.top < l.bottom ? l.bottom - o.top : 0;
        }
    }
    for (RunObject& o : layout.objects) {
        const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
        // Once an object fills its automatic line exactly, the mark stays set and the object
        // follows that line's later heights.
        if ((o.kind == ObjectKind::Line || o.kind == ObjectKind::Box) && l.heightUnit == 0 && l.height > 0 &&
            o.bottom - o.top + 1 == l.height)
            o.spans = true;
    }
    bool changed = false;
    // Bottoms are inclusive, so starting at -1 gives a first line of 16 pixels the rows 0 to 15.
    int running = -1;
    long long page = 0;  // with the page's fonts: where the line starts on the page, 1/720 inch
    for (int i = 0; i < kLineEntries; ++i) {
        RunLine& l = layout.lines[static_cast<std::size_t>(i)];
        const bool inUse = i <= layout.lastLine && l.band != kFreeLine;
        int descent = 0;
        // This must come before PrintedLineMetrics, which reads the fixedHeight that may grow
        // here.
        int height = inUse ? ComputeLineHeight(layout, i, descent, keepFixed) : emptyLineHeight(layout);
        int bottom = running + height;
        if (fonts) {
            // The line's edges and baseline are its page positions in
            // pixels, so that rounding never gathers down the layout.
            const LineMetrics m =
                inUse ? PrintedLineMetrics(layout, i, *fonts, defaultFont) : LineMetrics{layout.defaultLineHeight(), 0};
            page += m.height + m.descent;
            // Three lines of 125 units at 96 dpi end at pixels 16, 32 and 49, so their heights are
            // 17, 16 and 17. The lower limit keeps every line at least one pixel high, which also
            // keeps the clamp range below valid.
            bottom = std::max(pagePixels(layout, page) - 1, running + 1);
            height = bottom - running;
            descent = std::clamp(bottom + 1 - pagePixels(layout, page - m.descent), 0, height - 1);
        }
        // The comparison needs the old geometry, so it has to stand before the assignments.
        if (height != l.height || (l.heightUnit == 0 && l.bottom - l.baseline != descent)) changed = true;
        running = bottom;
        l.height = height;
        l.bottom = running;
        l.baseline = running - descent;
    }
    for (std::size_t i = 0; i < layout.objects.size(); ++i) {
        RunObject& o = layout.objects[i];
        const RunLine& l = layout.lines[static_cast<std::size_t>(o.line)];
        // On the fixed line being resized, objects stay where they are while its edge moves.
        const bool resized = o.line == resizedLine && l.heightUnit != 0;
        const int height = o.bottom - o.top;
        if (isGraphic(o.kind)) {
            if (resized) continue;
            if (o.spans && o.edges != 0x80) {
                o.top = l.bottom - l.height + 1;
                o.bottom = l.bottom;
                continue;
            }
            // The top is held within the line, but the height is kept, so a tall object may reach
            // into the lines below.
            o.top = std::max(l.bottom - distance[i], l.bottom - l.height + 1);
            o.bottom = o.kind == ObjectKind::Line && o.edges != 0x40 ? o.top : o.top + height;
            continue;
        }
        if (l.heightUnit == 0) {
            o.bottom = l.baseline + o.descent;
        } else if (!resized) {
            // A kept lift stays within the line.
            const int d = o.bottom == 0 ? std::min(distance[i], std::max(l.height - 1, 0)) : distance[i];
            // This reverses the way distance was taken: bottom 49, distance 3 and descent 4 give
            // 50, and the next pass finds 49 - (50 - 4) = 3 again.
            o.bottom = l.bottom + o.descent - d;
        }
        o.top = o.bottom - height;
    }
    return changed;
}

}  // namespace kz::run
