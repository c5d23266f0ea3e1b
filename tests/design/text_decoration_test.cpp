// Underlined and struck-out texts in the design view: the rules stand
// under and through their text, wherever the view's painter stands (a
// wizard's underlined headings once left their rules below the last band).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "design/view/layout_fonts.h"
#include "platform/gdi/qt_font_provider.h"

namespace kz::design {
namespace {

TEST(LayoutText, UnderlineAndStrikeOutStandWithTheirText) {
    const gdi::QtFontProvider provider;
    LayoutFonts fonts(provider);
    for (const std::uint32_t style : {fonts::kStyleUnderline, fonts::kStyleStrikeOut}) {
        const LayoutFonts::Face& face = fonts.face("Arial", style, 120, 96);
        QImage image(500, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.translate(100, 120);  // where the view stands in its window
        p.setPen(Qt::black);
        const double width = LayoutFonts::width(face, "CUSTOMER");
        LayoutFonts::draw(p, face, "CUSTOMER", 10, 40);
        p.end();
        // The text's own box: its advance across, a line's height about
        // its baseline (at 160 in the image).
        const QRect text(110, 160 - 20, static_cast<int>(width) + 2, 28);
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++(text.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 0) << style;
        EXPECT_EQ(outside, 0) << style;
        // The rule runs the text's width: a dark row across it.
        bool rule = false;
        for (int y = text.top(); y <= text.bottom() && !rule; ++y) {
            int dark = 0;
            for (int x = text.left(); x < text.left() + static_cast<int>(width) - 1; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
            rule = dark >= static_cast<int>(width) - 3;
        }
        EXPECT_TRUE(rule) << style;
    }
}

}  // namespace
}  // namespace kz::design
