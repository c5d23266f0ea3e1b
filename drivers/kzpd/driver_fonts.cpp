/*
 * Ties the report's font table to the machine's fonts, measures with them and makes the matching
 * Qt fonts and strings. The constructor fills two lists in step, families and line-draw flags, and
 * a font number indexes both. Widths and line metrics are fetched from the provider on first use
 * and then kept by font, style and size.
 */
#include "drivers/kzpd/driver_fonts.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace kz::kzpd {
namespace {

// Underline and strike-out do not change a character's width, so they are left out of the width
// key: bold underlined text shares the entry of bold. The line metrics keep all four bits.
constexpr std::uint32_t kWidthStyles = fonts::kStyleBold | fonts::kStyleItalic;
constexpr std::uint32_t kStyleBits = kWidthStyles | fonts::kStyleUnderline | fonts::kStyleStrikeOut;

// Code page 437's box drawing, bytes 176 to 223.
constexpr char16_t kBoxDrawing[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};

}  // namespace

DriverFonts::DriverFonts(const KzFontFace* faces, int count, const fonts::FontProvider& provider)
    : provider_(&provider) {
    const std::vector<fonts::FontFamily> installed = provider.families();
    for (int i = 0; faces && i < count; ++i) {
        const KzFontFace& f = faces[i];
        // The face field may be filled to its last byte without a terminator, so the length is
        // bounded by the field.
        const std::string face(f.face, strnlen(f.face, sizeof f.face));
        auto it = std::find_if(installed.begin(), installed.end(),
                               [&](const fonts::FontFamily& fam) { return codepage::equalNoCase(fam.face, face); });
        fonts::FontFamily family;
        if (it != installed.end()) {
            family = *it;
        } else {
            // A face the machine lacks is drawn by whatever fontconfig
            // gives for the name, as the run measured it.
            family.face = face;
            family.drawFamily = codepage::toUtf8(face);
        }
        // Each face adds one entry to both lists, installed or not, so that the numbers used by
        // the report keep pointing at the right font.
        lineDraw_.push_back(f.lineDraw != 0 || family.charset == fonts::kOemCharset);
        families_.push_back(std::move(family));
    }
}

bool DriverFonts::lineDraw(int font) const { return font >= 0 && font < count() && lineDraw_[font]; }

int DriverFonts::charWidth(unsigned char c, int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return 0;
    const auto key = std::make_tuple(font, style & kWidthStyles, size);
    auto it = widths_.find(key);
    if (it == widths_.end()) {
        std::array<int, 256> w{};
        // All 256 widths are fetched at once, so further characters of the same font, style and
        // size cost only a lookup.
        provider_->charWidths(families_[font], std::get<1>(key), size, w);
        it = widths_.emplace(key, w).first;
    }
    return it->second[c];
}

// Adds the widths of single characters, which matches the drawing only because qtFont turns
// kerning off. An invalid font or size adds 0.
long long DriverFonts::textWidth(std::string_view bytes, int font, std::uint32_t style, int size) {
    long long sum = 0;
    for (char c : bytes) sum += charWidth(static_cast<unsigned char>(c), font, style, size);
    return sum;
}

fonts::FontLineMetrics DriverFonts::metrics(int font, std::uint32_t style, int size) {
    if (!valid(font, size)) return {};
    const auto key = std::make_tuple(font, style & kStyleBits, size);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        // A size in tenths of a point is that many 1/720 inch: metrics at
        // that pixel height come out in 1/720 inch.
        it = metrics_.emplace(key, provider_->lineMetrics(families_[font], std::get<1>(key), size)).first;
    }
    return it->second;
}

QFont DriverFonts::qtFont(int font, std::uint32_t style, int size) const {
    const fonts::FontFamily& family = families_[font];
    QFont q(QString::fromStdString(family.drawFamily));
    q.setPointSizeF(size / 10.0);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferOutline);
    q.setKerning(false);  // the run measured each character on its own
    // Bold and italic apply only where the family has a weight for them; otherwise the text is
    // drawn at 400 or upright.
    q.setWeight(
        static_cast<QFont::Weight>((style & fonts::kStyleBold) && family.boldWeight > 0 ? family.boldWeight : 400));
    q.setItalic((style & fonts::kStyleItalic) && family.italicWeight > 0);
    q.setUnderline(style & fonts::kStyleUnderline);
    q.setStrikeOut(style & fonts::kStyleStrikeOut);
    return q;
}

QString DriverFonts::text(std::string_view bytes, int font) const {
    const bool box = lineDraw(font);
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (box && c >= 176 && c <= 223)
            s += QChar(kBoxDrawing[c - 176]);
        else if (box && c == 250)
            s += QChar(u' ');
        else
            s += QChar(static_cast<char16_t>(codepage::toUnicode(c)));
    }
    return s;
}

}  // namespace kz::kzpd
