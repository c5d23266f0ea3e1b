#pragma once
// How the page driver draws the report font table with Qt: the Qt font of
// a font, style and size, and the text of a font: Windows-1252 bytes,
// except that under the line-draw face bytes 176-223 are box drawing and
// 250 a blank.
#include <QFont>
#include <QString>
#include <cstdint>
#include <string_view>

#include "drivers/compose/page_fonts.h"

namespace kz::kzpd {

// The Qt font that draws a font of the table at a size in tenths of a
// point (fractional points: the device's resolution places it exactly).
QFont qtFont(const compose::PageFonts& table, int font, std::uint32_t style, int size);
// The characters of a text under a font.
QString fontText(const compose::PageFonts& table, std::string_view bytes, int font);

}  // namespace kz::kzpd
