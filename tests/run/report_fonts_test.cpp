// The report font table over a provider with fixed metrics: which families
// it lists and in what order, the default and fixed-pitch fonts, sizes,
// object fonts as values, and the tallest object on a band line.
#include <gtest/gtest.h>

#include <vector>

#include "run/report_fonts.h"

namespace kz::run {
namespace {

fonts::FontFamily family(const char* face, bool trueType, bool printer, bool fixed = false,
                         std::vector<int> sizes = {}) {
    fonts::FontFamily f;
    f.face = face;
    f.drawFamily = face;
    f.trueType = trueType;
    f.printerFont = printer;
    f.fixedPitch = fixed;
    f.sizes = std::move(sizes);
    return f;
}

// Metrics from the pixel height: ascent + descent = 6/5 of it, descent
// 1/5, leading 1 pixel; bold adds a pixel so that styles tell apart.
class FakeProvider : public fonts::FontProvider {
public:
    std::vector<fonts::FontFamily> list;
    mutable int metricCalls = 0;
    std::vector<fonts::FontFamily> families() const override { return list; }
    fonts::FontLineMetrics lineMetrics(const fonts::FontFamily&, std::uint32_t style, int px) const override {
        ++metricCalls;
        return {px * 6 / 5 + ((style & fonts::kStyleBold) ? 1 : 0), 1, px / 5};
    }
};

FakeProvider machine() {
    FakeProvider p;
    p.list = {
        family("Times New Roman", true, false),
        family("arial", true, false),
        family("Raster Sans", false, true, false, {8, 10, 12}),
        family("Screen Raster", false, false, false, {9, 11}),  // a screen's raster font: not for a report
        family("Courier", false, true, true),
        family("ARIAL", true, false),  // the same face twice
        family("Lucida Console", true, false, true),
    };
    fonts::FontFamily lineDraw = family("Darevez-AD", true, false, true);
    lineDraw.charset = fonts::kOemCharset;
    p.list.push_back(lineDraw);
    return p;
}

std::vector<std::string> faces(const ReportFonts& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.count(); ++i) out.push_back(f.entry(i).face);
    return out;
}

TEST(ReportFonts, TableOfPrintableFamiliesSortedByFace) {
    const FakeProvider p = machine();
    ReportFonts fonts;
    fonts.LoadPrinterFonts(p);
    EXPECT_EQ(faces(fonts), (std::vector<std::string>{"arial", "Courier", "Darevez-AD", "Lucida Console", "Raster Sans",
                                                      "Times New Roman"}));
    EXPECT_EQ(fonts.entry(0).flags, kFontTrueType);
    EXPECT_EQ(fonts.entry(1).flags, kFontPrinterDevice);
    EXPECT_EQ(fonts.entry(4).sizes, (std::vector<int>{8, 10, 12}));
    EXPECT_TRUE(fonts.entry(5).sizes.empty());

    EXPECT_EQ(fonts.FindFontEntry("ARIAL", false), 0);
    EXPECT_EQ(fonts.FindFontEntry("times new roman", false), 5);
    EXPECT_EQ(fonts.FindFontFace("Helvetica"), -1);
    EXPECT_EQ(fonts.FindFontEntry("Helvetica", true), fonts.defaultIndex());
    // The first printer font is the default; without one, the first face.
    EXPECT_EQ(fonts.DefaultFontIndex(), 1);
    EXPECT_EQ(fonts.defaultIndex(), 1);
    EXPECT_EQ(fonts.FixedPitchFontIndex(), 1);
    EXPECT_TRUE(fonts.IsLineDrawFont(2));
    EXPECT_FALSE(fonts.IsLineDrawFont(3));
    EXPECT_FALSE(fonts.IsLineDrawFont(99));

    FakeProvider noPrinter;
    noPrinter.list = {family("Zeta", true, false), family("Alpha", true, false),
                      family("Courier New", true, false, true)};
    fonts.LoadPrinterFonts(noPrinter);
    EXPECT_EQ(fonts.DefaultFontIndex(), 0);
    EXPECT_EQ(fonts.entry(0).face, "Alpha");
    EXPECT_EQ(fonts.FixedPitchFontIndex(), 1);  // "Courier New" first
}

TEST(ReportFonts, NearestFontSize) {
    const FakeProvider p = machine();
    ReportFonts fonts;
    fonts.LoadPrinterFonts(p);
    const int raster = fonts.FindFontFace("Raster Sans");
    const int outline = fonts.FindFontFace("Times New Roman");
    struct Row {
        int index, wanted, expected;
    };
    const Row rows[] = {
        {raster, 110, 100},  // 11 points: 10 and 12 are as near, the smaller wins
        {raster, 115, 100},  // wishes are whole points first
        {raster, 100, 100}, {raster, 130, 120},  {raster, 70, 80},
        {raster, 400, 120}, {outline, 115, 115},  // an outline family has every size
        {outline, 0, 120},                        // no wish: the default size
    };
    for (const Row& r : rows) EXPECT_EQ(fonts.NearestFontSize(r.index, r.wanted), r.expected) << r.wanted;

    ReportFonts none;
    none.LoadPrinterFonts(fonts::noFontProvider(), {}, 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.NearestFontSize(0, 90), 120);
    EXPECT_EQ(none.defaultLineHeight(), kStockLineHeight);
}

TEST(ReportFonts, DefaultFontsFollowTheReport) {
    const FakeProvider p = machine();
    ReportFonts fonts;
    fonts.LoadPrinterFonts(p, "times new roman", 100);
    EXPECT_EQ(fonts.defaultIndex(), 5);
    EXPECT_EQ(fonts.defaultSize(), 100);
    // 10 points are 100/720 inch: 13 pixels at 96 dpi on the 10-column grid.
    const int px = units720ToPixels(UnitMetrics(), 100);
    EXPECT_EQ(fonts.defaultLineHeight(), px * 6 / 5 + 1);
    EXPECT_EQ(fonts.defaultDescent(), px / 5);
    // A raster default takes its nearest size; a missing face the first printer font.
    fonts.LoadPrinterFonts(p, "Raster Sans", 110);
    EXPECT_EQ(fonts.defaultSize(), 100);
    fonts.LoadPrinterFonts(p, "Nowhere", 0);
    EXPECT_EQ(fonts.defaultIndex(), 1);
    EXPECT_EQ(fonts.defaultSize(), 120);
}

TEST(ReportFonts, ObjectFontsAreValuesOfIndexStyleAndSize) {
    const FakeProvider p = machine();
    ReportFonts fonts;
    fonts.LoadPrinterFonts(p, "Times New Roman", 100);

    ResolvedFont plain = fonts.ResolveObjectFont(FontRequest{});
    EXPECT_TRUE(plain.isDefault);
    EXPECT_EQ(plain.index, 5);
    EXPECT_EQ(plain.lineHeight, fonts.defaultLineHeight());
    ResolvedFont underlined = fonts.ResolveObjectFont(FontRequest{"", 0, fonts::kStyleUnderline | 0x30});
    EXPECT_TRUE(underlined.isDefault);  // the underlined default font
    EXPECT_EQ(underlined.style, fonts::kStyleUnderline);

    const int before = p.metricCalls;
    ResolvedFont a = fonts.ResolveObjectFont(FontRequest{"arial", 140, fonts::kStyleBold});
    ResolvedFont b = fonts.ResolveObjectFont(FontRequest{"ARIAL", 140, fonts::kStyleBold});
    EXPECT_FALSE(a.isDefault);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.size, 140);
    EXPECT_EQ(a.lineHeight, b.lineHeight);
    EXPECT_EQ(p.metricCalls, before + 1);  // one font, measured once
    EXPECT_EQ(a.lineHeight, units720ToPixels(UnitMetrics(), 140) * 6 / 5 + 1 + 1);

