#pragma once
// The formatter's and the word wrap's measuring seam bound to a page
// output's ordinals 1, 3 and 4.
#include <array>
#include <cstddef>
#include <cstdint>

#include "run/output/page_output.h"
#include "run/text_measure.h"

namespace kz::run {

class OutputTextMeasure : public TextMeasure {
public:
    explicit OutputTextMeasure(PageOutput& output) : output_(&output) { refresh(); }

    // Reads the output's ordinals again (a run reads them once, at its start).
    void refresh() {
        const OrdinalSet has = output_->ordinals();
        styleAdjust_ = has.has(Ordinal::AdjustStyle);
        charWidth_ = has.has(Ordinal::CharWidth);
        widthToUnits_ = has.has(Ordinal::WidthToUnits);
        startLine();
    }
    // A new line is composed: the fonts' styles are asked again. Within a
    // line a font and style the driver already adjusted keep its answer,
    // so measuring a field and writing its font record ask once.
    void startLine() { adjusted_ = 0; }

    bool hasStyleAdjust() const override { return styleAdjust_; }
    bool hasCharWidth() const override { return charWidth_; }
    bool hasWidthToUnits() const override { return widthToUnits_; }
    void adjustStyle(int font, std::uint32_t& style) override {
        if (!styleAdjust_) return;
        for (std::size_t i = 0; i < adjusted_; ++i) {
            const Adjusted& a = memo_[i];
            if (a.font == font && a.style == style) {
                style = a.shown;
                return;
            }
        }
        const std::uint32_t asked = style;
        output_->adjustStyle(font, style);
        if (adjusted_ < memo_.size()) memo_[adjusted_++] = Adjusted{font, asked, style};
    }
    int charWidth(unsigned char c, int font, int style, int size) override {
        return charWidth_ ? output_->charWidth(c, font, style, size) : 0;
    }
    int widthToUnits(int hundredthsOfInch) override {
        return widthToUnits_ ? output_->widthToUnits(hundredthsOfInch) : 0;
    }

private:
    struct Adjusted {
        int font = 0;
        std::uint32_t style = 0, shown = 0;
    };
    PageOutput* output_;
    bool styleAdjust_ = false, charWidth_ = false, widthToUnits_ = false;
    std::array<Adjusted, 8> memo_{};
    std::size_t adjusted_ = 0;
};

}  // namespace kz::run
