// Edit > Move Fields and Duplicate Fields: the selection moved with the
// keys, a column (five with Ctrl) across or a band line up and down, Home
// to the layout's left edge and End to the page's right margin; the copies
// Duplicate makes first; and the end of the mode, after which Undo puts
// back the whole move.
#include <algorithm>

#include "design/design_session.h"
#include "design/object_sizing.h"
#include "model/composite.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kNotOnLayout = 0x8000u;

// GraphicLineStep: how far a graphic object's top goes for Up or Down with
// snap to grid on: to the previous or next report line of a fixed-height
// band line, or onto the band line above or below an ordinary one (its
// top; a horizontal line keeps to the line's bottom).
int graphicLineStep(const DesignLayout& layout, const DesignObject& o, bool up) {
    const int top = o.rect.top;
    const int line = layout.lineAtY(std::max(top, 0));
    if (layout.line(line).heightUnit != 0)
        return (up ? snapYToLine(layout, top - 1, SnapY::Top) : snapYToLine(layout, top + 1, SnapY::Bottom)) - top;
    const int next = up ? line - 1 : line + 1;
    if (next < 0) return 0;
    const bool horizontalLine = o.run.kind == run::ObjectKind::Line && o.run.edges != 0x40;
    return (horizontalLine ? layout.lineBottom(next) : layout.lineTop(next)) - top;
}

}  // namespace

int DesignSession::duplicateSelection() {
    if (!open_ || selection_.empty()) return 0;
    takeFieldLayouts();
    std::set<ObjectRef> selected;
    int copied = 0;
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        const auto at = static_cast<std::size_t>(o.ref.index);
        switch (o.ref.source) {
        case Source::Text:
            // The copy is selected and moves; its source stays behind.
            doc_.textObjects.push_back(doc_.textObjects[at]);
            fixTextEdges(doc_.textObjects.back().layout, o.rect);
            selected.insert({Source::Text, static_cast<int>(doc_.textObjects.size()) - 1});
            ++copied;
            break;
        case Source::Field: {
            const doc::PlacedEntry* source = placedEntry(o.ref.index);
            if (!source) break;
            const doc::LayoutBlock layout = source->layout;
            const int copy = referenceCopy(o.ref.index);
            doc::PlacedEntry* p = copy >= 0 ? placedEntry(copy) : nullptr;
            if (!p) {
                selected.insert(o.ref);  // no copy: the field itself moves
                break;
            }
            p->field.flags &= ~kNotOnLayout;
            p->layout = layout;
            selected.insert({Source::Field, copy});
            ++copied;
            break;
        }
        case Source::LineBox:
            // A graphic object moves away from its copy.
            doc_.boxes.push_back(doc_.boxes[at]);
            selected.insert(o.ref);
            ++copied;
            break;
        case Source::Picture:
            doc_.pictures.push_back(doc_.pictures[at]);
            selected.insert(o.ref);
            ++copied;
            break;
        case Source::Chart:
            // A copy of the chart's record, chart and all; the chart moves away from it.
            doc_.charts.push_back(doc_.charts[at]);
            selected.insert(o.ref);
            ++copied;
            break;
        case Source::Embedded:
            // A copy that owns its document, left where the source was.
            if (at < doc_.embedded.size()) {
                doc_.embedded.push_back(embeddedCopy(doc_.embedded[at]));
                ++copied;
            }
            selected.insert(o.ref);
            break;
        }
    }
    selection_ = std::move(selected);
    changed();
    return copied;
}

bool DesignSession::beginKeyboardMove(bool duplicate) {
    if (!open_ || selection_.empty() || keyMove_) return false;
    KeyMove m;
    m.before = snapshot();
    m.duplicate = duplicate;
    keyMove_ = std::move(m);
    if (duplicate) duplicateSelection();
    // The edit cursor follows a single selected object.
    if (selectedCount() == 1) {
        const DesignObject& o = layout_.object(firstSelected());
        currentRef_ = o.ref;
        setCursor(o.run.line, anchorOf(o));
    }
    return true;
}

bool DesignSession::keyboardMove(MoveKey key) {
    if (!keyMove_ || selection_.empty()) return false;
    // The leftmost, rightmost and top selected objects lead the steps.
    int left = layout_.width(), right = 0;
    const DesignObject* leftmost = nullptr;
    const DesignObject* top = nullptr;
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        if (o.rect.left < left) left = o.rect.left, leftmost = &o;
        right = std::max(right, o.rect.right);
        if (!top || o.rect.top < top->rect.top) top = &o;
    }
    if (!leftmost || !top) return false;
    const int w = layout_.columnWidth();
    int dx = 0, dy = 0;
    switch (key) {
    case MoveKey::Left:
    case MoveKey::Right:
    case MoveKey::CtrlLeft:
    case MoveKey::CtrlRight: {
        const bool toRight = key == MoveKey::Right || key == MoveKey::CtrlRight;
        const int columns = key == MoveKey::CtrlLeft || key == MoveKey::CtrlRight ? 5 : 1;
        if (!snapToGrid) {
            dx = toRight ? 1 : -1;
            break;
        }
        // Off the grid, the objects go to the column boundary on that side first.
        const int r = anchorOf(*leftmost) % w;
        dx = r != 0 ? (toRight ? w - r : -r) : (toRight ? 1 : -1) * columns * w;
        break;
    }
    case MoveKey::Up:
    case MoveKey::Down: {
        const int line = top->run.line;
        const bool up = key == MoveKey::Up;
        if (up ? line <= 0 : line >= doc_.lastBandLine) return false;
        if (!snapToGrid)
            dy = up ? -1 : 1;
        else if (top->graphic())
            dy = graphicLineStep(layout_, *top, up);
        else  // a whole band line: onto the line above or below
            dy = up ? layout_.lineTop(line - 1) - layout_.lineTop(line)
                    : layout_.lineTop(line + 1) - layout_.lineTop(line);
        break;
    }
    case MoveKey::Home: dx = -left; break;
    case MoveKey::End: {
        const int page = reportWidth();
        if (right - left + 1 > page) return false;
        dx = page - 1 - right;
        break;
    }
    }
    if (dx == 0 && dy == 0) return false;
    const bool snap = snapToGrid;
    snapToGrid = false;  // the step is already on the grid
    const bool moved = moveSelection(dx, dy);
    snapToGrid = snap;
    if (!moved) return false;
    keyMove_->moved = true;
    // Undo puts back the whole move, not its last step.
    undo_ = keyMove_->before;
    undoKind_ = UndoKind::Move;
    if (selectedCount() == 1) {
        const int i = firstSelected();
        setCursor(layout_.object(i).run.line, anchorOf(layout_.object(i)));
    }
    return true;
}

void DesignSession::endKeyboardMove() {
    if (!keyMove_) return;
    KeyMove m = std::move(*keyMove_);
    keyMove_.reset();
    if (m.duplicate && !m.moved) {
        // A Duplicate that moved nowhere leaves the report as it was.
        const bool modified = m.before.modified;
        restore(m.before);
        doc_.modified = modified;
        return;
    }
    if (m.moved) {
        undo_ = std::move(m.before);
        undoKind_ = UndoKind::Move;
    }
}

}  // namespace kz::design
