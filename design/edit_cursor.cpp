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

void DesignSession::cursorLeft(int columns) { setCursor(cursor_.line, cursor_.x - columns * layout_.columnWidth()); }
void DesignSession::cursorRight(int columns) { setCursor(cursor_.line, cursor_.x + columns * layout_.columnWidth()); }
void DesignSession::cursorUp() { setCursor(cursor_.line - 1, cursor_.x); }
void DesignSession::cursorDown() { setCursor(cursor_.line + 1, cursor_.x); }
void DesignSession::cursorPageUp() { setCursor(std::max(cursor_.line - kPageLines, 0), cursor_.x); }
void DesignSession::cursorPageDown() { setCursor(cursor_.line + kPageLines, cursor_.x); }
int DesignSession::cursorLimit() const { return std::min(doc_.lastBandLine + 1, run::kLineEntries - 2); }
void DesignSession::cursorHome() { setCursor(cursor_.line, 0); }
void DesignSession::cursorTop() { setCursor(0, 0); }
void DesignSession::cursorBottom() { setCursor(doc_.lastBandLine + 1, 0); }

void DesignSession::cursorEnd() {
    // After the last object of the line, else at the line's start.
    int x = 0;
    for (const DesignObject& o : layout_.objects())
        if (o.run.line == cursor_.line) x = std::max(x, o.rect.right + 1);
    setCursor(cursor_.line, snapToGrid ? layout_.snapX(x) : x);
}

}  // namespace kz::design
