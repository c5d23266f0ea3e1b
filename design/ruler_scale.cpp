#include "design/ruler_scale.h"

#include <algorithm>

#include "design/design_layout.h"

namespace kz::design {

std::vector<RulerMark> horizontalMarks(int columnPixels, int charsPerInch, int marginColumn, int scroll, int length) {
    const int w = std::max(columnPixels, 1), p = std::max(charsPerInch, 1);
    const int from = std::max(scroll, 0), to = scroll + length;
    std::vector<RulerMark> marks;
    // Every mark stands on a column boundary, where the layout puts text:
    // an inch is p columns.
    for (int c = (from + w - 1) / w; c * w <= to; ++c) {
        RulerMark m{c * w - scroll, RulerMarkKind::Tick, 0};
        if (c == marginColumn)
            m.kind = RulerMarkKind::Margin;
        else if (c % p == 0)
            m = {c * w - scroll, RulerMarkKind::Inch, c / p};
        else if (p % 2 == 0 && c % p == p / 2)
            m.kind = RulerMarkKind::HalfInch;
        marks.push_back(m);
    }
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
    for (int y = 0; y <= end; ++y, ++counter) {
        const bool shown = y >= scroll;
        if (next < boundaries.size() && y == boundaries[next] && counter > 0) {
            ++next;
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
