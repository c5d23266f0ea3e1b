#pragma once
// What the frame's format bar reads and changes of the design view's
// selection: the face, size, style and alignment of the selected objects.
// Plain C++: the design view implements it; until one is attached the
// frame works against noSelectionFormat(), which has nothing selected.
#include <algorithm>
#include <string>
#include <vector>

namespace kz {

// A check state of a format button: off, on for every selected object, or
// mixed.
enum class CheckState { Off = 0, On = 1, Mixed = 2 };

// The selection as the format bar shows it.
struct SelectionFormatState {
    int selected = 0;         // objects selected
    int textSelected = 0;     // of them, those with a font (not pictures, lines, boxes, charts)
    std::string face;         // the common face; empty when the faces differ
    int sizeTenths = -1;      // the common size in tenths of a point; -1 when sizes differ
    bool allScalable = true;  // every selected face scales to any size
    bool allWrapped = false;  // every selected object is a word-wrapped field
    CheckState bold = CheckState::Off, italic = CheckState::Off, underline = CheckState::Off;
    CheckState trim = CheckState::Off;
    CheckState left = CheckState::Off, centre = CheckState::Off, right = CheckState::Off, justify = CheckState::Off;
};

// Style bits of ApplyStyle.
constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;
constexpr int kStyleUnderline = 4;

// Alignments of SetAlignment.
enum class Alignment { Left = 0, Centre = 1, Right = 2, Justify = 3 };

// SelectionFormat: the design view's selection seen by the frame.
class SelectionFormat {
public:
    virtual ~SelectionFormat() = default;
    // The selection's format state (nothing selected by default).
    virtual SelectionFormatState formatState() const { return {}; }
    // The faces the report can use, in the order the typeface box lists them.
    virtual std::vector<std::string> faces() const { return {}; }
    // The fixed sizes of a face in whole points; empty for a scalable face.
    virtual std::vector<int> fixedSizes(const std::string& /*face*/) const { return {}; }
    // The sizes (tenths of a point) of the report's text objects in
    // scalable faces, 4 points and more, each once, in layout order.
    virtual std::vector<int> reportSizes() const { return {}; }
    // FontHasSize: whether the face lists the size (tenths of a point) among
    // its fixed sizes; false for a face the report cannot use.
    virtual bool fontHasSize(int tenths, const std::string& face) const {
        const std::vector<int> sizes = fixedSizes(face);
        return tenths % 10 == 0 && std::find(sizes.begin(), sizes.end(), tenths / 10) != sizes.end();
    }
    // Changes of the selected text objects; each answers whether anything
    // changed (and then the view repaints and the report is modified).
    virtual bool applyFace(const std::string& /*face*/) { return false; }
    virtual bool applySize(int /*tenths*/) { return false; }
    // Flips the style bit: on for all unless all have it already.
    virtual bool applyStyle(int /*styleBit*/) { return false; }
    virtual bool setTrim(bool /*on*/) { return false; }
    virtual bool setAlignment(Alignment /*alignment*/) { return false; }
};

// A selection that is always empty.
SelectionFormat& noSelectionFormat();

}  // namespace kz
