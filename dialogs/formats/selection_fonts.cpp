/*
 * Reads a font choice from the first placed object of a selection and writes a choice to the
 * placed ones. Writing first turns the face name into its number in the report's list, then
 * updates each layout block and, for a field, the same font in its entry. Text moving to or from
 * the line-draw face is re-encoded on the way.
 */
#include "dialogs/formats/selection_fonts.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "model/field_entry.h"
#include "platform/codepage/codepage.h"
#include "platform/fonts/face_family.h"

namespace kz::formats {

namespace {

constexpr std::string_view kLineDrawFace = "Darevez-AD";

std::string faceOf(const CKzDoc& doc, const doc::LayoutBlock& l) {
    return std::string(fonts::reportFace(doc.content.fontFaces, l.font));
}

}  // namespace

FontChoice fontChoiceOf(const CKzDoc& doc, const PropertySelection& s) {
    FontChoice c;
    for (const PropertyTarget& t : s.objects) {
        if (!t.layout) continue;
        c.face = faceOf(doc, *t.layout);
        // A stored size of zero keeps the default of 120, that is 12 points.
        if (t.layout->hpoints > 0) c.size = static_cast<int>(t.layout->hpoints);
        c.style = t.layout->hatt & 0x0Fu;
        c.colour = t.layout->colorInd < 16 ? t.layout->colorInd : 0;
        break;
    }
    return c;
}

bool applyFontChoice(CKzDoc& doc, PropertySelection& s, const FontChoice& choice) {
    if (s.objects.empty()) return false;
    auto& faces = doc.content.fontFaces;
    std::uint8_t index = 0;
    if (!choice.face.empty()) {
        const std::optional<std::uint8_t> number = fonts::faceNumber(faces, choice.face);
        // Leaves before the loop, so a face without a number changes no object.
        if (!number) return false;
        index = *number;
    }
    const int size = std::clamp(choice.size, kMinFontSize, kMaxFontSize);
    // The line-draw face draws code page 437.
    constexpr int oemPage = 437;
    for (PropertyTarget& t : s.objects) {
        if (!t.layout) continue;
        doc::LayoutBlock& l = *t.layout;
        if (t.text) {
            // The old face is read from the block, so this must come before the new number is
            // stored in it.
            const bool wasLineDraw = faceOf(doc, l) == kLineDrawFace;
            const bool isLineDraw = choice.face == kLineDrawFace;
            if (!wasLineDraw && isLineDraw) t.text->text = codepage::ansiToOem(oemPage, t.text->text);
            if (wasLineDraw && !isLineDraw) t.text->text = codepage::oemToAnsi(oemPage, t.text->text);
        }
        l.font = index;
        l.hpoints = static_cast<std::uint32_t>(size);
        // Style is the low four bits; the high four hold the anchor and stay: 0x31 with style 2
        // becomes 0x32.
        l.hatt = static_cast<std::uint8_t>((l.hatt & 0xF0u) | (choice.style & 0x0Fu));
        l.colorInd = static_cast<std::uint8_t>(std::clamp(choice.colour, 0, 15));
        if (t.field) {
            t.field->fontNumber = index;
            t.field->pointSize = size;
            t.field->styleByte = static_cast<std::uint8_t>(choice.style & 0x0Fu);
        }
    }
    return true;
}

}  // namespace kz::formats
