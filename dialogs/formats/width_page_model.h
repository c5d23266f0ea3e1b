#pragma once
// The width page's model (character, logical and memo fields): the width
// as a number of characters or as a measure in the report's unit, which
// stays a measure and counts 10 characters an inch; the unit buttons
// convert the box once, the spin steps it, and leaving the page checks it.
#include <optional>
#include <string>

#include "dialogs/formats/page_model.h"

namespace kz::formats {

inline constexpr long kMaxCharacterWidth = 254;

class WidthPageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;

    // 0 the measure button, 1 Characters, kMixed none checked.
    int unitChoice() const { return unitChoice_; }
    bool charactersMode() const { return charactersMode_; }
    const std::string& text() const { return text_; }
    void setText(std::string text);
    void chooseCharacters();
    void chooseMeasure();
    // A spin step: by one character, or by 0.10 of the unit.
    void step(int direction);
    // The width the box holds: characters, or hundredths of the report's
    // unit; 0 for an empty box (the widths are left alone); nothing when
    // the box holds no acceptable width (leaving the page is refused).
    std::optional<long> widthValue() const;

    // Conversions at 10 characters an inch, rounded to the nearest unit.
    long charactersOf(long hundredths) const;
    long hundredthsOf(long characters) const;

private:
    enum Control : unsigned { kWidth = 1 };
    std::optional<long> readMeasure() const;
    std::string measureText(long hundredths) const;
    int unitChoice_ = 1;
    bool charactersMode_ = true;
    bool inches_ = true;
    char decimal_ = '.';
    std::string text_;
};

// The comment page's model: the comment of calculated fields and totals
// (a reference copy's is its source's). Comments of table fields come from
// the report dictionary and are only shown: a selection that holds any
// other field is read-only and writes nothing back.
class CommentPageModel : public PageModel {
public:
    static constexpr std::size_t kMaxComment = 100;
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    bool readOnly() const { return readOnly_; }
    const std::string& text() const { return text_; }
    void setText(std::string text);

private:
    std::string text_;
    bool readOnly_ = true;
};

}  // namespace kz::formats
