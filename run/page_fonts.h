#pragma once
// The report font table as the page is measured with it: each face of the
// job's table bound to the installed family that draws it, character
// widths in the provider's fixed unit (the numbers the run composes its
// lines with), line metrics in 1/720 inch, kept once per font, style and
// size, and the height a line of text takes in its fonts. The page driver
// and the page-style exports measure their lines through this one table,
// and the design view its band lines, so that a report composes alike on
// paper, in a file and on the screen.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/fonts/font_provider.h"

namespace kz::run {

// Sizes a page record may carry, tenths of a point.
inline constexpr int kMinPointSize = 1;
inline constexpr int kMaxPointSize = 16380;

// The size of text that comes without a font (a line with no text),
// tenths of a point.
inline constexpr int kDefaultLineFontSize = 120;

// Height and descent of a line, 1/720 inch: the height is the part above
// the baseline.
struct LineMetrics {
    int height = 0;
    int descent = 0;
};

// A font a line's text is in: its number in the table, style bits and size
// in tenths of a point.
struct FontUse {
    int font = 0;
    std::uint32_t style = 0;
    int size = kDefaultLineFontSize;
};

// The measure of a machine without its fonts: a line 6/5 of the size, a
// character 6/10 of it.
const fonts::FontProvider& fixedFontModel();

class PageFonts {
public:
    PageFonts(const KzFontFace* faces, int count, const fonts::FontProvider& provider);

    int count() const { return static_cast<int>(families_.size()); }
    bool valid(int font, int size) const {
        return font >= 0 && font < count() && size >= kMinPointSize && size <= kMaxPointSize;
    }
    bool lineDraw(int font) const;
    // The face name as the report stores it (Windows-1252).
    const std::string& face(int font) const { return faces_[static_cast<std::size_t>(font)]; }
    // The installed family that draws a font of the table.
    const fonts::FontFamily& family(int font) const { return families_[static_cast<std::size_t>(font)]; }

    // Width of one byte, in fonts::kDriverUnitsPerInch; 0 for a font or
    // size out of range.
    int charWidth(unsigned char c, int font, std::uint32_t style, int size);
    // Width of a text in the same unit.
    long long textWidth(std::string_view bytes, int font, std::uint32_t style, int size);
    // Line height (height and leading) and descent in 1/720 inch.
    fonts::FontLineMetrics metrics(int font, std::uint32_t style, int size);

    // The height a line takes whose text is in these fonts: the tallest of
    // them above the baseline (height and leading less the descent) and
    // the deepest below it. A line without a font is measured in the
    // default font at 12 points.
    LineMetrics measureLine(std::span<const FontUse> uses, int defaultFont);
    // Widens a line's measure by text in one more font.
    void addToLine(LineMetrics& line, const FontUse& use);

private:
    std::vector<std::string> faces_;
    std::vector<fonts::FontFamily> families_;
    std::vector<bool> lineDraw_;
    const fonts::FontProvider* provider_;
    std::map<std::tuple<int, std::uint32_t, int>, std::array<int, 256>> widths_;
    std::map<std::tuple<int, std::uint32_t, int>, fonts::FontLineMetrics> metrics_;
};

}  // namespace kz::run
