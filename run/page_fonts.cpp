/*
 * Binds each face of a font table to an installed family once, in the constructor, and from then
 * on answers widths and line metrics by font number. The three vectors grow together, so one
 * number indexes them all. Queries check number and size first and ask the provider only when the
 * answer is not yet kept; text widths and line heights are sums and maxima of those answers. The
 * provider is held by pointer and must outlive the object.
 */
#include "run/page_fonts.h"

#include <algorithm>
#include <cstring>

#include "platform/fonts/face_family.h"

namespace kz::run {
namespace {

// Widths are kept by bold and italic alone, so underlined and plain text share one table; metrics
// are kept by all four bits.
constexpr std::uint32_t kWidthStyles = fonts::kStyleBold | fonts::kStyleItalic;
constexpr std::uint32_t kStyleBits = kWidthStyles | fonts::kStyleUnderline | fonts::kStyleStrikeOut;

class FixedFontModel : public fonts::FontProvider {
public:
    // A size in tenths of a point is that many 1/720 inch.
    fonts::FontLineMetrics lineMetrics(const fonts::FontFamily&, std::uint32_t, int size) const override {
        return {size * 6 / 5, 0, size / 5};
    }
    bool charWidths(const fonts::FontFamily&, std::uint32_t, int size, std::array<int, 256>& out) const override {
        // Size 120 (12 points) gives 144, a tenth of an inch.
        out.fill(size * 12 / 10);  // 6/10 of the size, in 1/1440 inch
        return true;
    }
};

}  // namespace

const fonts::FontProvider& fixedFontModel() {
    static const FixedFontModel model;
    return model;
}

PageFonts::PageFonts(const KzFontFace* faces, int count, const fonts::FontProvider& provider) : provider_(&provider) {
    const std::vector<fonts::FontFamily> installed = provider.families();
    for (int i = 0; faces && i < count; ++i) {
        const KzFontFace& f = faces[i];
        // The length is bounded by the field, as a name that fills it has no terminating zero.
        std::string face(f.face, strnlen(f.face, sizeof f.face));
        fonts::FontFamily family = fonts::faceFamily(installed, face);
        // Has to come before the family is moved from below, since it reads the charset.
        lineDraw_.push_back(f.lineDraw != 0 || family.charset == fonts::kOemCharset);
        families_.push_back(std::move(family));
        faces_.push_back(std::move(face));
    }
}

bool PageFonts::lineDraw(int font) const {
    return font >= 0 && font < count() && lineDraw_[static_cast<std::size_t>(font)];
}

int PageFonts::charWidth(unsigned char c, int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return 0;
    const auto key = std::make_tuple(font, style & kWidthStyles, size);
    auto it = widths_.find(key);
    if (it == widths_.end()) {
        std::array<int, 256> w{};
        provider_->charWidths(family(font), std::get<1>(key), size, w);
        it = widths_.emplace(key, w).first;
    }
    return it->second[c];
}

long long PageFonts::textWidth(std::string_view bytes, int font, std::uint32_t style, int size) {
    long long sum = 0;
    for (char c : bytes) sum += charWidth(static_cast<unsigned char>(c), font, style, size);
    return sum;
}

fonts::FontLineMetrics PageFonts::metrics(int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return {};
    const auto key = std::make_tuple(font, style & kStyleBits, size);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        // A size in tenths of a point is that many 1/720 inch: metrics at
        // that pixel height come out in 1/720 inch.
        it = metrics_.emplace(key, provider_->lineMetrics(family(font), std::get<1>(key), size)).first;
    }
    return it->second;
}

void PageFonts::addToLine(LineMetrics& line, const FontUse& use) {
    const fonts::FontLineMetrics m = metrics(use.font, use.style, use.size);
    // The two maxima are taken separately, so height and descent may come from different fonts. In
    // the fixed model size 120 adds 144 - 24 = 120 above the baseline and 24 below.
    line.height = std::max(line.height, m.height + m.externalLeading - m.descent);
    line.descent = std::max(line.descent, m.descent);
}

LineMetrics PageFonts::measureLine(std::span<const FontUse> uses, int defaultFont) {
    LineMetrics result;
    for (const FontUse& u : uses) addToLine(result, u);
    if (uses.empty()) addToLine(result, {defaultFont, 0, kDefaultLineFontSize});
    return result;
}

}  // namespace kz::run
