#pragma once
// Text measured by the report font table's families, as the output driver
// measures it: character widths from the fonts' unhinted outlines in
// 1/1440 inch, the same on the screen, a printer and a PDF. The driver
// binding and the tests of measured wrapping use it as their TextMeasure.
#include <array>
#include <cstdint>
#include <map>
#include <tuple>

#include "run/report_fonts.h"
#include "run/text_measure.h"

namespace kz::run {

class FontTableMeasure : public TextMeasure {
public:
    explicit FontTableMeasure(const ReportFonts& fonts) : fonts_(fonts) {}

    bool hasStyleAdjust() const override { return !fonts_.empty(); }
    bool hasCharWidth() const override { return !fonts_.empty(); }
    bool hasWidthToUnits() const override { return !fonts_.empty(); }
    // Keeps the four style bits a font shows (bold, italic, underline,
    // strike-out).
    void adjustStyle(int font, std::uint32_t& style) override;
    int charWidth(unsigned char c, int font, int style, int size) override;
    int widthToUnits(int hundredthsOfInch) override;

private:
    using Key = std::tuple<int, int, int>;
    const ReportFonts& fonts_;
    std::map<Key, std::array<int, 256>> widths_;
    Key lastKey_{-1, -1, -1};
    const std::array<int, 256>* last_ = nullptr;
};

}  // namespace kz::run
