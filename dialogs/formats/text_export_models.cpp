/*
 * Holds the edited text of text objects and the keep-markup switch, each loaded from the selection
 * and written back once the user has changed it. Stored text marks its blanks with a character
 * that depends on the object's font, so loading turns that mark into spaces and applying turns
 * spaces back, object by object. A new text also resizes its object; an empty one just queues the
 * object's index for deletion.
 */
#include "dialogs/formats/text_export_models.h"

#include <algorithm>

#include "run/value_formatter.h"

namespace kz::formats {

namespace {

unsigned char blankOf(const PropertyTarget& t, const FormatContext& c) {
    // An absent line-draw face is -1, which must not be compared with a font number.
    const bool lineDraw = t.layout && c.lineDrawFont >= 0 && t.layout->font == c.lineDrawFont;
    return run::GetBlankChar(lineDraw, c.keptBlank);
}

}  // namespace

void TextPageModel::load(const PropertySelection& s) {
    for (const PropertyTarget& t : s.objects) {
        if (!t.text) continue;
        const char blank = static_cast<char>(blankOf(t, s.context));
        text_ = t.text->text;
        std::replace(text_.begin(), text_.end(), blank, ' ');
        break;
    }
    oldText_ = text_;
    untouch();
}

void TextPageModel::setText(std::string text) {
    // The cap of 254 lets the length fit the eight-bit hlen that apply() writes.
    if (text.size() > kMaxTextObjectLength) text.resize(kMaxTextObjectLength);
    text_ = std::move(text);
    touch(1);
}

void TextPageModel::apply(PropertySelection& s) const {
    if (!changed()) return;
    for (PropertyTarget& t : s.objects) {
        if (!t.text) continue;
        if (text_.empty()) {
            s.textsToDelete.push_back(t.textIndex);
            continue;
        }
        std::string stored = text_;
        std::replace(stored.begin(), stored.end(), ' ', static_cast<char>(blankOf(t, s.context)));
        // An object that already has this text keeps its width, even one sized by hand.
        if (stored == t.text->text) continue;
        t.text->text = stored;
        // The object's width follows its text, its anchor kept.
        doc::LayoutBlock& l = t.text->layout;
        l.hlen = static_cast<std::uint8_t>(stored.size());
        if (l.width > 0) {
            // The high four bits of hatt give the edge that stays put: 0x30 is right, 0x20 centre,
            // anything else left.
            const int anchor = (l.hatt >> 4) & 0x0F;
            const Justify j = anchor == 3 ? Justify::Right : anchor == 2 ? Justify::Centre : Justify::Left;
            const int width = columnsToPixels(s.context.metrics, static_cast<int>(stored.size()));
            const Span span =
                fitSpanToWidth({l.left, l.left + l.width}, width, j, columnsToPixels(s.context.metrics, 254));
            l.left = span.start;
            l.width = std::max(span.end - span.start, 1);
        }
    }
}

void ExportPageModel::load(const PropertySelection& s) {
    // Here -1 means that no placed object has been seen yet; if none turns up, the switch ends as
    // off.
    state_ = -1;
    for (const PropertyTarget& t : s.objects) {
        if (!t.layout) continue;
        const int on = (t.layout->status & kKeepsMarkup) ? 1 : 0;
        if (state_ < 0)
            state_ = on;
        else if (on != state_)
            state_ = kMixed;
    }
    if (state_ < 0) state_ = 0;
    untouch();
}

void ExportPageModel::click() {
    state_ = state_ == 1 ? 0 : 1;
    touch(1);
}

void ExportPageModel::apply(PropertySelection& s) const {
    if (!changed() || state_ == kMixed) return;
    for (PropertyTarget& t : s.objects)
        if (t.layout)
            t.layout->status = state_ == 1 ? t.layout->status | kKeepsMarkup : t.layout->status & ~kKeepsMarkup;
}

}  // namespace kz::formats
