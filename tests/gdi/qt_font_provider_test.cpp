// The machine's fonts through Qt, on the fonts CI pins (fonts-liberation,
// fonts-dejavu-core): the report names of the Windows faces resolve to
// metric-compatible families, the line-draw face and the printer's Courier
// are there, and widths are the fonts' own.
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "platform/gdi/qt_font_provider.h"
#include "run/font_measure.h"
#include "run/report_fonts.h"

namespace kz::gdi {
namespace {

TEST(QtFontProvider, WindowsFacesResolveToMetricCompatibleFamilies) {
    QtFontProvider provider;
    run::ReportFonts fonts;
    fonts.LoadPrinterFonts(provider, "Arial", 100);
    ASSERT_FALSE(fonts.empty());

    struct Row {
        const char* face;
        const char* drawnWith;
    };
    const Row rows[] = {{"Arial", "Liberation Sans"},
                        {"Courier New", "Liberation Mono"},
                        {"Times New Roman", "Liberation Serif"},
                        {"Liberation Sans", "Liberation Sans"},
                        {"DejaVu Sans", "DejaVu Sans"}};
    for (const Row& r : rows) {
        const int i = fonts.FindFontEntry(r.face, false);
        ASSERT_GE(i, 0) << r.face;
        EXPECT_EQ(fonts.entry(i).family.drawFamily, r.drawnWith) << r.face;
        EXPECT_EQ(fonts.entry(i).flags, run::kFontTrueType) << r.face;
        EXPECT_TRUE(fonts.entry(i).sizes.empty()) << r.face;
    }
    // Generic names are no faces of their own.
    EXPECT_EQ(fonts.FindFontFace("Sans Serif"), -1);
    EXPECT_EQ(fonts.FindFontFace("Monospace"), -1);

    const int lineDraw = fonts.FindFontFace("Darevez-AD");
    ASSERT_GE(lineDraw, 0);
    EXPECT_TRUE(fonts.IsLineDrawFont(lineDraw));
    EXPECT_TRUE(fonts.entry(lineDraw).fixedPitch);
    EXPECT_EQ(fonts.entry(lineDraw).charset, fonts::kOemCharset);

    // The printer's Courier is the default font, fixed-pitch as on a printer
    // with device fonts; the report's default face still wins.
    const int courier = fonts.FindFontFace("Courier");
    ASSERT_GE(courier, 0);
    EXPECT_EQ(fonts.entry(courier).flags, run::kFontPrinterDevice);
    EXPECT_EQ(fonts.DefaultFontIndex(), courier);
    EXPECT_TRUE(fonts.entry(courier).fixedPitch);
    EXPECT_EQ(fonts.defaultIndex(), fonts.FindFontFace("Arial"));
    EXPECT_EQ(fonts.FixedPitchFontIndex(), fonts.FindFontFace("Courier New"));

    // Sorted by face without regard to case (so one entry a face), and a
    // family that several foundries install is one face without the
    // foundry's tag ("Nimbus Mono PS", not "Nimbus Mono PS [urw]").
    for (int i = 1; i < fonts.count(); ++i)
        EXPECT_LT(codepage::upper(fonts.entry(i - 1).face), codepage::upper(fonts.entry(i).face))
            << fonts.entry(i).face;
    for (int i = 0; i < fonts.count(); ++i) EXPECT_EQ(fonts.entry(i).face.find(" ["), std::string::npos);
}

TEST(QtFontProvider, MetricsAndWidthsAreTheFontsOwn) {
    QtFontProvider provider;
    run::ReportFonts fonts;
    fonts.LoadPrinterFonts(provider, "Arial", 100);
    const int arial = fonts.FindFontFace("Arial");
    const int liberation = fonts.FindFontFace("Liberation Sans");
    const run::ResolvedFont a = fonts.ResolveObjectFont(run::FontRequest{"Arial", 100, 0});
    EXPECT_GE(a.lineHeight, 14);
    EXPECT_LE(a.lineHeight, 18);
    EXPECT_GE(a.descent, 2);
    EXPECT_LE(a.descent, 4);
    const run::ResolvedFont big = fonts.ResolveObjectFont(run::FontRequest{"Arial", 240, 0});
    EXPECT_GT(big.lineHeight, 2 * a.lineHeight);
    EXPECT_EQ(fonts.Metrics(arial, 0, 100).height, fonts.Metrics(liberation, 0, 100).height);

    // Widths in 1/1440 inch from the outlines: at 10 points the em is 200
    // units, and Arial's metrics give x 1024/2048 and W 1933/2048 of it.
    run::FontTableMeasure measure(fonts);
    ASSERT_TRUE(measure.measuresText());
    EXPECT_EQ(measure.charWidth('x', arial, 0, 100), 100);
    EXPECT_EQ(measure.charWidth('W', arial, 0, 100), 189);
    EXPECT_EQ(measure.charWidth('x', arial, 0, 200), 200);
    EXPECT_EQ(measure.charWidth(0xE9, arial, 0, 100), measure.charWidth('e', arial, 0, 100));
    EXPECT_GT(measure.charWidth('x', arial, fonts::kStyleBold, 100), 100);
    const int courierNew = fonts.FindFontFace("Courier New");
    EXPECT_EQ(measure.charWidth('i', courierNew, 0, 100), 120);  // 1229/2048 of the em
    EXPECT_EQ(measure.charWidth('W', courierNew, 0, 100), 120);
    const int lineDraw = fonts.FindFontFace("Darevez-AD");
    EXPECT_EQ(measure.charWidth(0xC4, lineDraw, 0, 100), measure.charWidth('a', lineDraw, 0, 100));
    EXPECT_GT(measure.charWidth(0xC4, lineDraw, 0, 100), 0);
    EXPECT_EQ(measure.widthToUnits(100), 1440);
}

}  // namespace
}  // namespace kz::gdi
