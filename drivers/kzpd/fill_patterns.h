#pragma once
// The fills of a box: the six hatch styles (0 horizontal, 1 vertical,
// 2 forward diagonal, 3 backward diagonal, 4 cross, 5 diagonal cross) in
// the fill colour over the background colour or nothing, and the six 8 x 8
// shading patterns 100-105, whose set bits show the background colour and
// whose clear bits the fill colour. One pattern cell is eight layout pixels
// square on every device, so a page looks the same on paper, PDF and
// screen. 255 is no pattern: only the background, when it has one.
#include <QBrush>
#include <array>
#include <cstdint>
#include <optional>

namespace kz::kzpd {

inline constexpr int kNoFillPattern = 255;

// Whether a fill byte names a pattern.
bool isFillPattern(int pattern);

// The 8 x 8 cell of a pattern: 1 where the fill colour shows. Row 0 on top,
// bit 7 the leftmost pixel. Nothing for a byte that names no pattern.
std::optional<std::array<std::uint8_t, 8>> fillPatternRows(int pattern);

// The brush of a pattern in the fill colour over the background (null: see
// through), one cell pixel being `scale` device pixels, its cells starting
// at (originX, originY). A byte that names no pattern gives Qt::NoBrush.
QBrush fillPatternBrush(int pattern, const QColor& fill, const std::optional<QColor>& background, double scale,
                        double originX, double originY);

}  // namespace kz::kzpd
