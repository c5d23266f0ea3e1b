#pragma once
// The alignment page's model: left, centre or right (for wrapped character
// fields left, right or justified), word wrap for fields that are neither
// numbers nor dates, and the trim option (print at the field's position or
// after the previous field), summarised over the selection.
#include "dialogs/formats/format_codes.h"
#include "dialogs/formats/page_model.h"

namespace kz::formats {

// The layout status bit of an object that prints at its own position.
inline constexpr std::uint32_t kPrintsAtPosition = 0x02;

// Where a target keeps its alignment.
AlignKind alignKindOf(const PropertyTarget& t);

class AlignmentPageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;

    int position() const { return position_; }  // -1 none checked
    int wordWrap() const { return wordWrap_; }  // 0, 1, kMixed
    bool wordWrapAvailable() const { return wrapAvailable_; }
    int trim() const { return trim_; }  // 0 field position, 1 end of previous field, kMixed
    void setPosition(int position);
    // An unchecked or mixed box becomes checked, a checked one unchecked;
    // Left is checked when no button was. The checked button keeps its
    // place, which now means another alignment.
    void clickWordWrap();
    void setTrim(int trim);

private:
    enum Control : unsigned { kAlign = 1, kTrim = 2 };
    int position_ = -1;
    int wordWrap_ = 0;
    bool wrapAvailable_ = false;
    int trim_ = 0;
};

}  // namespace kz::formats
