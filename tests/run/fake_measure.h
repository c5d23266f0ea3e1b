#pragma once
// A driver measure for tests: every character is `unit` wide, 'W' and 'M'
// twice that, 'i' and 'l' half; a width in hundredths of an inch is that
// many units. Each function can be taken away.
#include "run/text_measure.h"

namespace kz::run::fake {

class FakeMeasure : public TextMeasure {
public:
    bool styleAdjust = true, charWidths = true, widthToUnitsToo = true;
    int unit = 10;
    int adjustCalls = 0;
    bool hasStyleAdjust() const override { return styleAdjust; }
    bool hasCharWidth() const override { return charWidths; }
    bool hasWidthToUnits() const override { return widthToUnitsToo; }
    void adjustStyle(int /*font*/, std::uint32_t& style) override {
        ++adjustCalls;
        style &= 0x0F;
    }
    int charWidth(unsigned char c, int /*font*/, int /*style*/, int /*size*/) override {
        if (c == 'W' || c == 'M') return 2 * unit;
        if (c == 'i' || c == 'l') return unit / 2;
        return unit;
    }
    int widthToUnits(int hundredths) override { return hundredths; }
};

}  // namespace kz::run::fake
