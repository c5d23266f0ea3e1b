// Pictures the design view draws whatever their kind: a TIFF (read through
// Qt's image-format plugin) and paletted TIFF, BMP and PNG pictures (8 and
// 1 bits a pixel) shown with their own palette's colours in their frames.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

TEST(LayoutPictureKinds, TiffAndPalettedPicturesAreDrawnInTheirColours) {
    const char* const files[] = {"halves-rgb.tif", "halves-palette.tif", "halves-palette.bmp", "halves-palette.png",
                              "halves-1bit.png"};
    test::OpenSample sample;
    // Each picture on the record line, side by side, 0.8 by 0.4 inch
    // stretched (the pictures are 40 x 20: orange left, blue right).
    ASSERT_NO_FATAL_FAILURE(sample.open([&](CKzDoc& doc, CKzComposite&) {
        int left = 200;
        for (const char* file : files) {
            doc::PictureObject p;
            p.left = left;
            p.line = 1;
            p.xinch = 80, p.yinch = 40;
            p.option = 2;
            p.path = kz::test::sourceFile(std::string("tests/pictures/") + file).string();
            doc.pictures.push_back(p);
            left += 100;
        }
    }));
    DesignView view(sample.doc);
    ASSERT_TRUE(view.openReport());
    const DesignLayout& layout = view.session().layout();
    QImage image(layout.width(), layout.height(), QImage::Format_RGB32);
    QPainter painter(&image);
    LayoutPainter(view.session(), sample.doc, view.commands().options).paint(painter, image.rect());
    painter.end();

    int drawn = 0;
    for (int i = 0; i < layout.count(); ++i) {
        const DesignObject& o = layout.object(i);
        if (o.run.kind != run::ObjectKind::Picture) continue;
        ++drawn;
        const Rect r = o.rect;
        // Its top row: the fields of the line it stands on print below it.
        const int y = r.top + 1;
        const std::string& name = sample.doc.pictures[static_cast<std::size_t>(o.ref.index)].path;
        EXPECT_EQ(QColor(image.pixel(r.left + 3, y)), QColor(230, 120, 20)) << name;
        EXPECT_EQ(QColor(image.pixel(r.right - 3, y)), QColor(40, 90, 200)) << name;
    }
    EXPECT_EQ(drawn, 5);
}

}  // namespace
}  // namespace kz::design
