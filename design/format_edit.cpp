// The format bar's changes of the selected text objects and fields: face,
// size, style, trimming and alignment. Each writes the records a save
// stores (the layout blocks, and for a field's alignment its entry's
// format word), so that the run prints what the screen shows, and each is
// undoable. A new face, size or style refits the objects to their text.
#include <algorithm>
#include <utility>

#include "design/design_session.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "platform/fonts/face_family.h"

namespace kz::design {

namespace {

// The object's flag bit that keeps its trailing blanks (no trimming).
constexpr std::uint32_t kNoTrim = 0x0002u;

// A field's format word aligns it in one nibble by its type: numbers in
// bits 12-15, dates and times in bits 8-11, characters in bits 4-7 (a 4
// there marks a word-wrapped field, whose lines align in bits 8-11).
constexpr std::uint32_t kWrapMark = 0x40u;

// The test is on the type as well as the nibble, because numbers and dates keep their alignment in
// other bits: a 4 in bits 4-7 means wrapping only once those types are ruled out. A picture of
// 0x140 on a character field passes.
bool isWrapped(const FieldEntry& e) {
    return (e.fieldFlags & (kFfNumeric | kFfDate | kFfDateTime | kFfTime)) == 0 && (e.picture & 0xF0u) == kWrapMark;
}

// Gives the lowest bit of the nibble, so callers shift both their mask and their value by it. The
// numeric flag is tested first and wins over a date flag.
int alignmentShift(const FieldEntry& e) {
    if (e.fieldFlags & kFfNumeric) return 12;
    if (e.fieldFlags & (kFfDate | kFfDateTime | kFfTime)) return 8;
    return 4;
}

}  // namespace

// One shared instance, built on the first call, so the reference stays good after the call
// returns.
FontFitting& noFontFitting() {
    static FontFitting none;
    return none;
}

// Works from what the blocks hold now, so callers write the new face, size or style first. Objects
// that are neither text nor field, and references that no longer lead to a record, are passed
// over.
void DesignSession::refitSelected() {
    CKzComposite* model = doc_.RecordModel();
    for (const ObjectRef& r : selection_) {
        if (r.source == Source::Text && r.index >= 0 && r.index < static_cast<int>(doc_.textObjects.size()))
            fitting_->fitText(doc_, doc_.textObjects[static_cast<std::size_t>(r.index)]);
        FieldEntry* e = r.source == Source::Field && model ? model->GetFieldEntry(r.index) : nullptr;
        if (doc::PlacedEntry* p = e ? placedEntry(r.index) : nullptr) fitting_->fitField(doc_, *e, p->layout);
    }
}

// The pointers lead into the document's own records: writing through them changes the document at
// once, so callers take their snapshot first. Use them before anything adds or removes text
// objects or placed entries.
std::vector<doc::LayoutBlock*> DesignSession::selectedBlocks() {
    std::vector<doc::LayoutBlock*> blocks;
    if (!open_) return blocks;
    takeFieldLayouts();
    for (const ObjectRef& r : selection_) {
        if (r.source == Source::Text) blocks.push_back(&doc_.textObjects[static_cast<std::size_t>(r.index)].layout);
        if (r.source == Source::Field)
            if (doc::PlacedEntry* p = placedEntry(r.index)) blocks.push_back(&p->layout);
    }
    return blocks;
}

bool DesignSession::applyFace(const std::string& face, const std::vector<int>& fixedSizes) {
    LayoutSnapshot before = snapshot();
    const std::vector<doc::LayoutBlock*> blocks = selectedBlocks();
    if (blocks.empty() || face.empty()) return false;
    auto& faces = doc_.content.fontFaces;
    // Whether a block shows another face now.
    bool any = false;
    for (const doc::LayoutBlock* b : blocks) any = any || fonts::reportFace(faces, b->font) != face;
    if (!any) return false;
    // Asked for before any block is written, so a face that gets no number leaves every block as
    // it was.
    const std::optional<std::uint8_t> number = fonts::faceNumber(faces, face);
    if (!number) return false;
    const std::uint8_t index = *number;
    for (doc::LayoutBlock* b : blocks) {
        b->font = index;
        // A face of fixed sizes that lacks the object's size gives its first.
        const int points = static_cast<int>(b->hpoints > 0 ? b->hpoints : 120) / 10;
        // Sizes are stored in tenths of a point and compared in whole points: 105 counts as 10 and
        // stays 105 if 10 is offered. A stored 0 counts as 12 points. With sizes 8 and 10 offered,
        // 120 becomes 80.
        if (!fixedSizes.empty() && std::find(fixedSizes.begin(), fixedSizes.end(), points) == fixedSizes.end())
            b->hpoints = static_cast<std::uint32_t>(fixedSizes.front() * 10);
    }
    refitSelected();
    formatChanged(std::move(before));
    return true;
}

bool DesignSession::applySize(int tenths) {
    LayoutSnapshot before = snapshot();
    const std::vector<doc::LayoutBlock*> blocks = selectedBlocks();
    if (blocks.empty() || tenths < 10 || tenths > 9990) return false;
    bool any = false;
    // The comparison comes before the write in each turn, so a later block still counts as a
    // change. If none differed, the writes put back equal values and returning false is right.
    for (doc::LayoutBlock* b : blocks)
        any = any || b->hpoints != static_cast<std::uint32_t>(tenths), b->hpoints = static_cast<std::uint32_t>(tenths);
    if (!any) return false;
    refitSelected();
    formatChanged(std::move(before));
    return true;
}

// A toggle over the whole selection: the bit is cleared only when every block has it, otherwise
// set on all. Blocks of 0x21 and 0x20 with bit 0x1 both become 0x21, and a second call makes both
// 0x20. The mask keeps the call out of the high nibble, which holds the alignment.
bool DesignSession::applyStyle(std::uint32_t bit) {
    LayoutSnapshot before = snapshot();
    const std::vector<doc::LayoutBlock*> blocks = selectedBlocks();
    bit &= 0x0Fu;
    if (blocks.empty() || bit == 0) return false;
    const bool all =
        std::all_of(blocks.begin(), blocks.end(), [bit](const doc::LayoutBlock* b) { return (b->hatt & bit) != 0; });
    for (doc::LayoutBlock* b : blocks) b->hatt = static_cast<std::uint8_t>(all ? b->hatt & ~bit : b->hatt | bit);
    refitSelected();
    formatChanged(std::move(before));
    return true;
}

bool DesignSession::isTrimmed(const ObjectRef& ref) const {
    if (ref.source == Source::Text && ref.index >= 0 && ref.index < static_cast<int>(doc_.textObjects.size()))
        return (doc_.textObjects[static_cast<std::size_t>(ref.index)].layout.status & kNoTrim) == 0;
    if (ref.source != Source::Field || !doc_.RecordModel()) return false;
    const CKzComposite& model = *doc_.RecordModel();
    if (ref.index < 0 || ref.index >= static_cast<int>(model.fields.size())) return false;
    // Placed entries are keyed by the address of their field entry, not by its index.
    const void* key = model.fields[static_cast<std::size_t>(ref.index)].get();
    for (const auto& [k, placed] : doc::currentEntryLayouts(doc_, model))
        if (k == key) return (placed.layout.status & kNoTrim) == 0;
    return false;
}

bool DesignSession::isWrappedField(int field) const {
    const CKzComposite* model = doc_.RecordModel();
    const FieldEntry* e = model ? model->GetFieldEntry(field) : nullptr;
    return e && isWrapped(*e);
}

int DesignSession::alignmentOf(const DesignObject& o) const {
    if (o.run.kind == run::ObjectKind::Field && isWrappedField(o.run.field)) {
        const std::uint32_t lines = (doc_.RecordModel()->GetFieldEntry(o.run.field)->picture >> 8) & 0x0Fu;
        // Undoes the table in alignSelection, so the result is on the scale setAlignment takes: a
        // picture of 0x340 gives 2.
        return lines == 3 ? 2 : lines == 2 ? 3 : 0;
    }
    return static_cast<int>(o.run.alignment);
}

bool DesignSession::setTrim(bool on) {
    LayoutSnapshot before = snapshot();
    const std::vector<doc::LayoutBlock*> blocks = selectedBlocks();
    bool any = false;
    for (doc::LayoutBlock* b : blocks) {
        // The bit means "keep blanks", so turning trimming on clears it.
        const std::uint32_t status = on ? b->status & ~kNoTrim : b->status | kNoTrim;
        any = any || status != b->status;
        b->status = status;
    }
    if (any) formatChanged(std::move(before));
    return any;
}

bool DesignSession::setAlignment(int plain) {
    if (!open_ || plain < 0 || plain > 3 || selection_.empty()) return false;
    LayoutSnapshot before = snapshot();
    if (!alignSelection(plain)) return false;
    formatChanged(std::move(before));
    return true;
}

// Records no undo step: setAlignment takes the snapshot beforehand and hands it on only when this
// returns true.
bool DesignSession::alignSelection(int plain) {
    takeFieldLayouts();
    CKzComposite* model = doc_.RecordModel();
    bool any = false;
    for (const ObjectRef& r : selection_) {
        if (r.source == Source::Text && plain < 3) {
            doc::LayoutBlock& b = doc_.textObjects[static_cast<std::size_t>(r.index)].layout;
            const int i = layout_.find(r);
            // Runs while the block still has its old alignment, with the rectangle as now laid
            // out.
            if (i >= 0) fixTextEdges(b, layout_.object(i).rect);
            // The style bits in the low nibble are kept. Right (2) on 0x11 gives 0x31.
            const auto hatt = static_cast<std::uint8_t>((b.hatt & 0x0Fu) | ((plain + 1) << 4));
            any = any || hatt != b.hatt;
            b.hatt = hatt;
        }
        FieldEntry* e = r.source == Source::Field && model ? model->GetFieldEntry(r.index) : nullptr;
        if (!e) continue;
        std::uint32_t picture = e->picture;
        if (isWrapped(*e)) {
            // Wrapped lines: left, right, or centred by Justify.
            static constexpr std::uint32_t kWrapped[] = {0, 0, 3, 2};
            // Only bits 8-11 change, so the wrap mark survives: 0x140 with plain 2 becomes 0x340.
            picture = (picture & ~0x0F00u) | (kWrapped[plain] << 8);
        } else if (plain < 3) {
            // Justify is kept out of this branch: plain 3 would store 4, which in a character
            // field is the wrap mark.
            const int shift = alignmentShift(*e);
            picture = (picture & ~(0x0Fu << shift)) | (static_cast<std::uint32_t>(plain + 1) << shift);
        }
        any = any || picture != e->picture;
        e->picture = picture;
    }
    return any;
}

}  // namespace kz::design
