#pragma once
// The report font table as the page driver measures and draws it: each
// face of the context's table bound to the installed family the font
// provider draws it with, character widths in the provider's fixed unit
// (the same numbers the run composed its lines with) and line metrics in
// 1/720 inch. Also the text of a font: Windows-1252 bytes, except that
// under the line-draw face bytes 176-223 are box drawing and 250 a blank.
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/fonts/font_provider.h"

namespace kz::kzpd {

// Sizes a page record may carry, tenths of a point.
inline constexpr int kMinPointSize = 1;
inline constexpr int kMaxPointSize = 16380;

class DriverFonts {
public:
    DriverFonts(const KzFontFace* faces, int count, const fonts::FontProvider& provider);

    int count() const { return static_cast<int>(families_.size()); }
    bool valid(int font, int size) const {
        return font >= 0 && font < count() && size >= kMinPointSize && size <= kMaxPointSize;
    }
    bool lineDraw(int font) const;

    // Width of one byte, in fonts::kDriverUnitsPerInch; 0 for a font or
    // size out of range.
    int charWidth(unsigned char c, int font, std::uint32_t style, int size);
    // Width of a text in the same unit.
    long long textWidth(std::string_view bytes, int font, std::uint32_t style, int size);
    // Line height (height and leading) and descent in 1/720 inch.
    fonts::FontLineMetrics metrics(int font, std::uint32_t style, int size);

    // The Qt font that draws a font of the table at a size in tenths of a
    // point (fractional points: the device's resolution places it exactly).
    QFont qtFont(int font, std::uint32_t style, int size) const;
    // The characters of a text under a font.
    QString text(std::string_view bytes, int font) const;

private:
    std::vector<fonts::FontFamily> families_;
    std::vector<bool> lineDraw_;
    const fonts::FontProvider* provider_;
    std::map<std::tuple<int, std::uint32_t, int>, std::array<int, 256>> widths_;
    std::map<std::tuple<int, std::uint32_t, int>, fonts::FontLineMetrics> metrics_;
};

}  // namespace kz::kzpd
