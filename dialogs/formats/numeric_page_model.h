#pragma once
// The numeric format page's model: integer digits, decimals, style and the
// zero options of the selected numeric fields, the entry rule checked when
// the page is left, the spin steps and the sample picture.
#include <string>

#include "dialogs/formats/format_codes.h"
#include "dialogs/formats/page_model.h"

namespace kz::formats {

class NumericPageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;

    long integers() const { return integers_; }
    long decimals() const { return decimals_; }
    int style() const { return style_; }  // list position, -1 none
    int showZero() const { return showZero_; }
    int leadingZeros() const { return leadingZeros_; }
    // Leading Zeros is offered only for Fixed without decimals.
    bool leadingZerosAvailable() const { return decimals_ == 0 && style_ == kFixedStyle; }

    // The edit boxes' numbers (a box that holds no number passes -1).
    void setIntegers(long value);
    void setDecimals(long value);
    void setStyle(int position);
    void clickShowZero();
    void clickLeadingZeros();
    // A spin step of the integers or the decimals: taken only when the new
    // pair is valid; true when it was.
    bool stepIntegers(int direction);
    bool stepDecimals(int direction);

    // The check on leaving the page.
    enum class Entry { Valid, TooManyDecimals, Invalid };
    Entry check() const;
    // The sample picture; empty while the entries are invalid.
    std::string sample(const FormatContext& context) const;

private:
    // kDiffering: the selected fields' formats differ, so OK changes them.
    enum Control : unsigned {
        kIntegers = 1,
        kDecimals = 2,
        kStyle = 4,
        kShowZero = 8,
        kLeadingZeros = 16,
        kDiffering = 32
    };
    void dropLeadingZerosWhenUnavailable();
    long integers_ = 0, decimals_ = 0;
    int style_ = 0;
    int showZero_ = 1, leadingZeros_ = 0;
};

// The numeric sample: the picture a field of these digits and style shows
// ("9,999.99", "($9,999.99)"...), by the report's regional settings.
std::string numericSample(long integers, long decimals, int stylePosition, const FormatContext& context);

}  // namespace kz::formats
