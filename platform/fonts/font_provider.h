#pragma once
// The installed fonts as the report's font table sees them: which families
// there are, under which names reports store them, and their metrics. The
// Qt provider (platform/gdi) reads the machine's fonts; tests use a fake
// with fixed metrics. Plain C++.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kz::fonts {

// Character widths are measured in this unit, at this resolution, from the
// fonts' unhinted outlines, so that a text measures the same on the screen,
// on a printer and in a PDF.
inline constexpr int kDriverUnitsPerInch = 1440;

// Style bits of report objects.
inline constexpr std::uint32_t kStyleBold = 0x01;
inline constexpr std::uint32_t kStyleItalic = 0x02;
inline constexpr std::uint32_t kStyleUnderline = 0x04;
inline constexpr std::uint32_t kStyleStrikeOut = 0x08;

// Character sets of a family.
inline constexpr std::uint8_t kAnsiCharset = 0;
inline constexpr std::uint8_t kOemCharset = 255;  // the line-draw face: its bytes are code page 437

// One family as reports name it.
struct FontFamily {
    std::string face;        // the name reports store (Windows-1252, at most 31 characters)
    std::string drawFamily;  // the installed family that draws it (UTF-8)
    bool trueType = true;    // an outline font: any size
    bool printerFont = false;
    bool fixedPitch = false;
    std::uint8_t charset = kAnsiCharset;
    bool regular = true;     // has a regular (400) or medium (500) weight
    int boldWeight = 700;    // the weight bold text takes
    int italicWeight = 0;    // the weight of its italic style; 0: none
    std::vector<int> sizes;  // a raster font's sizes in whole points; empty: any size
};

// A font's vertical metrics in pixels for a character height in pixels:
// height (ascent and descent), the leading outside it, and the descent.
struct FontLineMetrics {
    int height = 0;
    int externalLeading = 0;
    int descent = 0;
};

class FontProvider {
public:
    virtual ~FontProvider() = default;
    // The families reports may use.
    virtual std::vector<FontFamily> families() const { return {}; }
    // Vertical metrics of a family in a style (kStyle... bits) at a
    // character height in pixels.
    virtual FontLineMetrics lineMetrics(const FontFamily& /*family*/, std::uint32_t /*style*/,
                                        int /*pixelHeight*/) const {
        return {};
    }
    // The advance widths of the 256 byte values (Windows-1252, or code page
    // 437 for the OEM charset) in kDriverUnitsPerInch at a size in tenths of
    // a point; bytes without a character get 0. False when the family
    // cannot be measured.
    virtual bool charWidths(const FontFamily& /*family*/, std::uint32_t /*style*/, int /*tenthsOfPoint*/,
                            std::array<int, 256>& /*out*/) const {
        return false;
    }
};

// The shared provider of a machine without fonts.
FontProvider& noFontProvider();

}  // namespace kz::fonts
