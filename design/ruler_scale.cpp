/*
 * Computes the marks of both rulers as lists of positions, working in unscrolled pixels and taking
 * the scroll off last. The horizontal scale lays down inches and half inches, then the margin,
 * then column ticks where there is room, and sorts them. The vertical scale walks down pixel by
 * pixel with a counter that restarts at band boundaries.
 */
#include "design/ruler_scale.h"

#include <algorithm>
#include <cstdlib>

#include "design/design_layout.h"

namespace kz::design {

std::vector<RulerMark> horizontalMarks(int columnPixels, int charsPerInch, int pixelsPerInch, int marginColumn,
                                       int scroll, int length) {
    // An inch of at least 2 keeps the half-inch offset above zero.
    const int w = std::max(columnPixels, 1), p = std::max(charsPerInch, 1), inch = std::max(pixelsPerInch, 2);
    const int from = std::max(scroll, 0), to = scroll + length;
    // The inch marks, half inches and the margin, at their places in pixels.
    std::vector<RulerMark> marks;
    // The start is rounded up to the first inch in view: from 100 at 96 pixels an inch, n is 2 and
    // the mark falls at 192.
    for (int n = (from + inch - 1) / inch; n * inch <= to; ++n) marks.push_back({n * inch, RulerMarkKind::Inch, n});
    if (p % 2 == 0)
        for (int n = std::max(0, (from - inch / 2 + inch - 1) / inch); n * inch + inch / 2 <= to; ++n)
            marks.push_back({n * inch + inch / 2, RulerMarkKind::HalfInch, 0});
    if (marginColumn >= 0) {
        // Rounded to the nearest pixel: column 65 at 10 characters and 96 pixels an inch gives
        // 624.
        const int margin = static_cast<int>((static_cast<long long>(marginColumn) * inch + p / 2) / p);
        // The margin's "R" stands in place of an inch that falls on it.
        std::erase_if(marks, [margin](const RulerMark& m) { return m.at == margin; });
        if (margin >= from && margin <= to) marks.push_back({margin, RulerMarkKind::Margin, 0});
    }
    // The lambda sees ticks as they are added, so narrow columns also thin each other out: 2-pixel
    // columns alone get a tick every 4 pixels.
    const auto crowds = [&marks](int at) {
        return std::any_of(marks.begin(), marks.end(), [at](const RulerMark& m) { return std::abs(m.at - at) < 3; });
    };
    for (int c = (from + w - 1) / w; c * w <= to; ++c)
        if (!crowds(c * w)) marks.push_back({c * w, RulerMarkKind::Tick, 0});
    std::sort(marks.begin(), marks.end(), [](const RulerMark& a, const RulerMark& b) { return a.at < b.at; });
    for (RulerMark& m : marks) m.at -= scroll;
    return marks;
}

std::vector<RulerMark> verticalMarks(const DesignLayout& layout, int linesPerInch, int scroll, int length) {
    std::vector<RulerMark> marks;
    const int lineHeight = std::max(layout.linePixels(), 1), q = std::max(linesPerInch, 1);
    const int last = layout.lastLine();
    // A band starts where a line's band differs from the line above it.
    std::vector<int> boundaries;
    for (int i = 1; i <= last; ++i)
        if (layout.line(i).band != layout.line(i - 1).band) boundaries.push_back(layout.lineTop(i) - 1);
    const int end = std::min(layout.lineBottom(last), scroll + length);
    std::size_t next = 0;
    int counter = 0;
    // The walk starts at 0 even when scrolled, since the count at the first visible row depends on
    // the boundaries above it.
    for (int y = 0; y <= end; ++y, ++counter) {
        const bool shown = y >= scroll;
        if (next < boundaries.size() && y == boundaries[next] && counter > 0) {
            ++next;
            // The row then goes on to the count below, so a visible boundary yields both a
            // Boundary mark and an Inch mark numbered 0.
            counter = 0;
            if (shown) marks.push_back({y - scroll, RulerMarkKind::Boundary, 0});
        }
        if (!shown || counter % lineHeight != 0) continue;
        const int n = counter / lineHeight;
        RulerMark m;
        m.at = y - scroll;
        if (n % q == 0) {
            m.kind = RulerMarkKind::Inch;
            m.number = n / q;
        } else {
            m.kind = q % 2 == 0 && n % q == q / 2 ? RulerMarkKind::HalfInch : RulerMarkKind::Tick;
        }
        marks.push_back(m);
    }
    return marks;
}

}  // namespace kz::design
