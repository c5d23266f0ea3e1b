/*
 * Summarises the alignment, word wrap and trim of a selection into one set of control values, and
 * writes changed values back. load counts over the targets and shows a value only when they all
 * agree; the setters change it and mark the control touched; apply writes only touched controls
 * with a definite value. A target without a field is a text object, whose alignment sits in its
 * layout instead of the field's picture.
 */
#include "dialogs/formats/alignment_page_model.h"

#include "model/field_entry.h"

namespace kz::formats {

AlignKind alignKindOf(const PropertyTarget& t) {
    if (!t.field) return AlignKind::Text;
    if (t.field->fieldFlags & kFfNumeric) return AlignKind::Numeric;
    if (t.field->fieldFlags & (kFfDate | kFfDateTime | kFfTime)) return AlignKind::DateLike;
    return AlignKind::Other;
}

namespace {

std::uint32_t alignWord(const PropertyTarget& t) { return t.field ? t.field->picture : t.layout ? t.layout->hatt : 0u; }

}  // namespace

void AlignmentPageModel::load(const PropertySelection& s) {
    int atPrevious = 0, wrapped = 0, total = 0;
    int counts[3] = {0, 0, 0};
    bool fixedKind = false;
    for (const PropertyTarget& t : s.objects) {
        ++total;
        if (t.layout && !(t.layout->status & kPrintsAtPosition)) ++atPrevious;
        const AlignKind kind = alignKindOf(t);
        const Alignment a = readAlignment(kind, alignWord(t));
        if (kind == AlignKind::Text) {
            // A text object's sheet holds that one text.
            position_ = ((t.layout ? t.layout->hatt : 0) >> 4) == 0 ? -1 : a.position;
            trim_ = t.layout && (t.layout->status & kPrintsAtPosition) ? 0 : 1;
            wordWrap_ = 0;
            wrapAvailable_ = false;
            untouch();
            return;
        }
        // One number or date in the selection is enough to turn word wrap off for the page.
        fixedKind = fixedKind || kind != AlignKind::Other;
        if (a.wrapped) ++wrapped;
        ++counts[a.position];
    }
    // Positions 0, 0, 2 give counts 2, 0, 1 against a total of 3, so the result is -1 and no
    // button is checked.
    auto common = [&]() { return counts[0] == total ? 0 : counts[1] == total ? 1 : counts[2] == total ? 2 : -1; };
    if (fixedKind) {
        wrapAvailable_ = false;
        wordWrap_ = 0;
        position_ = common();
    } else {
        wrapAvailable_ = true;
        wordWrap_ = wrapped == total ? 1 : wrapped == 0 ? 0 : kMixed;
        // The same button means different alignments for wrapped and unwrapped fields, so a mixed
        // selection has no common position.
        position_ = wordWrap_ == kMixed ? -1 : common();
    }
    trim_ = atPrevious == total ? 1 : atPrevious == 0 ? 0 : kMixed;
    untouch();
}

void AlignmentPageModel::setPosition(int position) {
    if (position < 0 || position > 2) return;
    position_ = position;
    touch(kAlign);
}

void AlignmentPageModel::clickWordWrap() {
    if (!wrapAvailable_) return;
    wordWrap_ = wordWrap_ == 1 ? 0 : 1;
    // After a mixed load position_ is -1, and apply would skip the alignment without this default.
    if (position_ < 0) position_ = 0;
    touch(kAlign);
}

void AlignmentPageModel::setTrim(int trim) {
    if (trim != 0 && trim != 1) return;
    trim_ = trim;
    touch(kTrim);
}

void AlignmentPageModel::apply(PropertySelection& s) const {
    // storeAlignment takes one position and one wrap flag, so both must be definite before
    // anything is written.
    const bool align = touched(kAlign) && position_ >= 0 && wordWrap_ != kMixed;
    const bool trim = touched(kTrim) && trim_ != kMixed;
    if (!align && !trim) return;
    for (PropertyTarget& t : s.objects) {
        if (trim && t.layout)
            t.layout->status =
                trim_ == 0 ? t.layout->status | kPrintsAtPosition : t.layout->status & ~kPrintsAtPosition;
        if (!align) continue;
        const AlignKind kind = alignKindOf(t);
        if (kind == AlignKind::Text) {
            if (t.layout)
                t.layout->hatt = static_cast<std::uint8_t>(storeAlignment(kind, t.layout->hatt, position_, false));
            continue;
        }
        // The field cannot be null here, because alignKindOf gives Text for every target without
        // one.
        t.field->picture = storeAlignment(kind, t.field->picture, position_, wordWrap_ == 1);
    }
}

}  // namespace kz::formats
