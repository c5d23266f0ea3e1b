// Checks and display settings of field entries used by the band lines, the
// sort and group tables and the layout.
#include <algorithm>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"

namespace kz::doc {

namespace {

// useFlags: 0x100 the field is gone from its table, 0x02 it takes part in a
// pre-processed pass.
constexpr std::uint32_t kUseGone = 0x100;
constexpr std::uint32_t kUsePrePass = 0x02;

// Only level 254 counts here; a report total, level 255, is not caught.
bool isPageTotal(const kz::FieldEntry& e) { return e.isTotal() && e.totalLevel == 254; }

}  // namespace

bool isConditionFieldAllowed(const kz::CKzComposite& model, int index) {
    const kz::FieldEntry* e = model.GetFieldEntry(index);
    if (!e) return false;
    if ((e->fieldFlags & kz::kFfDuplicate) || (e->useFlags & kUseGone) || isPageTotal(*e)) return false;
    if (e->fieldFlags & kz::kFfTotalDerived) {
        // A field derived from a total is judged by its source, one step back; when the source
        // entry is missing the field is allowed.
        const kz::FieldEntry* base = model.GetFieldEntry(e->sourceIndex);
        if (base && isPageTotal(*base)) return false;
    }
    return true;
}

bool isSortFieldAllowed(const kz::CKzComposite& model, int index) {
    const kz::FieldEntry* e = model.GetFieldEntry(index);
    if (!e) return false;
    const bool totalLike = e->isTotal() || (e->fieldFlags & kz::kFfTotalDerived);
    // A total, or a field derived from one, may sort only with kKfPreTotal set and kUsePrePass
    // clear. isGroupFieldAllowed asks just for kKfPreTotal, so a total with both bits can group
    // but not sort.
    if (totalLike && !((e->kindFlags & kz::kKfPreTotal) && !(e->useFlags & kUsePrePass))) return false;
    if ((e->fieldFlags & 0x2C03u) || (e->kindFlags & kz::kKfSelfRef) || (e->useFlags & kUseGone)) return false;
    return true;
}

bool isGroupFieldAllowed(const kz::CKzComposite& model, int index) {
    const kz::FieldEntry* e = model.GetFieldEntry(index);
    if (!e) return false;
    const bool totalLike = e->isTotal() || (e->fieldFlags & kz::kFfTotalDerived);
    if (totalLike && !(e->kindFlags & kz::kKfPreTotal)) return false;
    // This is the sort mask without 0x400, and kKfSelfRef is not tested, so grouping accepts some
    // fields that sorting refuses.
    if ((e->fieldFlags & 0x2803u) || (e->useFlags & kUseGone)) return false;
    return true;
}

bool isPlainNumericField(const kz::CKzComposite& model, int index) {
    const kz::FieldEntry* e = model.GetFieldEntry(index);
    return e && (e->fieldFlags & kz::kFfNumeric) && !e->isTotal() && !(e->useFlags & kUseGone) &&
           !(e->fieldFlags & 0x842u);
}

}  // namespace kz::doc

using namespace kz::doc;

namespace kz {

bool CKzDoc::ConditionFieldsValid() const {
    if (!recordModel_) return true;
    for (int i = 0; i <= lastBandLine && i < kMaxBandLinesInUse; ++i) {
        const int id = bandLines[i].conditionField;
        // Free lines, negative ids and ids without an entry are skipped rather than reported as
        // invalid.
        if (bandLines[i].band == kBandFree || id < 0 || !recordModel_->GetFieldEntry(id)) continue;
        if (!isConditionFieldAllowed(*recordModel_, id)) return false;
    }
    return true;
}

bool CKzDoc::SortGroupFieldsValid() const {
    if (!recordModel_) return true;
    // The list ends at the first -1 or after eight entries, so what follows a -1 goes unchecked;
    // the groups below keep the same rule.
    for (int i = 0; i < 8 && sortFields[i] != -1; ++i)
        if (recordModel_->GetFieldEntry(sortFields[i]) && !isSortFieldAllowed(*recordModel_, sortFields[i]))
            return false;
    for (int i = 0; i < 8 && groups[i].field != -1; ++i)
        if (recordModel_->GetFieldEntry(groups[i].field) && !isGroupFieldAllowed(*recordModel_, groups[i].field))
            return false;
    return true;
}

// Alignments 0 left, 1 centre and 2 right are stored plus one, so a zero nibble can mean unset and
// GetObjectAlignment can fall back to a default. Other values change nothing.
void CKzDoc::SetObjectAlignment(int fieldIndex, int alignment) {
    kz::FieldEntry* e = recordModel_ ? recordModel_->GetFieldEntry(fieldIndex) : nullptr;
    if (!e || alignment < 0 || alignment > 2) return;
    const std::uint32_t a = static_cast<std::uint32_t>(alignment + 1);
    if (e->fieldFlags & kz::kFfNumeric) {
        // A number's alignment sits in bits 12 to 15: picture 0x2345 set to alignment 2 becomes
        // 0x3345.
        e->picture = (e->picture & 0x0FFFu) | (a << 12) | (e->picture & ~0xFFFFu);
    } else if (e->fieldFlags & (kz::kFfDate | kz::kFfDateTime | kz::kFfTime)) {
        e->picture = (e->picture & 0xF0FFu) | (a << 8);
    } else if ((e->picture & 0xF0u) != 0x40u) {
        // Text uses bits 4 to 7; a 4 already there is kept, since writing an alignment would erase
        // it.
        e->picture = (e->picture & 0xFF0Fu) | (a << 4);
    }
}

int CKzDoc::GetObjectAlignment(int fieldIndex) const {
    const kz::FieldEntry* e = recordModel_ ? recordModel_->GetFieldEntry(fieldIndex) : nullptr;
    if (!e) return 0;
    std::uint32_t a = 0;
    if (e->fieldFlags & kz::kFfNumeric)
        a = (e->picture >> 12) & 0x0Fu;
    else if (e->fieldFlags & (kz::kFfDate | kz::kFfDateTime | kz::kFfTime))
        a = (e->picture >> 8) & 0x0Fu;
    else if ((e->picture & 0xF0u) != 0x40u)
        a = (e->picture >> 4) & 0x0Fu;
    // A stored 3 comes back as 2; 0 or anything above 3 counts as unset, giving right for numbers
    // and left for the rest.
    if (a >= 1 && a <= 3) return static_cast<int>(a) - 1;
    return (e->fieldFlags & kz::kFfNumeric) ? 2 : 0;
}

int CKzDoc::AddTextObject(std::string_view text, int line, int column, std::uint8_t justification,
                          std::uint8_t alignment, bool plain) {
    TextObject t;
    // The cut at 255 keeps the length within the single byte of hlen below.
    t.text = std::string(text.substr(0, 255));
    t.layout.line = static_cast<std::uint8_t>(std::clamp(line, 0, 255));
    t.hrow = static_cast<std::uint8_t>(std::clamp(column, 0, 255));
    t.layout.hlen = static_cast<std::uint8_t>(t.text.size());
    t.layout.hatt = alignment;
    t.txflags = justification;
    t.layout.status = plain ? 0 : 0x02;
    textObjects.push_back(t);
    return static_cast<int>(textObjects.size()) - 1;
}

}  // namespace kz
