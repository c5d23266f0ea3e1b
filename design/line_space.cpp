// Space inserted or removed at the edit cursor (Alt+Insert, Alt+Delete)
// and the selected object centred on the page (Ctrl+F7): horizontal moves
// of objects on the cursor's report line, kept on the column grid.
#include <algorithm>

#include "design/design_session.h"

namespace kz::design {

// Changes the stored record, not the layout object passed in. Callers run takeFieldLayouts() first
// and changed() once after the last shift.
void DesignSession::shiftObject(const DesignObject& o, int dx) {
    switch (o.ref.source) {
    case Source::Text: {
        doc::LayoutBlock& b = doc_.textObjects[static_cast<std::size_t>(o.ref.index)].layout;
        // A text whose stored left and width are both 0 takes its edges from the screen first;
        // otherwise dx would count from 0.
        fixTextEdges(b, o.rect);
        b.left += dx;
        break;
    }
    case Source::Field:
        if (doc::PlacedEntry* p = placedEntry(o.ref.index)) p->layout.left += dx;
        break;
    case Source::LineBox: doc_.boxes[static_cast<std::size_t>(o.ref.index)].left += dx; break;
    case Source::Picture: doc_.pictures[static_cast<std::size_t>(o.ref.index)].left += dx; break;
    case Source::Embedded:
    case Source::Chart: placeGraphic(o, o.rect.moved(dx, 0)); break;
    }
}

// Pairs a layout index with a signed pixel shift and changes nothing, so canInsertSpace can test
// the same shifts that insertSpace applies.
std::vector<std::pair<int, int>> DesignSession::spaceShifts(bool right) const {
    std::vector<std::pair<int, int>> shifts;
    if (!open_) return shifts;
    const int line = cursor_.line;
    if (line > doc_.lastBandLine || (layout_.line(line).flags & run::kLineNewPage)) return shifts;
    // The cursor's report line: a fixed-height line's one under the cursor,
    // an automatic line whole.
    const bool fixed = layout_.line(line).heightUnit != 0;
    const int top = fixed ? cursor_.y - layout_.linePixels() : layout_.lineTop(line);
    const int w = layout_.columnWidth();
    for (int i = 0; i < layout_.count(); ++i) {
        const DesignObject& o = layout_.object(i);
        if (o.run.line != line) continue;
        if (fixed && (o.rect.bottom < top || o.rect.top > cursor_.y)) continue;
        // An object starting exactly at the cursor moves when space is inserted but stays when it
        // is removed.
        if (right ? o.rect.left < cursor_.x : o.rect.left <= cursor_.x) continue;
        int amount = 1;
        if (snapToGrid) {
            const int r = anchorOf(o) % w;
            // With columns of 8 and an anchor at 19, r is 3: 5 to the right reaches 24, 3 to the
            // left reaches 16. An anchor already on a boundary goes a whole column.
            amount = right ? w - r : (r == 0 ? w : r);
        }
        // A shift to the left stops at the layout's edge: left 2 with amount 8 gives -2.
        shifts.emplace_back(i, right ? amount : -std::min(amount, o.rect.left));
    }
    return shifts;
}

bool DesignSession::canInsertSpace() const {
    const auto shifts = spaceShifts(true);
    // One object that would pass the right edge refuses the whole insertion. In a layout 800 wide,
    // the last pixel allowed is 799.
    return !shifts.empty() && std::none_of(shifts.begin(), shifts.end(), [&](const auto& s) {
        return layout_.object(s.first).rect.right + s.second >= layout_.width();
    });
}

bool DesignSession::insertSpace() {
    if (!canInsertSpace()) return false;
    takeFieldLayouts();
    for (const auto& [i, dx] : spaceShifts(true)) shiftObject(layout_.object(i), dx);
    // The undo's picture of the layout would put the space back too.
    undo_.reset();
    undoKind_ = UndoKind::None;
    currentRef_.reset();
    changed();
    return true;
}

bool DesignSession::removeSpace() {
    const auto shifts = spaceShifts(false);
    if (shifts.empty()) return false;
    takeFieldLayouts();
    for (const auto& [i, dx] : shifts) shiftObject(layout_.object(i), dx);
    undo_.reset();
    undoKind_ = UndoKind::None;
    currentRef_.reset();
    changed();
    return true;
}

bool DesignSession::centreSelected() {
    if (!open_ || selectedCount() != 1) return false;
    const int i = firstSelected();
    // A copy, so the shift below counts from the rectangle read here even after alignSelection.
    const DesignObject o = layout_.object(i);
    const int page = doc_.lineColumns > 0
                         ? std::min(columnsToPixels(layout_.metrics(), doc_.lineColumns), layout_.width())
                         : layout_.width();
    const int w = o.rect.width();
    if (w >= page) return false;
    remember(UndoKind::Move);
    takeFieldLayouts();
    if (!o.graphic()) alignSelection(1);
    // On a page of 640, an object 100 wide at left 50 belongs at 270 and shifts by 220.
    shiftObject(o, (page - w) / 2 - o.rect.left);
    currentRef_ = o.ref;
    changed();
    // Looked up again by reference, since the index from before changed() may no longer hold.
    const int at = layout_.find(o.ref);
    if (at >= 0) setCursor(layout_.object(at).run.line, anchorOf(layout_.object(at)));
    return true;
}

}  // namespace kz::design
