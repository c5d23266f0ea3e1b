// The edit cursor: where a key, a paste or a new band line acts. It stands
// on a band line, at a column boundary when snap to grid is on.
#include <algorithm>

#include "design/design_session.h"

namespace kz::design {

void DesignSession::setCursor(int line, int x) {
    if (!open_) return;
    cursor_.line = std::clamp(line, 0, cursorLimit());
    cursor_.x = std::clamp(x, 0, std::max(layout_.width() - layout_.columnWidth(), 0));
    cursor_.y = layout_.line(cursor_.line).baseline;
    observer_.selectionChanged();
}

void DesignSession::setCursorAt(int x, int y) {
    // The cursor stands on no object now: the prompt no longer describes
    // the one clicked before.
    currentRef_.reset();
    setCursor(layout_.lineAtY(y), snapToGrid ? layout_.snapX(x) : x);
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
void DesignSession::cursorUp() { moveCursorByKey(cursor_.line - 1, cursor_.x); }
void DesignSession::cursorDown() { moveCursorByKey(cursor_.line + 1, cursor_.x); }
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
