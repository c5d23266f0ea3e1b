#pragma once
// The report font table as the page-style export drivers measure it: the
// same numbers the page driver gives (character widths in the provider's
// fixed unit, line metrics in 1/720 inch), so that a report composes alike
// on paper and in an export. Without the machine's fonts (no provider)
// a fixed model stands in: a line 6/5 of the size, a character 6/10.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/fonts/font_provider.h"

namespace kz::exportw {

// Sizes a page record may carry, tenths of a point.
inline constexpr int kMinPointSize = 1;
inline constexpr int kMaxPointSize = 16380;

class ExportFonts {
public:
    // provider null: the fixed model.
    ExportFonts(const KzFontFace* faces, int count, const fonts::FontProvider* provider);

    int count() const { return static_cast<int>(faces_.size()); }
    bool valid(int font, int size) const {
        return font >= 0 && font < count() && size >= kMinPointSize && size <= kMaxPointSize;
    }
    // The face name as the report stores it (Windows-1252).
    const std::string& face(int font) const { return faces_[static_cast<std::size_t>(font)].face; }
    bool lineDraw(int font) const { return font >= 0 && font < count() && lineDraw_[static_cast<std::size_t>(font)]; }

    // Width of one byte in fonts::kDriverUnitsPerInch; 0 out of range.
    int charWidth(unsigned char c, int font, std::uint32_t style, int size);
    long long textWidth(std::string_view bytes, int font, std::uint32_t style, int size);
    // Height (with leading) and descent in 1/720 inch.
    fonts::FontLineMetrics metrics(int font, std::uint32_t style, int size);

private:
    std::vector<fonts::FontFamily> faces_;
    std::vector<bool> lineDraw_;
    const fonts::FontProvider* provider_;
    std::map<std::tuple<int, std::uint32_t, int>, std::array<int, 256>> widths_;
    std::map<std::tuple<int, std::uint32_t, int>, fonts::FontLineMetrics> metrics_;
};

}  // namespace kz::exportw
