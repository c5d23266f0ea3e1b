// The selection of objects: a click, a rubber band, Tab and Select All.
#include "design/design_session.h"

#include <optional>
#include <set>
#include <vector>

#include "design/hit_test.h"

namespace kz::design {

// The selection is held twice, as refs in selection_ and as flags on the layout's objects. This
// reads the set, while isSelected, firstSelected and selectedOfKind read the flags, so changes
// should go through select or deselectAll, which update both.
int DesignSession::selectedCount() const { return static_cast<int>(selection_.size()); }

int DesignSession::selectedOfKind(run::ObjectKind kind) const {
    int n = 0;
    for (const DesignObject& o : layout_.objects()) n += o.selected && o.run.kind == kind ? 1 : 0;
    return n;
}

bool DesignSession::isSelected(int index) const {
    return index >= 0 && index < layout_.count() && layout_.object(index).selected;
}

// Does not tell the observer; the caller does so once its whole change is made.
void DesignSession::select(int index, bool on) {
    if (index < 0 || index >= layout_.count()) return;
    DesignObject& o = layout_.objects()[static_cast<std::size_t>(index)];
    o.selected = on;
    if (on)
        selection_.insert(o.ref);
    else
        selection_.erase(o.ref);
}

// The current object and the edit cursor are left alone.
bool DesignSession::deselectAll() {
    const bool any = !selection_.empty();
    for (DesignObject& o : layout_.objects()) o.selected = false;
    selection_.clear();
    if (any) observer_.selectionChanged();
    return any;
}

int DesignSession::firstSelected() const {
    for (int i = 0; i < layout_.count(); ++i)
        if (layout_.object(i).selected) return i;
    return -1;
}

int DesignSession::objectAtCursor() const {
    // Probes one pixel above the cursor, which makeCurrent sets on the baseline for objects that
    // are not graphic.
    return open_ ? objectAtPoint(layout_, current(), cursor_.x, cursor_.y - 1) : -1;
}

bool DesignSession::toggleObjectAt(int x, int y, bool clearFirst) {
    if (!open_) return false;
    const int i = objectAtPoint(layout_, current(), x, y);
    if (i < 0) return false;
    if (clearFirst) {
        deselectAll();
        deselectLines();
    }
    // After clearFirst nothing is selected, so this always selects; only without it can a click
    // deselect.
    select(i, !isSelected(i));
    // It stays the current object even when the click deselected it.
    makeCurrent(i);
    return true;
}

void DesignSession::clearCurrent() {
    currentRef_.reset();
    observer_.selectionChanged();
}

void DesignSession::renumberFields(const std::vector<int>& newIndexOf) {
    // newIndexOf is indexed by the old field number and holds the new one, negative for a field
    // that is gone. With {0, -1, 1}, field 2 becomes 1 and field 1 drops out of the selection.
    // Refs to other sources pass unchanged.
    const auto moved = [&newIndexOf](ObjectRef r) -> std::optional<ObjectRef> {
        if (r.source != Source::Field) return r;
        if (r.index < 0 || r.index >= static_cast<int>(newIndexOf.size())) return std::nullopt;
        r.index = newIndexOf[static_cast<std::size_t>(r.index)];
        if (r.index < 0) return std::nullopt;
        return r;
    };
    // Collected in a separate set, because old and new numbers overlap and renumbering in place
    // could confuse them.
    std::set<ObjectRef> kept;
    for (const ObjectRef& r : selection_)
        if (const auto m = moved(r)) kept.insert(*m);
    selection_ = std::move(kept);
    if (currentRef_) currentRef_ = moved(*currentRef_);
    rebuild();
    observer_.selectionChanged();
}

void DesignSession::makeCurrent(int index) {
    if (!open_ || index < 0 || index >= layout_.count()) return;
    const DesignObject& o = layout_.object(index);
    currentRef_ = o.ref;
    // The cursor goes to the edge the object is aligned by, not always its left.
    const int anchor = o.run.alignment == run::Alignment::Right    ? o.rect.right
                       : o.run.alignment == run::Alignment::Centre ? (o.rect.left + o.rect.right) / 2
                                                                   : o.rect.left;
    cursor_.line = o.run.line;
    cursor_.x = anchor;
    cursor_.y = o.graphic() ? o.rect.top : layout_.line(o.run.line).baseline;
    observer_.selectionChanged();
}

bool DesignSession::selectInRubberBand(const Rect& bandIn, int releaseX, int releaseY) {
    if (!open_) return false;
    Rect band = bandIn;
    // A band without extent is widened by a pixel so that it can intersect something: a click at
    // (40, 60) covers x 40 to 41 and y 59 to 60, and still counts as a click.
    if (band.top == band.bottom) band.top -= 1;
    if (band.left == band.right) band.right += 1;
    const bool click = band.right - band.left <= 1 && band.bottom - band.top <= 1;
    int last = -1;
    for (int i = layout_.count() - 1; i >= 0; --i) {
        const DesignObject& o = layout_.object(i);
        const Rect area = inflateObjectRect(o, false);
        if (!area.intersects(band)) continue;
        const bool box = o.run.kind == run::ObjectKind::Box;
        // A click or drag inside a box reaches what lies in it, not the box.
        if (box && band.inside(o.rect) && !hitFrame(o, releaseX, releaseY)) continue;
        // Must be worked out before the select below, which changes these counts. With no box,
        // picture or embedded document selected, the first graphic clicked does not stop the loop
        // on this ground; once one is selected, the next does.
        const bool graphicClick = o.graphic() && o.run.kind != run::ObjectKind::Line && click &&
                                  (selectedOfKind(run::ObjectKind::Box) + selectedOfKind(run::ObjectKind::Picture) +
                                       selectedOfKind(run::ObjectKind::Embedded) >
                                   0);
        select(i, !isSelected(i));
        last = i;
        // A band lying wholly within one object that is not a box toggles that object alone,
        // without reaching earlier ones in the layout's order. A larger band carries on through
        // everything it touches.
        if (graphicClick || (band.inside(area) && !box)) break;
    }
    if (last < 0) return false;
    // The last object toggled takes the edit cursor; one that ended
    // deselected is no longer current.
    makeCurrent(last);
    // Only the current ref is dropped; the cursor stays where makeCurrent put it. toggleObjectAt,
    // by contrast, keeps a deselected object current.
    if (!isSelected(last)) clearCurrent();
    return true;
}

void DesignSession::selectAll() {
    deselectLines();
    // Neither the current object nor the cursor moves.
    for (int i = 0; i < layout_.count(); ++i) select(i, true);
    observer_.selectionChanged();
}

void DesignSession::stepObject(bool forward) {
    if (!open_ || layout_.count() == 0) return;
    const int n = layout_.count();
    int i = current();
    if (i >= 0) {
        // Adding n - 1 steps back without a negative remainder: from 0 of 5 objects, back gives 4.
        i = (i + (forward ? 1 : n - 1)) % n;
    } else {
        // With no current object the step starts from the edit cursor: the
        // first object after it (the last before it), else the first (last).
        i = forward ? 0 : n - 1;
        // Takes the first match in the layout's order, not the nearest by distance.
        for (int k = 0; k < n; ++k) {
            const int j = forward ? k : n - 1 - k;
            const DesignObject& o = layout_.object(j);
            const bool sameLine = o.run.line == cursor_.line;
            const bool past = forward ? (o.run.line > cursor_.line ||
                                         (sameLine && o.rect.bottom >= cursor_.y && o.rect.left > cursor_.x))
                                      : (o.run.line < cursor_.line ||
                                         (sameLine && o.rect.bottom <= cursor_.y && o.rect.left < cursor_.x));
            if (past) {
                i = j;
                break;
            }
        }
    }
    deselectAll();
    deselectLines();
    select(i, true);
    const DesignObject& o = layout_.object(i);
    currentRef_ = o.ref;
    // Unlike makeCurrent, this puts the cursor at the left edge whatever the alignment.
    cursor_.line = o.run.line;
    cursor_.x = o.rect.left;
    cursor_.y = o.graphic() ? o.rect.top : layout_.line(o.run.line).baseline;
    observer_.selectionChanged();
}

}  // namespace kz::design
