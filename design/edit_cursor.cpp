// The edit cursor: where a key, a paste or a new band line acts. It stands
// on a band line, at a column boundary when snap to grid is on.
#include <algorithm>
#include <optional>

#include "design/design_session.h"
#include "services/units.h"

namespace kz::design {

namespace {

// The pixel row just above a band line, from which its report lines count.
int rowAbove(const DesignLayout& layout, int line) { return layout.lineTop(line) - 1; }

}  // namespace

bool DesignSession::fixedHeightLine(int line) const {
    return open_ && line >= 0 && line < run::kLineEntries && layout_.line(line).heightUnit != 0;
}

// On a band line of fixed height the cursor stands at the end of one of its
// report lines: the first, unless y (a point on the line) names another.
void DesignSession::setCursor(int line, int x, std::optional<int> y) {
    if (!open_) return;
    cursor_.line = std::clamp(line, 0, cursorLimit());
    cursor_.x = std::clamp(x, 0, std::max(layout_.width() - layout_.columnWidth(), 0));
    if (fixedHeightLine(cursor_.line)) {
        // Report lines end every line height below the row above the band
        // line: the one that holds the row y ends at or below it.
        const int above = rowAbove(layout_, cursor_.line);
        const int bottom = layout_.lineBottom(cursor_.line);
        cursor_.y =
            lineBoundaryBelow(layout_.metrics(), above, bottom, std::clamp(y.value_or(above), above + 1, bottom) - 1);
    } else {
        cursor_.y = layout_.line(cursor_.line).baseline;
    }
    observer_.selectionChanged();
}

void DesignSession::setCursorAt(int x, int y) {
    // The cursor stands on no object now: the prompt no longer describes
    // the one clicked before.
    currentRef_.reset();
    setCursor(layout_.lineAtY(y), snapToGrid ? layout_.snapX(x) : x, y);
}

void DesignSession::moveCursorByKey(int line, int x) {
    // A key moves the cursor off the object it stood on.
    currentRef_.reset();
    setCursor(line, x);
}

// By columns with snap to grid on, by pixels with it off (Alt the other
// way round); a column step first goes to the column boundary it is off.
void DesignSession::cursorLeft(int steps, bool alt) {
    const int w = layout_.columnWidth();
    int x = cursor_.x;
    for (int i = 0; i < steps && x > 0; ++i) x -= snapToGrid == alt || w <= 0 ? 1 : (x % w != 0 ? x % w : w);
    moveCursorByKey(cursor_.line, x);
}
void DesignSession::cursorRight(int steps, bool alt) {
    const int w = layout_.columnWidth();
    int x = cursor_.x;
    for (int i = 0; i < steps; ++i) x += snapToGrid == alt || w <= 0 ? 1 : w - x % w;
    moveCursorByKey(cursor_.line, x);
}

void DesignSession::cursorUp(bool alt, bool markingLines) {
    if (!open_) return;
    const bool byLines = snapToGrid != alt;
    const int step = byLines ? layout_.linePixels() : 1;
    const int above = rowAbove(layout_, cursor_.line);
    if (!markingLines && fixedHeightLine(cursor_.line) && cursor_.y - step > above) {
        currentRef_.reset();
        // The end of the report line before the one the cursor is in.
        const int y = byLines ? above + (cursor_.y - above - 1) / step * step : cursor_.y - 1;
        setCursor(cursor_.line, cursor_.x, y);
        return;
    }
    if (cursor_.line == 0) return;
    // The line above is entered at its baseline (on a fixed line, the end
    // of the report line that holds it).
    currentRef_.reset();
    setCursor(cursor_.line - 1, cursor_.x, layout_.line(cursor_.line - 1).baseline);
}

void DesignSession::cursorDown(bool alt, bool markingLines) {
    if (!open_) return;
    const bool byLines = snapToGrid != alt;
    const int step = byLines ? layout_.linePixels() : 1;
    const int bottom = layout_.lineBottom(cursor_.line);
    if (!markingLines && fixedHeightLine(cursor_.line) && (cursor_.y + step <= bottom || cursor_.y < bottom)) {
        currentRef_.reset();
        int y = bottom;
        // The end of the report line after the one the cursor is in.
        if (cursor_.y + step <= bottom) {
            const int above = rowAbove(layout_, cursor_.line);
            y = byLines ? above + ((cursor_.y - above) / step + 1) * step : cursor_.y + 1;
        }
        setCursor(cursor_.line, cursor_.x, y);
        return;
    }
    if (cursor_.line >= cursorLimit()) return;
    currentRef_.reset();
    // A fixed line below is entered at its first report line, by pixels at
    // its first pixel row.
    const int next = cursor_.line + 1;
    setCursor(next, cursor_.x);
    if (!byLines && fixedHeightLine(next)) cursor_.y = layout_.lineTop(next);
}

void DesignSession::cursorPageUp() { moveCursorByKey(std::max(cursor_.line - kPageLines, 0), cursor_.x); }
void DesignSession::cursorPageDown() { moveCursorByKey(cursor_.line + kPageLines, cursor_.x); }
int DesignSession::cursorLimit() const { return std::min(doc_.lastBandLine + 1, run::kLineEntries - 2); }
void DesignSession::cursorHome() { moveCursorByKey(cursor_.line, 0); }
void DesignSession::cursorTop() { moveCursorByKey(0, 0); }
void DesignSession::cursorBottom() { moveCursorByKey(doc_.lastBandLine + 1, 0); }

void DesignSession::cursorEnd() {
    // After the last object of the line, else at the line's start.
    int x = 0;
    for (const DesignObject& o : layout_.objects())
        if (o.run.line == cursor_.line) x = std::max(x, o.rect.right + 1);
    moveCursorByKey(cursor_.line, snapToGrid ? layout_.snapX(x) : x);
}

}  // namespace kz::design
