// Typing text on the layout: where the in-place editor opens for a new
// text at the edit cursor or over a text object, and what its text becomes
// when it is committed (a new text object, a changed one, or none).
#include <algorithm>

#include "design/design_session.h"
#include "services/space_dot.h"

namespace kz::design {

namespace {

constexpr std::uint8_t kAlignedLeft = 0x10;  // anchor alignment left, no style bits
constexpr std::uint32_t kPlacedMark = 0x02;
constexpr std::size_t kMaxTextLength = 254;

// Typed and pasted blanks are kept blanks, so that the run keeps them.
std::string keptBlanks(std::string_view text) {
    std::string s(text.substr(0, kMaxTextLength));
    std::replace(s.begin(), s.end(), ' ', static_cast<char>(spacedot::kDefaultSpaceDot));
    return s;
}

}  // namespace

bool DesignSession::beginNewText(char first, TextEntry& out) const {
    if (!open_ || cursor_.line < 0 || cursor_.line > cursorLimit() || cursor_.line >= doc::kMaxBandLinesInUse)
        return false;
    // In the last column before the report's right edge, or past it, a key
    // starts no text.
    if (cursor_.x >= reportWidth() - layout_.columnWidth()) return false;
    out = {};
    out.text = keptBlanks(std::string_view(&first, 1));
    out.line = cursor_.line;
    const int h = layout_.linePixels();
    out.rect = {cursor_.x, cursor_.y - h + 1, cursor_.x, cursor_.y};
    return true;
}

bool DesignSession::beginTextEdit(int index, TextEntry& out) const {
    if (!open_ || index < 0 || index >= layout_.count()) return false;
    const DesignObject& o = layout_.object(index);
    if (o.ref.source != Source::Text || o.ref.index < 0 || o.ref.index >= static_cast<int>(doc_.textObjects.size()))
        return false;
    out = {};
    out.object = o.ref;
    out.text = doc_.textObjects[static_cast<std::size_t>(o.ref.index)].text;
    out.line = o.run.line;
    out.rect = o.rect;
    return true;
}

int DesignSession::fitTextToWidth(int x, std::string_view text,
                                  const std::function<int(std::string_view)>& measure) const {
    int n = static_cast<int>(text.size());
    while (n > 0 && x + measure(text.substr(0, static_cast<std::size_t>(n))) > reportWidth()) --n;
    return n;
}

Outcome DesignSession::commitText(const TextEntry& entry, std::string_view typed,
                                  const std::function<int(std::string_view)>& measure) {
    if (!open_) return Outcome::Failed;
    const std::string full = keptBlanks(typed);
    const int left = entry.rect.left;
    const std::string text = full.substr(0, static_cast<std::size_t>(fitTextToWidth(left, full, measure)));
    const int width = std::max(measure(text), 1);
    if (!entry.object) {
        if (full.empty()) return Outcome::Declined;
        // Nothing of it fits right of the cursor, or its line cannot be
        // made: the typed text stays in the editor.
        if (text.empty() || entry.line >= doc::kMaxBandLinesInUse) return Outcome::Failed;
        takeFieldLayouts();
        doc::TextObject t;
        t.text = text;
        t.layout.line = static_cast<std::uint8_t>(entry.line);
        t.layout.hlen = static_cast<std::uint8_t>(text.size());
        t.layout.hatt = kAlignedLeft;
        t.layout.status = kPlacedMark;
        t.layout.left = left;
        t.layout.width = width;
        t.hrow = static_cast<std::uint8_t>(std::clamp(left / std::max(layout_.columnWidth(), 1), 0, 255));
        if (doc_.bandLines[0].band == doc::kBandFree || entry.line > doc_.lastBandLine)
            doc_.EnsureBandLine(doc::kBandRecord, entry.line);
        doc_.textObjects.push_back(std::move(t));
        undo_.reset();
        undoKind_ = UndoKind::None;
        currentRef_ = ObjectRef{Source::Text, static_cast<int>(doc_.textObjects.size()) - 1};
        changed();
        return Outcome::Done;
    }
    const int at = entry.object->index;
    if (entry.object->source != Source::Text || at < 0 || at >= static_cast<int>(doc_.textObjects.size()))
        return Outcome::Failed;
    doc::TextObject& t = doc_.textObjects[static_cast<std::size_t>(at)];
    if (text.empty()) {
        // Emptied: the object goes; the texts after it move up one place.
        std::set<ObjectRef> kept;
        for (ObjectRef r : selection_) {
            if (r.source == Source::Text && r.index == at) continue;
            if (r.source == Source::Text && r.index > at) --r.index;
            kept.insert(r);
        }
        selection_ = std::move(kept);
        doc_.textObjects.erase(doc_.textObjects.begin() + at);
        currentRef_.reset();
    } else {
        if (text == t.text) return Outcome::Declined;
        const int i = layout_.find(*entry.object);
        if (i >= 0) fixTextEdges(t.layout, layout_.object(i).rect);
        t.text = text;
        t.layout.hlen = static_cast<std::uint8_t>(text.size());
        t.layout.width = width;
        currentRef_ = entry.object;
    }
    undo_.reset();
    undoKind_ = UndoKind::None;
    changed();
    return Outcome::Done;
}

}  // namespace kz::design
