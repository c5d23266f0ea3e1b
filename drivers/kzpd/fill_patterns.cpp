/*
 * Builds the texture brush that fills a box with a hatch or a shading. fillPatternBrush asks
 * fillPatternRows for the 8 x 8 cell, paints that cell into a small image, and lets Qt tile it,
 * scaled and anchored by the caller. Hatches are computed pixel by pixel, while shadings come from
 * the stored table with their bits turned over, so that both reach the brush with a set bit
 * meaning ink.
 */
#include "drivers/kzpd/fill_patterns.h"

#include <QImage>
#include <QTransform>
#include <array>

namespace kz::kzpd {
namespace {

// The shading patterns as stored: a set bit shows the background.
constexpr std::uint8_t kShadings[6][8] = {
    {0x7F, 0xF7, 0xBF, 0xFD, 0xEF, 0xFE, 0xBF, 0xFB}, {0xEE, 0xBB, 0x77, 0xDD, 0xEE, 0xBB, 0x77, 0xDD},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x22, 0x88, 0x11, 0x44, 0x22, 0x88, 0x11, 0x44},
    {0x02, 0x20, 0x08, 0x80, 0x01, 0x10, 0x04, 0x40}, {0x04, 0x00, 0x40, 0x02, 0x00, 0x20, 0x00, 0x01},
};

bool hatchInk(int style, int x, int y) {
    const bool horizontal = y == 3, vertical = x == 3;
    // With y counted from the top, forward runs from top left to bottom right (row 0 is 0x80) and
    // backward from top right to bottom left (row 0 is 0x01).
    const bool forward = x == y, backward = x == 7 - y;
    switch (style) {
    case 0: return horizontal;
    case 1: return vertical;
    case 2: return forward;
    case 3: return backward;
    case 4: return horizontal || vertical;
    case 5: return forward || backward;
    default: return false;
    }
}

}  // namespace

bool isFillPattern(int pattern) { return (pattern >= 0 && pattern <= 5) || (pattern >= 100 && pattern <= 105); }

std::optional<std::array<std::uint8_t, 8>> fillPatternRows(int pattern) {
    if (!isFillPattern(pattern)) return std::nullopt;
    std::array<std::uint8_t, 8> rows{};
    for (int y = 0; y < 8; ++y) {
        if (pattern >= 100) {
            // The table marks background and callers expect ink, so the bits are inverted: row 0
            // of pattern 100 is 0x7F and becomes 0x80, one ink pixel at the left.
            rows[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(~kShadings[pattern - 100][y]);
            continue;
        }
        for (int x = 0; x < 8; ++x)
            if (hatchInk(pattern, x, y)) rows[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    }
    return rows;
}

QBrush fillPatternBrush(int pattern, const QColor& fill, const std::optional<QColor>& background, double scale,
                        double originX, double originY) {
    const auto rows = fillPatternRows(pattern);
    if (!rows) return QBrush(Qt::NoBrush);
    QImage cell(8, 8, QImage::Format_ARGB32);
    // Without a background the paper pixels have alpha 0, which is why the cell needs a format
    // with an alpha channel.
    const QRgb ink = fill.rgb(), paper = background ? background->rgb() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell.setPixel(x, y, ((*rows)[static_cast<std::size_t>(y)] & (0x80 >> x)) ? ink : paper);
    QBrush brush(cell);
    brush.setTransform(QTransform(scale, 0, 0, scale, originX, originY));
    return brush;
}

}  // namespace kz::kzpd
