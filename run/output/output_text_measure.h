#pragma once
// The formatter's and the word wrap's measuring seam bound to a page
// output's ordinals 1, 3 and 4.
#include "run/output/page_output.h"
#include "run/text_measure.h"

namespace kz::run {

class OutputTextMeasure : public TextMeasure {
public:
    explicit OutputTextMeasure(PageOutput& output) : output_(&output) {}

    bool hasStyleAdjust() const override { return output_->ordinals().has(Ordinal::AdjustStyle); }
    bool hasCharWidth() const override { return output_->ordinals().has(Ordinal::CharWidth); }
    bool hasWidthToUnits() const override { return output_->ordinals().has(Ordinal::WidthToUnits); }
    void adjustStyle(int font, std::uint32_t& style) override {
        if (hasStyleAdjust()) output_->adjustStyle(font, style);
    }
    int charWidth(unsigned char c, int font, int style, int size) override {
        return hasCharWidth() ? output_->charWidth(c, font, style, size) : 0;
    }
    int widthToUnits(int hundredthsOfInch) override {
        return hasWidthToUnits() ? output_->widthToUnits(hundredthsOfInch) : 0;
    }

private:
    PageOutput* output_;
};

}  // namespace kz::run
