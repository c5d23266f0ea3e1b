#include "platform/gdi/face_font.h"

#include <algorithm>
#include <iterator>

#include "platform/codepage/codepage.h"

namespace kz::gdi {
namespace {

// Code page 437's box drawing, bytes 176 to 223.
constexpr char16_t kBoxDrawing[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};

// The line-draw face's blank mark, and the dot a kept blank shows as.
constexpr unsigned char kLineDrawBlank = 250;
// As a byte this dot would be 183, which lies in the box drawing range, so under the line-draw
// face only byte 250 shows as it.
constexpr char16_t kKeptBlankDot = 0x00B7;

}  // namespace

QFont faceFont(const fonts::FontFamily& family, std::uint32_t style, int size) {
    QFont q(QString::fromStdString(family.drawFamily));
    q.setPointSizeF(size / 10.0);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferOutline);
    q.setKerning(false);  // the run measured each character on its own
    q.setWeight(
        static_cast<QFont::Weight>((style & fonts::kStyleBold) && family.boldWeight > 0 ? family.boldWeight : 400));
    q.setItalic((style & fonts::kStyleItalic) && family.italicWeight > 0);
    q.setUnderline(style & fonts::kStyleUnderline);
    q.setStrikeOut(style & fonts::kStyleStrikeOut);
    return q;
}

QString faceText(std::string_view bytes, bool lineDraw) {
    const bool box = lineDraw;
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

// Bytes outside the line-draw cases keep their own value as the character and do not go through
// the code page as in faceText. A mapping to characters above 0xFF would come back from
// editedBytes as question marks.
QString editedText(std::string_view bytes, bool lineDraw) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (lineDraw && c >= 176 && c <= 223)
            s += QChar(kBoxDrawing[c - 176]);
        else if (lineDraw && c == kLineDrawBlank)
            s += QChar(kKeptBlankDot);
        else
            s += QChar(static_cast<char16_t>(c));
    }
    return s;
}

// Looks the box characters up in reverse. It works on UTF-16 units, so a typed character that has
// no byte here becomes a question mark, and one made of a surrogate pair becomes two.
std::string editedBytes(const QString& text, bool lineDraw) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar q : text) {
        const char16_t u = q.unicode();
        if (lineDraw) {
            // A plain space is stored as the mark as well, so byte 32 does not survive an edit
            // under the line-draw face.
            if (u == kKeptBlankDot || u == u' ') {
                out += static_cast<char>(kLineDrawBlank);
                continue;
            }
            const auto* box = std::find(std::begin(kBoxDrawing), std::end(kBoxDrawing), u);
            if (box != std::end(kBoxDrawing)) {
                out += static_cast<char>(176 + (box - std::begin(kBoxDrawing)));
                continue;
            }
        }
        out += u <= 0xFF ? static_cast<char>(u) : '?';
    }
    return out;
}

}  // namespace kz::gdi
