// Insert Field: a field of the report placed at the edit cursor (a field
// already on the layout comes again as a reference copy of it), narrowed
// to the report's width when it is text that can wrap, moved left to end
// within it when it is not.
#include <algorithm>

#include "design/design_session.h"
#include "model/composite.h"
#include "run/field_values.h"
#include "run/pass/run_from_document.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kNotOnLayout = 0x8000u;
constexpr std::uint32_t kPlacedMark = 0x02;
constexpr std::uint32_t kWrappedPicture = 0x140;  // word-wrapped, its lines left-aligned
constexpr std::uint32_t kMeasuredWidthBits = 0x1 | 0x4;

bool isTextField(const FieldEntry& e) {
    return (e.fieldFlags & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime)) == 0;
}

}  // namespace

int DesignSession::reportWidth() const {
    return doc_.lineColumns > 0 ? std::min(columnsToPixels(layout_.metrics(), doc_.lineColumns), layout_.width())
                                : layout_.width();
}

bool DesignSession::canInsertField() const {
    if (!open_ || cursor_.x >= reportWidth() || cursor_.line >= doc::kMaxBandLinesInUse) return false;
    return cursor_.line > doc_.lastBandLine || !(layout_.line(cursor_.line).flags & run::kLineNewPage);
}

int DesignSession::insertFieldAtCursor(int field) {
    CKzComposite* model = doc_.RecordModel();
    FieldEntry* entry = model ? model->GetFieldEntry(field) : nullptr;
    if (!canInsertField() || !entry) return -1;
    takeFieldLayouts();
    const LayoutSnapshot before = snapshot();
    if (!placedEntry(field)) {
        doc::PlacedEntry fresh;
        fresh.field.flags = kNotOnLayout;
        doc_.entryLayouts.emplace_back(entry, fresh);
    }
    // A field lies on the layout once: again, it comes as a reference copy.
    int placed = field;
    if (!(placedEntry(field)->field.flags & kNotOnLayout)) placed = referenceCopy(field);
    doc::PlacedEntry* p = placed >= 0 ? placedEntry(placed) : nullptr;
    FieldEntry* shown = placed >= 0 ? model->GetFieldEntry(placed) : nullptr;
    if (!p || !shown) {
        restore(before);
        return -1;
    }
    const int column = std::max(layout_.columnWidth(), 1);
    const int left = snapToGrid ? layout_.snapX(cursor_.x) : cursor_.x;
    int chars = run::fieldShownWidth(*model, *shown, run::runSettingsOf(doc_, *model).format);
    // Text reaching past the report's width wraps within what is left of it.
    const int room = std::max((reportWidth() - left) / column, 1);
    if (isTextField(*shown) && chars > room) {
        chars = room;
        shown->displayWidth = chars;
        shown->picture = kWrappedPicture;
        shown->format2 &= ~kMeasuredWidthBits;
    }
    p->field.flags &= ~kNotOnLayout;
    p->layout = doc::LayoutBlock{};
    p->layout.line = static_cast<std::uint8_t>(cursor_.line);
    p->layout.left = left;
    p->layout.width = columnsToPixels(layout_.metrics(), chars);
    p->layout.status = kPlacedMark;
    p->hrow = static_cast<std::uint8_t>(std::clamp(left / column, 0, 255));
    if (doc_.bandLines[0].band == doc::kBandFree || cursor_.line > doc_.lastBandLine)
        doc_.EnsureBandLine(doc::kBandRecord, cursor_.line);
    // The undo's picture of the layout no longer matches the field list.
    undo_.reset();
    undoKind_ = UndoKind::None;
    selection_ = {ObjectRef{Source::Field, placed}};
    currentRef_ = ObjectRef{Source::Field, placed};
    changed();
    // Any other field keeps its width: one that reaches past the report's
    // width as it is drawn moves left until it ends there, so that it
    // prints on the page.
    if (const int at = layout_.find(ObjectRef{Source::Field, placed}); at >= 0) {
        const Rect r = layout_.object(at).rect;
        const Span kept = clampObjectX({r.left, r.right + 1}, r.right + 1 - r.left, reportWidth());
        if (kept.start != r.left) {
            doc::PlacedEntry* moved = placedEntry(placed);
            moved->layout.left += kept.start - r.left;
            moved->hrow = static_cast<std::uint8_t>(std::clamp(moved->layout.left / column, 0, 255));
            changed();
        }
    }
    // The cursor steps past the new field, a column clear of it: the next
    // field inserted goes beside it, not on top of it.
    if (const int at = layout_.find(ObjectRef{Source::Field, placed}); at >= 0)
        cursor_.x = layout_.object(at).rect.right + 1 + column;
    return placed;
}

}  // namespace kz::design
