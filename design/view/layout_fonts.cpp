/*
 * Binds a face name, style and size to an installed family once, then measures and draws text from
 * the cached result. Measuring and glyph placement read the same table of advances per byte, so a
 * text's measured width agrees with where its glyphs stand. Only the fallback in draw leaves the
 * spacing to Qt.
 */
#include "design/view/layout_fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/fonts/face_family.h"
#include "platform/gdi/face_font.h"
#include "platform/gdi/qt_font_provider.h"
#include "run/report_fonts.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kWidthStyles = fonts::kStyleBold | fonts::kStyleItalic;

}  // namespace

LayoutFonts::LayoutFonts(const fonts::FontProvider& provider) : provider_(provider), installed_(provider.families()) {}

LayoutFonts& layoutFonts() {
    // Declared before the cache, which keeps a reference to it: statics are destroyed in reverse
    // order, so the provider outlives its user.
    static const gdi::QtFontProvider provider;
    static LayoutFonts fonts(provider);
    return fonts;
}

const LayoutFonts::Face& LayoutFonts::face(const std::string& name, std::uint32_t style, int size, int dpi) {
    // Clamped before the key is built, so sizes out of range share one entry.
    size = std::clamp(size, 1, 16380);
    if (dpi <= 0) dpi = 96;
    const auto key = std::make_tuple(name, style, size, dpi);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face f;
    f.family = fonts::faceFamily(installed_, name);
    f.style = style;
    f.lineDraw = f.family.charset == fonts::kOemCharset || codepage::equalNoCase(name, run::kLineDrawFace);
    f.font = gdi::faceFont(f.family, style, size);
    f.raw = QRawFont::fromFont(f.font);
    // Sizes are tenths of a point, 720 to the inch: size 100 at 96 dpi gives 13.33 pixels here,
    // while the QFont below rounds to 13.
    if (f.raw.isValid()) f.raw.setPixelSize(size * dpi / 720.0);
    f.font.setPixelSize(std::max(1, (size * dpi + 360) / 720));
    // If the width query fails, the advances stay zero and width() returns 0.
    std::array<int, 256> units{};
    if (provider_.charWidths(f.family, style & kWidthStyles, size, units))
        for (std::size_t c = 0; c < units.size(); ++c)
            f.advance[c] = static_cast<double>(units[c]) * dpi / fonts::kDriverUnitsPerInch;
    // Map nodes do not move, so references handed out earlier survive later insertions.
    return faces_.emplace(key, std::move(f)).first->second;
}

double LayoutFonts::width(const Face& f, std::string_view bytes) {
    double w = 0;
    // A plain char may be signed: without the cast, bytes from 0x80 up could index below the
    // table.
    for (char c : bytes) w += f.advance[static_cast<unsigned char>(c)];
    return w;
}

void LayoutFonts::draw(QPainter& p, const Face& f, std::string_view bytes, double x, double y) {
    if (bytes.empty() || !f.raw.isValid()) return;
    const QString text = gdi::faceText(bytes, f.lineDraw);
    const QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
    if (glyphs.size() != static_cast<qsizetype>(bytes.size())) {
        p.setFont(f.font);  // not one glyph a byte: drawn as a whole
        p.drawText(QPointF(x, y), text);
        return;
    }
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double at = 0;
    for (char c : bytes) {
        positions.append(QPointF(at, 0));
        at += f.advance[static_cast<unsigned char>(c)];
    }
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(QPointF(x, y), run);
    // The run's own underline and strike-out land away from the text (by
    // the view's place in its window): they are drawn here, under the
    // glyphs' advances.
    if (!(f.style & (fonts::kStyleUnderline | fonts::kStyleStrikeOut))) return;
    const double thickness = std::max(1.0, f.raw.lineThickness());
    const QColor colour = p.pen().color();
    if (f.style & fonts::kStyleUnderline)
        p.fillRect(QRectF(x, y + std::max(1.0, f.raw.underlinePosition()), at, thickness), colour);
    // strikeOutPos is a distance above the baseline, hence subtracted from y; the underline's
    // offset goes down and is added.
    if (f.style & fonts::kStyleStrikeOut)
        p.fillRect(QRectF(x, y - QFontMetricsF(f.font).strikeOutPos(), at, thickness), colour);
}

}  // namespace kz::design
