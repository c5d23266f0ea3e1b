/*
 * Measures text for the export drivers from the report's font table. The constructor matches each
 * report face to an installed family and keeps the report's order, so that a font number is an
 * index. Widths and line metrics are fetched on first use and kept in maps, so later calls for the
 * same font, style and size skip the provider.
 */
#include "drivers/writers/export_fonts.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace kz::exportw {
namespace {
// Underline and strikeout are left out of the width key, so an underlined text shares the cached
// widths of the plain one.
constexpr std::uint32_t kWidthStyles = fonts::kStyleBold | fonts::kStyleItalic;
constexpr std::uint32_t kStyleBits = kWidthStyles | fonts::kStyleUnderline | fonts::kStyleStrikeOut;
}  // namespace

ExportFonts::ExportFonts(const KzFontFace* faces, int count, const fonts::FontProvider* provider)
    : provider_(provider) {
    const std::vector<fonts::FontFamily> installed = provider ? provider->families() : std::vector<fonts::FontFamily>{};
    for (int i = 0; faces && i < count; ++i) {
        const KzFontFace& f = faces[i];
        const std::string face(f.face, strnlen(f.face, sizeof f.face));
        auto it = std::find_if(installed.begin(), installed.end(),
                               [&](const fonts::FontFamily& fam) { return codepage::equalNoCase(fam.face, face); });
        fonts::FontFamily family;
        if (it != installed.end()) {
            family = *it;
            // The report's own spelling replaces the installed one, since the match ignores case.
            family.face = face;
        } else {
            family.face = face;
            family.drawFamily = codepage::toUtf8(face);
        }
        // The charset must be read before the move below empties family.
        lineDraw_.push_back(f.lineDraw != 0 || family.charset == fonts::kOemCharset);
        faces_.push_back(std::move(family));
    }
}

int ExportFonts::charWidth(unsigned char c, int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return 0;
    const auto key = std::make_tuple(font, style & kWidthStyles, size);
    auto it = widths_.find(key);
    if (it == widths_.end()) {
        std::array<int, 256> w{};
        // Size 120 (12 points) falls back to 144 for each byte, a tenth of an inch.
        if (!provider_ || !provider_->charWidths(faces_[static_cast<std::size_t>(font)], std::get<1>(key), size, w))
            w.fill(size * 12 / 10);  // 6/10 of the size, in 1/1440 inch
        it = widths_.emplace(key, w).first;
    }
    return it->second[c];
}

long long ExportFonts::textWidth(std::string_view bytes, int font, std::uint32_t style, int size) {
    long long sum = 0;
    for (char c : bytes) sum += charWidth(static_cast<unsigned char>(c), font, style, size);
    return sum;
}

fonts::FontLineMetrics ExportFonts::metrics(int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return {};
    const auto key = std::make_tuple(font, style & kStyleBits, size);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        // A size in tenths of a point is that many 1/720 inch.
        fonts::FontLineMetrics m;
        if (provider_) m = provider_->lineMetrics(faces_[static_cast<std::size_t>(font)], std::get<1>(key), size);
        // Size 120 falls back to a height of 144 and a descent of 24.
        if (m.height <= 0) m = {size * 6 / 5, 0, size / 5};
        it = metrics_.emplace(key, m).first;
    }
    return it->second;
}

}  // namespace kz::exportw
