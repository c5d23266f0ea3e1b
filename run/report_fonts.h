#pragma once
// The report font table: the families a report may use, sorted by face
// name, with the report's default font, and the font each field and text
// object gets for its face, size and style - its table index, its size
// made to fit the family, and its line height and descent in layout pixels.
// Fonts are values keyed by (index, style, size): two objects that ask for
// the same font get the same metrics, which are kept once.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/fonts/font_provider.h"
#include "services/units.h"

namespace kz::run {

// The line-draw face, whose text is OEM (code page 437).
inline constexpr std::string_view kLineDrawFace = "Darevez-AD";

// Entry flags.
inline constexpr std::uint8_t kFontPrinterDevice = 1;
inline constexpr std::uint8_t kFontTrueType = 2;

// The point sizes a raster family lists at most.
inline constexpr std::size_t kMaxListedSizes = 19;

// One entry of the table.
struct ReportFontEntry {
    std::int32_t regularWeight = 0;  // 400 when the family has a regular or medium weight
    std::int32_t boldWeight = 700;
    std::int32_t italicWeight = 400;  // the italic style's weight (400 when it has none)
    std::string face;                 // at most 31 characters
    bool fixedPitch = false;
    std::uint8_t charset = fonts::kAnsiCharset;
    std::uint8_t flags = 0;    // kFontPrinterDevice, kFontTrueType
    std::vector<int> sizes;    // whole points, ascending as listed; empty: any size
    fonts::FontFamily family;  // what the provider draws and measures it with
};

// What a field or text object asks for.
struct FontRequest {
    std::string face;         // the face it was given; empty: the report's default face
    int size = 0;             // tenths of a point; 0: the default size
    std::uint32_t style = 0;  // fonts::kStyle... bits
    bool textObject = false;  // a text object (its text follows the line-draw rules)
};

// What a text object's text needs when its font changed to or from the
// line-draw face.
enum class TextConversion {
    None,
    FromOem,         // it asked for the line-draw face and got another: its OEM text becomes ANSI
    BlankMarkTo250,  // it asked for another face and got the line-draw face: blank marks become 250
};

// The font an object gets.
struct ResolvedFont {
    int index = 0;
    int size = 120;  // tenths of a point
    std::uint32_t style = 0;
    int lineHeight = 0;  // layout pixels: height and external leading
    int descent = 0;
    bool isDefault = true;  // the report's default (or underlined default) font
    TextConversion conversion = TextConversion::None;
};

// Metrics used when no font can be had (an empty table): those of a small
// system font.
inline constexpr int kStockLineHeight = 16;
inline constexpr int kStockDescent = 3;

class ReportFonts {
public:
    // LoadPrinterFonts: builds the table from the provider's families -
    // raster families only when they are the printer's own, each face once,
    // sorted by name without regard to case - then the default fonts
    // (CreateDefaultFonts). defaultFace and wantedSize are the report's
    // (empty face: the first printer font; size in tenths, 0: 120).
    void LoadPrinterFonts(const fonts::FontProvider& provider, std::string_view defaultFace = {}, int wantedSize = 0);
    // CreateDefaultFonts: the default index, size, line height and descent
    // from the report's default face and wanted size.
    void CreateDefaultFonts(std::string_view defaultFace, int wantedSize);

    // The layout's units: font heights in pixels follow them.
    void setUnitMetrics(const UnitMetrics& metrics);

    bool empty() const { return entries_.empty(); }
    int count() const { return static_cast<int>(entries_.size()); }
    const ReportFontEntry& entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    const ReportFontEntry* entryAt(int index) const {
        return index >= 0 && index < count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
    }

    // FindFontEntry: the index of a face (without regard to case), else the
    // default index when useDefault, else -1.
    int FindFontEntry(std::string_view face, bool useDefault) const;
    // FindFontFace: the index of a face, or -1.
    int FindFontFace(std::string_view face) const { return FindFontEntry(face, false); }
    // DefaultFontIndex: the first printer font, else 0.
    int DefaultFontIndex() const;
    // FixedPitchFontIndex: "Courier New", else the first fixed-pitch entry
    // of the ANSI or OEM character set, else 0.
    int FixedPitchFontIndex() const;
    // NearestFontSize: the size (tenths) an entry gives for a wanted size:
    // a raster family's nearest listed size in whole points (a tie goes to
    // the smaller), any size for an outline family, the default without a
    // wish.
    int NearestFontSize(int index, int wanted) const;
    // Whether the entry is the line-draw face (its blank mark is 250).
    bool IsLineDrawFont(int index) const;

    // ResolveObjectFont: the font of an object; with onlyStyled an object
    // without bold, italic or strike-out takes the default font.
    ResolvedFont ResolveObjectFont(const FontRequest& request, bool onlyStyled = false) const;
    // The metrics of a font of the table (index, style, size in tenths).
    fonts::FontLineMetrics Metrics(int index, std::uint32_t style, int size) const;

    int defaultIndex() const { return defaultIndex_; }
    int defaultSize() const { return defaultSize_; }
    int defaultLineHeight() const { return defaultLineHeight_; }
    int defaultDescent() const { return defaultDescent_; }

    const fonts::FontProvider& provider() const { return *provider_; }

private:
    std::vector<ReportFontEntry> entries_;
    const fonts::FontProvider* provider_ = &fonts::noFontProvider();
    UnitMetrics units_;
    int defaultIndex_ = 0;
    int defaultSize_ = 120;
    int defaultLineHeight_ = kStockLineHeight;
    int defaultDescent_ = kStockDescent;
    mutable std::map<std::tuple<int, std::uint32_t, int>, fonts::FontLineMetrics> metrics_;
};

// One object on a band line, as TallestObjectOnLine reads it.
struct LineObjectSize {
    std::uint32_t objectFlags = 0;  // pictures, lines, boxes, charts and embedded objects do not count
    int line = 0;
    int pointSize = 0;  // tenths of a point (1/720 inch)
};

// TallestObjectOnLine: the largest point size of the text and field
// objects on a band line, in the band line's height unit (the codes of
// convertVertMeasure: 0 hundredths of an inch, 1 lines, 2 tenths of a
// millimetre, 10 1/720 inch).
int TallestObjectOnLine(std::span<const LineObjectSize> objects, int line, int heightUnit, bool landscape);

}  // namespace kz::run
