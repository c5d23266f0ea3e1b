// Edits of the layout: moving and sizing objects, Clear and its undo. Each writes the document's records, so that a
// save stores what the screen shows.
#include <algorithm>

#include "design/design_session.h"
#include "model/composite.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kNotOnLayout = 0x8000u;  // a field entry's stored flag: not placed

}  // namespace

void DesignSession::fixTextEdges(doc::LayoutBlock& b, const Rect& r) {
    if (b.left == 0 && b.width == 0) {
        b.left = r.left;
        b.width = r.width();
    }
}

bool DesignSession::moveSelection(int dx, int dy, bool snap) {
    if (!open_ || selection_.empty()) return false;
    // The lead object (first selected) snaps by its anchor (left edge,
    // middle or right edge by its alignment); the others keep their
    // distance to it. Nothing passes the layout's edges or its lines.
    const DesignObject& lead = layout_.object(firstSelected());
    if (snapToGrid && snap) dx = layout_.snapX(anchorOf(lead) + dx) - anchorOf(lead);
    int minLeft = layout_.width(), maxRight = 0;
    for (const DesignObject& o : layout_.objects())
        if (o.selected) minLeft = std::min(minLeft, o.rect.left), maxRight = std::max(maxRight, o.rect.right);
    dx = std::clamp(dx, -minLeft, layout_.width() - 1 - maxRight);
    const int lastLine = doc_.lastBandLine;
    // The selection moves as a whole: the object nearest the top or the
    // last band line limits the step of all, so none is held back onto
    // another.
    int lineDelta = layout_.lineAtY(lead.rect.top + dy) - layout_.lineAtY(lead.rect.top);
    int minLine = lastLine, maxLine = 0, minTop = layout_.height(), maxTop = 0;
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        minLine = std::min(minLine, o.run.line), maxLine = std::max(maxLine, o.run.line);
        if (o.graphic()) minTop = std::min(minTop, o.rect.top), maxTop = std::max(maxTop, o.rect.top);
    }
    const int heldDelta = std::clamp(lineDelta, std::min(0, -minLine), std::max(0, lastLine - maxLine));
    if (heldDelta != lineDelta) {
        lineDelta = heldDelta;
        dy = layout_.lineTop(lead.run.line + lineDelta) - layout_.lineTop(lead.run.line);
    }
    if (minTop <= maxTop) {
        // A graphic's top stays on the layout's lines.
        const int heldDy = std::clamp(dy, std::min(0, -minTop), std::max(0, layout_.lineBottom(lastLine) - maxTop));
        if (heldDy != dy) {
            dy = heldDy;
            lineDelta = std::clamp(layout_.lineAtY(lead.rect.top + dy) - layout_.lineAtY(lead.rect.top),
                                   std::min(0, -minLine), std::max(0, lastLine - maxLine));
        }
    }
    if (dx == 0 && dy == 0 && lineDelta == 0) return false;
    remember(UndoKind::Move);
    takeFieldLayouts();
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        const int line = std::clamp(o.run.line + lineDelta, 0, lastLine);
        switch (o.ref.source) {
        case Source::Text: {
            doc::TextObject& t = doc_.textObjects[static_cast<std::size_t>(o.ref.index)];
            fixTextEdges(t.layout, o.rect);
            t.layout.left += dx;
            t.layout.line = static_cast<std::uint8_t>(line);
            break;
        }
        case Source::Field:
            if (doc::PlacedEntry* p = placedEntry(o.ref.index)) {
                p->layout.left += dx;
                p->layout.line = static_cast<std::uint8_t>(line);
            }
            break;
        case Source::LineBox: {
            doc::BoxObject& b = doc_.boxes[static_cast<std::size_t>(o.ref.index)];
            const int top = o.rect.top + dy;
            const int to = layout_.lineAtY(std::max(top, 0));
            b.left += dx;
            b.line = static_cast<std::uint8_t>(std::min(to, lastLine));
            if (b.height >= 0 || o.run.kind == run::ObjectKind::Line)
                b.top = std::max(top - layout_.lineTop(b.line), 0);
            break;
        }
        case Source::Picture: {
            doc::PictureObject& p = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
            const int top = o.rect.top + dy;
            p.left += dx;
            p.line = static_cast<std::uint8_t>(std::min(layout_.lineAtY(std::max(top, 0)), lastLine));
            p.top = std::max(top - layout_.lineTop(p.line), 0);
            break;
        }
        case Source::Embedded:
        case Source::Chart: placeGraphic(o, o.rect.moved(dx, dy)); break;
        }
    }
    changed();
    return true;
}

