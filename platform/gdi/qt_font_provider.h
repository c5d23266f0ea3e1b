#pragma once
// The machine's fonts through Qt (fontconfig underneath): the installed
// outline families, plus the names reports written on Windows store when
// the machine has a metric-compatible stand-in for them:
// - "Arial", "Courier New" and "Times New Roman", when fontconfig maps
//   them to a family with the same metrics (Liberation, Arimo, Cousine,
//   Tinos), under their own name;
// - "Darevez-AD", the line-draw face, drawn with a monospace family that
//   has the box-drawing characters;
// - "Courier", drawn with the family fontconfig chooses for it (or the first
//   fixed-pitch one) and flagged as the printer's own font, so that the
//   report's default font is fixed-pitch as on a printer with device fonts.
// Needs a QGuiApplication.
#include "platform/fonts/font_provider.h"

namespace kz::gdi {

class QtFontProvider : public fonts::FontProvider {
public:
    std::vector<fonts::FontFamily> families() const override;
    fonts::FontLineMetrics lineMetrics(const fonts::FontFamily& family, std::uint32_t style,
                                       int pixelHeight) const override;
    bool charWidths(const fonts::FontFamily& family, std::uint32_t style, int tenthsOfPoint,
                    std::array<int, 256>& out) const override;
};

// The machine's families as QtFontProvider lists them, read once.
const std::vector<fonts::FontFamily>& installedFamilies();
// The machine's fonts as the page driver measures them, with the families
// read once: what measures the band lines of the design view and of a
// run, often.
const fonts::FontProvider& installedFontProvider();

// The name of the line-draw face.
inline constexpr const char* kLineDrawFace = "Darevez-AD";

}  // namespace kz::gdi
