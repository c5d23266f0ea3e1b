#pragma once
// The fonts the design view draws text with, as the page driver prints it:
// each face of the report's face list bound to its installed family by the
// page driver's own rule, each character placed at the run's unhinted
// advance (the widths the run composes a line with), so that a text takes
// on the screen the width it takes on paper. Kept per face, style and size.
#include <QPainter>
#include <QRawFont>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/fonts/font_provider.h"

namespace kz::design {

class LayoutFonts {
public:
    explicit LayoutFonts(const fonts::FontProvider& provider);

    struct Face {
        fonts::FontFamily family;
        QFont font;                         // at the layout's pixel size (whole pixels)
        QRawFont raw;                       // at the layout's pixel size
        std::array<double, 256> advance{};  // layout pixels per byte
        bool lineDraw = false;
        std::uint32_t style = 0;
    };
    // A face of the report (its name), a style and a size in tenths of a
    // point, at a layout resolution in pixels per inch.
    const Face& face(const std::string& name, std::uint32_t style, int size, int dpi);

    // The width of a text's bytes in layout pixels.
    static double width(const Face& f, std::string_view bytes);
    // Draws a text's bytes with its left at x and its baseline at y.
    static void draw(QPainter& p, const Face& f, std::string_view bytes, double x, double y);

private:
    const fonts::FontProvider& provider_;
    std::vector<fonts::FontFamily> installed_;
    std::map<std::tuple<std::string, std::uint32_t, int, int>, Face> faces_;
};

// The view's shared instance over the machine's fonts (needs a
// QGuiApplication).
LayoutFonts& layoutFonts();

}  // namespace kz::design
