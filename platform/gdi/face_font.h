#pragma once
// A face of a report's font table drawn with Qt: the Qt font of a family,
// style and size, and the text of a face: Windows-1252 bytes, except that
// under the line-draw face bytes 176-223 are box drawing and 250 a blank.
// The page driver and the design view draw through these, so the screen
// shows what the page prints.
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fonts/font_provider.h"

namespace kz::gdi {

// The Qt font that draws a family at a size in tenths of a point
// (fractional points: the device's resolution places it exactly), unhinted
// and without kerning, as the run measured each character on its own.
QFont faceFont(const fonts::FontFamily& family, std::uint32_t style, int size);
// The characters of a text's bytes under a face.
QString faceText(std::string_view bytes, bool lineDraw);

// A text object's bytes as its one-line editor shows them, and back. A
// kept blank shows as the dot a typed blank gives (the line-draw face's
// own mark, 250, too), and the line-draw face's box drawing as it is
// drawn; other bytes are Latin-1. Every byte comes back as it went in; a
// blank under the line-draw face comes back as the face's mark.
QString editedText(std::string_view bytes, bool lineDraw);
std::string editedBytes(const QString& text, bool lineDraw);

}  // namespace kz::gdi
