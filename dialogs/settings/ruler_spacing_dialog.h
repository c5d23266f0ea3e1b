#pragma once
// Ruler Spacing (dialog 10048): the report's horizontal and vertical grid
// units per inch, 4 to 30 each, on two sliders whose captions follow them.
// The horizontal spacing is the report's pitch (characters per inch), the
// vertical one its lines per inch.
class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::settings {

struct RulerSpacing {
    int horizontal = 10;
    int vertical = 6;
    bool operator==(const RulerSpacing&) const = default;
};
constexpr int kMinRulerSpacing = 4, kMaxRulerSpacing = 30;

// The report's spacings (each within 4 to 30).
RulerSpacing rulerSpacingOf(const CKzDoc& doc);
// Stores both spacings and works the page layout out again; true when
// either changed (the report is then marked modified).
bool applyRulerSpacing(CKzDoc& doc, const RulerSpacing& spacing);

// Runs the dialog over the owner on the spacing, the vertical slider
// focused when the vertical ruler asked; false when it was cancelled (the
// spacing is then as it was).
bool runRulerSpacingDialog(QWidget* owner, RulerSpacing& spacing, bool verticalFocus);

}  // namespace kz::settings