bool DesignSession::sizeFieldWidth(int index, bool rightEdge, int x, bool snap) {
    if (index < 0 || index >= layout_.count()) return false;
    const DesignObject& o = layout_.object(index);
    if (!o.sizable) return false;
    if (snapToGrid && snap) x = layout_.snapX(x);
    const int left = rightEdge ? o.rect.left : std::clamp(x, 0, o.rect.right - 1);
    const int right = rightEdge ? std::clamp(x - 1, o.rect.left + 1, layout_.width() - 1) : o.rect.right;
    if (left == o.rect.left && right == o.rect.right) return false;
    remember(UndoKind::Move);
    doc::PlacedEntry* p = placedEntry(o.run.field);
    if (!p) return false;
    p->layout.left = left;
    p->layout.width = right - left + 1;
    CKzComposite* model = doc_.RecordModel();
    if (FieldEntry* e = model ? model->GetFieldEntry(o.run.field) : nullptr) {
        // The field takes the width of the box, in its own font: so many
        // digits of a number, characters of a text; a width kept in the
        // report's unit becomes the box's width in that unit. The box is
        // then fitted to what the field prints.
        setFieldWidthFromBox(*e, p->layout, right - left + 1);
        fitting_->fitField(doc_, *e, p->layout);
    }
    changed();
    return true;
}

void DesignSession::setFieldWidthFromBox(FieldEntry& e, const doc::LayoutBlock& layout, int pixels) {
    const auto charWidth = [&](char c) {
        const int w = fitting_->characterWidth(doc_, layout, c);
        return std::max(w > 0 ? w : layout_.columnWidth(), 1);
    };
    if (e.fieldFlags & kFfNumeric) {
        const int decimals = e.decimals;
        int digits = pixels / charWidth('9') - decimals;
        if (digits <= 0) digits = decimals == 0 ? 1 : 0;
        e.displayWidth = std::min(digits + decimals, 20);
        return;
    }
    const int chars = pixels / charWidth(e.isMemo() ? 'm' : 'x');
    e.displayWidth = std::clamp(chars, 1, 254);
    constexpr std::uint32_t kInInches = 0x01, kInCentimetres = 0x04;
    if (e.useFlags & (kInInches | kInCentimetres)) {
        const bool inches = doc_.measuringSystem == 1;
        e.measuredWidth = std::clamp(xToDisplayUnits(layout_.metrics(), pixels), 10, inches ? 2540 : 6451);
    }
}

bool DesignSession::clear() {
    if (!canClear()) return false;
    remember(UndoKind::Clear);
    takeFieldLayouts();
    // Objects first (by record, highest index first so indexes hold), then
    // the selected band lines from the bottom up.
    std::vector<int> texts, boxes, pictures, embedded, charts;
    for (const ObjectRef& r : selection_) {
        switch (r.source) {
        case Source::Text: texts.push_back(r.index); break;
        case Source::LineBox: boxes.push_back(r.index); break;
        case Source::Picture: pictures.push_back(r.index); break;
        case Source::Field:
            if (doc::PlacedEntry* p = placedEntry(r.index)) p->field.flags |= kNotOnLayout;
            break;
        case Source::Embedded: embedded.push_back(r.index); break;
        case Source::Chart: charts.push_back(r.index); break;
        }
    }
    auto erase = [](auto& list, std::vector<int>& at) {
        std::sort(at.rbegin(), at.rend());
        for (int i : at)
            if (i >= 0 && i < static_cast<int>(list.size())) list.erase(list.begin() + i);
    };
    erase(doc_.textObjects, texts);
    erase(doc_.boxes, boxes);
    erase(doc_.pictures, pictures);
    erase(doc_.embedded, embedded);
    erase(doc_.charts, charts);
    for (int line = doc_.lastBandLine; line >= 0; --line)
        if (isLineSelected(line)) removeLine(line);
    selection_.clear();
    currentRef_.reset();
    deselectLines();
    cursor_.line = std::min(cursor_.line, doc_.lastBandLine);
    changed();
    return true;
}

}  // namespace kz::design
