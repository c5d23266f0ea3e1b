/*
 * Lists the font families a report can name and measures them through Qt. The list starts from
 * Qt's font database; families kept there can then be added a second time under another face name,
 * with drawFamily still naming the family that is really drawn. Line metrics and character widths
 * both build their font with qtFont, so a style picks the same weight and slant in either.
 * installedFontProvider measures in the same way but takes its families from a list built once.
 */
#include "platform/gdi/qt_font_provider.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <cmath>

#include "platform/codepage/codepage.h"

namespace kz::gdi {

namespace {

// Families with the metrics of the faces Windows reports name most.
struct StandIn {
    const char* face;
    const char* families[2];
};
constexpr StandIn kMetricCompatible[] = {
    {"Arial", {"Liberation Sans", "Arimo"}},
    {"Courier New", {"Liberation Mono", "Cousine"}},
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
};

bool sameFace(const std::string& a, const std::string& b) { return codepage::equalNoCase(a, b); }

// The pointer returned points into the list, so it holds only until the list grows.
const fonts::FontFamily* findFace(const std::vector<fonts::FontFamily>& list, const std::string& face) {
    for (const auto& f : list)
        if (sameFace(f.face, face)) return &f;
    return nullptr;
}

const fonts::FontFamily* findDrawFamily(const std::vector<fonts::FontFamily>& list, const QString& family) {
    for (const auto& f : list)
        if (QString::fromStdString(f.drawFamily).compare(family, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// The family fontconfig draws a name with.
QString resolvedFamily(const QString& name) { return QFontInfo(QFont(name)).family(); }

// A family that several foundries install is listed once for each, with
// the foundry in brackets ("Nimbus Mono PS [urw]"): a report names the
// family alone.
QString withoutFoundry(const QString& family) {
    // The test open > 0 keeps a name that would be empty once the bracket is cut.
    const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
    return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
}

// Weights follow the order in which Qt lists the styles, and the last match wins: bold styles of
// 600 and then 700 leave boldWeight at 700. A weight of 0 means that the family has no such style.
// Only 400 and 500 count as regular.
fonts::FontFamily describe(const QString& family) {
    fonts::FontFamily f;
    f.drawFamily = family.toStdString();
    f.face = codepage::fromUtf8(withoutFoundry(family).toStdString());
    f.fixedPitch = QFontDatabase::isFixedPitch(family);
    f.regular = false;
    for (const QString& style : QFontDatabase::styles(family)) {
        const int weight = QFontDatabase::weight(family, style);
        if (weight == 400 || weight == 500) f.regular = true;
        if (weight > 500) f.boldWeight = weight;
        if (QFontDatabase::italic(family, style)) f.italicWeight = weight > 0 ? weight : 400;
    }
    return f;
}

QFont qtFont(const fonts::FontFamily& family, std::uint32_t style, int pixelSize) {
    QFont font(QString::fromStdString(family.drawFamily));
    // Qt refuses a pixel size of zero or less, hence the floor of 1; a caller that must reject
    // such sizes has to test its own value.
    font.setPixelSize(std::max(1, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    // Bold asks for the weight the family really has, for example 600, and falls back to 400 when
    // describe found none. Italic likewise needs an italic style in the family.
    font.setWeight(
        static_cast<QFont::Weight>((style & fonts::kStyleBold) && family.boldWeight > 0 ? family.boldWeight : 400));
    font.setItalic((style & fonts::kStyleItalic) && family.italicWeight > 0);
    font.setUnderline(style & fonts::kStyleUnderline);
    font.setStrikeOut(style & fonts::kStyleStrikeOut);
    return font;
}

}  // namespace

std::vector<fonts::FontFamily> QtFontProvider::families() const {
    std::vector<fonts::FontFamily> list;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family)) continue;
        // Generic names ("Sans Serif", "Monospace") stand for another family.
        if (resolvedFamily(family).compare(family, Qt::CaseInsensitive) != 0) continue;
        fonts::FontFamily f = describe(family);
        // A name the report's code page cannot hold, or too long to store,
        // cannot be a report's font.
        if (f.face.empty() || f.face.size() > 31 || f.face.find('?') != std::string::npos) continue;
        // Cutting the foundry can give two families the same face; the first one listed stays.
        if (findFace(list, f.face)) continue;
        list.push_back(std::move(f));
    }

    // Added entries wait here because the pointers found below point into list, and a push_back
    // there could move its elements. It also means that each search sees installed families only,
    // not entries added by an earlier step.
    std::vector<fonts::FontFamily> extra;
    for (const StandIn& s : kMetricCompatible) {
        if (findFace(list, s.face)) continue;
        const QString drawn = resolvedFamily(QString::fromLatin1(s.face));
        const fonts::FontFamily* match = findDrawFamily(list, drawn);
        // Fontconfig answers any name with some family, so the answer must be one of the two known
        // families. It must also be in list, which means it passed the filters above.
        const bool compatible = drawn.compare(QString::fromLatin1(s.families[0]), Qt::CaseInsensitive) == 0 ||
                                drawn.compare(QString::fromLatin1(s.families[1]), Qt::CaseInsensitive) == 0;
        if (match && compatible) {
            // The copy keeps drawFamily and the weights; only the name the report sees changes.
            fonts::FontFamily f = *match;
            f.face = s.face;
            extra.push_back(std::move(f));
        }
    }

    if (!findFace(list, kLineDrawFace)) {
        // A monospace family with the box-drawing characters draws the
        // line-draw face; DejaVu Sans Mono first, when it is there.
        std::vector<const fonts::FontFamily*> candidates;
        for (const auto& f : list)
            if (f.fixedPitch) candidates.push_back(&f);
        // Comparing the two bools with > puts the preferred family in front, and the stable sort
        // leaves the others in their listed order.
        std::stable_sort(candidates.begin(), candidates.end(), [](const auto* a, const auto* b) {
            return (a->drawFamily == "DejaVu Sans Mono") > (b->drawFamily == "DejaVu Sans Mono");
        });
        for (const fonts::FontFamily* c : candidates) {
            // The size of 20 has no bearing on the result, as only the presence of the characters
            // is asked.
            const QRawFont raw = QRawFont::fromFont(qtFont(*c, 0, 20));
            // Horizontal line, vertical line and cross: a family that lacks one of them is passed
            // over.
            if (raw.supportsCharacter(QChar(0x2500)) && raw.supportsCharacter(QChar(0x2502)) &&
                raw.supportsCharacter(QChar(0x253C))) {
                fonts::FontFamily f = *c;
                f.face = kLineDrawFace;
                // The character set is also what sends charWidths into its one-width branch.
                f.charset = fonts::kOemCharset;
                extra.push_back(std::move(f));
                break;
            }
        }
    }

    if (!findFace(list, "Courier")) {
        const fonts::FontFamily* chosen = findDrawFamily(list, resolvedFamily(QStringLiteral("Courier")));
        // The family that fontconfig picks may be proportional, or may have been filtered out of
        // list; either way the first fixed-pitch family takes its place. With none at all, no
        // "Courier" is added.
        if (!chosen || !chosen->fixedPitch) {
            chosen = nullptr;
            for (const auto& f : list)
                if (f.fixedPitch) {
                    chosen = &f;
                    break;
                }
        }
        if (chosen) {
            fonts::FontFamily f = *chosen;
            f.face = "Courier";
            f.trueType = false;
            f.printerFont = true;
            extra.push_back(std::move(f));
        }
    }
    for (auto& f : extra) list.push_back(std::move(f));
    return list;
}

// The first call fixes the list for the life of the process, so it must come after the
// QGuiApplication exists. Fonts installed later are not seen.
const std::vector<fonts::FontFamily>& installedFamilies() {
    static const std::vector<fonts::FontFamily> families = QtFontProvider().families();
    return families;
}

namespace {

// Only the listing is replaced; measuring is inherited. installedFamilies builds its list with a
// plain QtFontProvider, so this override does not call itself.
class InstalledFonts : public QtFontProvider {
public:
    std::vector<fonts::FontFamily> families() const override { return installedFamilies(); }
};

}  // namespace

const fonts::FontProvider& installedFontProvider() {
    static const InstalledFonts provider;
    return provider;
}

fonts::FontLineMetrics QtFontProvider::lineMetrics(const fonts::FontFamily& family, std::uint32_t style,
                                                   int pixelHeight) const {
    const QRawFont raw = QRawFont::fromFont(qtFont(family, style, pixelHeight));
    fonts::FontLineMetrics m;
    if (!raw.isValid()) return m;
    // Ascent and descent are rounded before they are added, so height minus descent is exactly the
    // rounded ascent: 10.4 and 3.4 give 10 + 3 = 13, where the rounded sum would be 14.
    const int ascent = static_cast<int>(std::lround(raw.ascent()));
    m.descent = static_cast<int>(std::lround(raw.descent()));
    m.height = ascent + m.descent;
    m.externalLeading = static_cast<int>(std::lround(raw.leading()));
    return m;
}

bool QtFontProvider::charWidths(const fonts::FontFamily& family, std::uint32_t style, int tenthsOfPoint,
                                std::array<int, 256>& out) const {
    // Codes below 32 keep this zero, and so does the whole table when the call fails.
    out.fill(0);
    // A size in points at kDriverUnitsPerInch: the em in driver units.
    const int pixelSize = tenthsOfPoint * fonts::kDriverUnitsPerInch / 720;
    const QRawFont raw = QRawFont::fromFont(qtFont(family, style, pixelSize));
    // pixelSize is tested here as well because qtFont raises it to 1, which would give a valid
    // font for a size of zero.
    if (!raw.isValid() || pixelSize <= 0) return false;
    if (family.charset == fonts::kOemCharset) {
        // Every character of the monospace line-draw face is as wide as
        // its box-drawing line.
        const QList<quint32> glyph = raw.glyphIndexesForString(QString(QChar(0x2500)));
        const QList<QPointF> advance = raw.advancesForGlyphIndexes(glyph, QRawFont::UseDesignMetrics);
        const int w = advance.isEmpty() ? 0 : static_cast<int>(std::lround(advance.front().x()));
        for (int c = 32; c < 256; ++c) out[static_cast<std::size_t>(c)] = w;
        return true;
    }
    QString text;
    for (int c = 32; c < 256; ++c)
        text += QChar(static_cast<char16_t>(codepage::toUnicode(static_cast<unsigned char>(c))));
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    // There is one character for each code from 32 to 255, so 224 advances are expected. With
    // another count, the index c - 32 would no longer match its character.
    if (advances.size() != 224) return false;
    for (int c = 32; c < 256; ++c) {
        const char32_t u = codepage::toUnicode(static_cast<unsigned char>(c));
        if (u >= 0x7F && u < 0xA0) continue;  // a byte the code page leaves without a character
        out[static_cast<std::size_t>(c)] = static_cast<int>(std::lround(advances[c - 32].x()));
    }
    return true;
}

}  // namespace kz::gdi
