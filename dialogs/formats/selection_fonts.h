#pragma once
// Fonts of the selected objects: the font the dialog opens with (the first
// object's), and a chosen font given to every selected field and text
// object: its face (added to the report's face list), size and style. A
// text object that moves to or from the line-draw face has its text
// converted between the ANSI and OEM character sets; fields keep theirs.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/formats/property_selection.h"
#include "platform/fonts/font_provider.h"

class QWidget;

namespace kz::formats {

struct FontChoice {
    std::string face;         // empty: the report's default face
    int size = 120;           // tenths of a point
    std::uint32_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    int colour = 0;           // index in the 16-colour table
    bool operator==(const FontChoice&) const = default;
};

// The sizes the dialog accepts, in tenths of a point.
inline constexpr int kMinFontSize = 40;
inline constexpr int kMaxFontSize = 5000;

// The first selected object's font.
FontChoice fontChoiceOf(const CKzDoc& doc, const PropertySelection& s);
// Gives every selected object the font and its colour; false when the report's face list
// is full (nothing changes then) or the selection is empty.
bool applyFontChoice(CKzDoc& doc, PropertySelection& s, const FontChoice& choice);

// The font dialog over the owner, opened on the choice, with the colours
// of the colour table under its effects; false when cancelled. It lists
// each face of the report's font table once, by its name in the report
// (the installed families when faces is empty).
bool chooseFont(QWidget* owner, FontChoice& choice, const std::vector<fonts::FontFamily>& faces = {});

}  // namespace kz::formats