    // A face the table lacks uses the default font's face at the asked size.
    ResolvedFont missing = fonts.ResolveObjectFont(FontRequest{"Helvetica", 100, 0});
    EXPECT_TRUE(missing.isDefault);
    ResolvedFont raster = fonts.ResolveObjectFont(FontRequest{"Raster Sans", 110, 0});
    EXPECT_EQ(raster.size, 100);
    // Only styled objects: the rest take the default font.
    EXPECT_TRUE(fonts.ResolveObjectFont(FontRequest{"arial", 140, fonts::kStyleUnderline}, true).isDefault);
    EXPECT_FALSE(fonts.ResolveObjectFont(FontRequest{"arial", 140, fonts::kStyleItalic}, true).isDefault);

    // Text objects moving into or out of the line-draw face.
    EXPECT_EQ(fonts.ResolveObjectFont(FontRequest{"Darevez-AD", 0, 0, true}).conversion, TextConversion::None);
    ReportFonts noLineDraw;
    FakeProvider q;
    q.list = {family("Arial", true, false)};
    noLineDraw.LoadPrinterFonts(q);
    EXPECT_EQ(noLineDraw.ResolveObjectFont(FontRequest{"Darevez-AD", 0, 0, true}).conversion, TextConversion::FromOem);
    EXPECT_EQ(noLineDraw.ResolveObjectFont(FontRequest{"Darevez-AD", 0, 0, false}).conversion, TextConversion::None);
    ReportFonts onlyLineDraw;
    FakeProvider r;
    r.list = {machine().list.back()};
    onlyLineDraw.LoadPrinterFonts(r);
    EXPECT_EQ(onlyLineDraw.ResolveObjectFont(FontRequest{"Arial", 0, 0, true}).conversion,
              TextConversion::BlankMarkTo250);
}

TEST(ReportFonts, TallestObjectOnLine) {
    const LineObjectSize objects[] = {
        {0x80, 3, 100}, {0, 3, 140}, {0x10, 3, 400} /* a picture */, {0x100, 3, 500} /* a box */, {0x80, 4, 300},
    };
    EXPECT_EQ(TallestObjectOnLine(objects, 3, 10, false), 140);
    EXPECT_EQ(TallestObjectOnLine(objects, 3, 0, false), 19);  // hundredths of an inch
    EXPECT_EQ(TallestObjectOnLine(objects, 4, 10, false), 300);
    EXPECT_EQ(TallestObjectOnLine(objects, 5, 10, false), 0);
}

}  // namespace
}  // namespace kz::run
