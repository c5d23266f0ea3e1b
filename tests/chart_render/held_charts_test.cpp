// Charts kept off the page: a settled chart as bytes and back (damaged
// bytes give nothing), and the preview's held charts, which past their
// memory budget go to the spill file and still paint as drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <cmath>

#include "drivers/kzpd/chart_output.h"
#include "platform/gdi/chart_drawing_bytes.h"
#include "platform/gdi/chart_painter.h"

using namespace kz;

namespace {

gdi::ChartDrawing everyField() {
    gdi::ChartDrawing d;
    d.shape = gdi::ChartShape::Bar;
    d.stacking = gdi::ChartStacking::Stacked;
    d.highLow = gdi::HighLowStyle::Candlestick;
    d.threeD = d.horizontalGrid = d.legend = d.piePercent = d.userRange = true;
    d.title = "Sales";
    d.categoryTitle = "Region";
    d.valueTitle = "Amount";
    d.depthTitle = "Year";
    d.valueTitleDirection = 10;
    d.titleFont = {"Liberation Serif", 150};
    d.legendFont = {"DejaVu Sans", 80};
    d.dataLabels = gdi::ChartDataLabels::ValuesButZeros;
    d.colours = {0xFF0000, 0x00FF00, 0x0000FF};
    d.axisMin = -5;
    d.axisMax = 80;
    d.divisions = 17;
    d.points = 3;
    d.series = 2;
    d.values = {1, 2, std::nan(""), 4, 5.5, 6};
    d.pointLabels = {"North", "South", "East"};
    d.seriesLabels = {"1999", "2000"};
    return d;
}

TEST(ChartDrawingBytes, RoundTripKeepsEveryField) {
    const gdi::ChartDrawing d = everyField();
    const std::string bytes = gdi::chartDrawingBytes(d);
    const auto back = gdi::chartDrawingFromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(gdi::chartDrawingBytes(*back), bytes);
    EXPECT_EQ(back->stacking, gdi::ChartStacking::Stacked);
    EXPECT_EQ(back->titleFont.face, "Liberation Serif");
    EXPECT_EQ(back->legendFont.percent, 80);
    EXPECT_EQ(back->pointLabels, d.pointLabels);
    EXPECT_TRUE(std::isnan(back->values[2]));
    EXPECT_EQ(back->values[4], 5.5);
}

TEST(ChartDrawingBytes, DamagedBytesGiveNothing) {
    const std::string bytes = gdi::chartDrawingBytes(everyField());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(gdi::chartDrawingFromBytes(std::string_view(bytes).substr(0, n))) << "cut at " << n;
    EXPECT_FALSE(gdi::chartDrawingFromBytes(bytes + "x")) << "trailing byte";
    struct Case {
        const char* what;
        std::size_t at;
        char byte;
    };
    // Offsets: format 0, shape 4, flags from 16, title length at 26.
    for (const Case& c :
         {Case{"format", 0, 1}, Case{"shape", 4, 9}, Case{"flag", 16, 7}, Case{"text length", 29, 0x7F}}) {
        std::string bad = bytes;
        bad[c.at] = c.byte;
        EXPECT_FALSE(gdi::chartDrawingFromBytes(bad)) << c.what;
    }
}

// Bars of one colour whose height says which chart it is.
gdi::ChartDrawing barChart(int number) {
    gdi::ChartDrawing d;
    d.shape = gdi::ChartShape::Bar;
    d.colours = {0x0000FF};
    d.userRange = true;
    d.axisMin = 0;
    d.axisMax = 100;
    d.divisions = 4;
    d.points = 1;
    d.values = {static_cast<double>(number % 100)};
    d.pointLabels = {"x"};
    return d;
}

QImage paintedPage(const kzpd::HeldCharts& held, int page) {
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    held.paint(p, page);
    return img;
}

QImage paintedDirectly(const gdi::ChartDrawing& d, const QRectF& place) {
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    kzpd::paintChartAt(p, place, d);
    return img;
}

TEST(HeldCharts, PastTheBudgetChartsSpillAndPaintAsDrawn) {
    constexpr std::size_t kBudget = 8192;
    kzpd::HeldCharts held(kBudget);
    const QRectF place(20, 20, 300, 200);
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(held.add(i, place, barChart(i)));
    // The last page holds two charts, one below the other.
    const QRectF below(20, 230, 300, 150);
    ASSERT_TRUE(held.add(2999, below, barChart(7)));
    EXPECT_EQ(held.count(), 3001u);
    EXPECT_LE(held.memoryBytes(), kBudget + 2048);  // the budget and the last page's charts, still open
    // A page held early (in memory) and one held late (in the spill file)
    // paint their own chart.
    for (int page : {0, 2987}) {
        const QImage img = paintedPage(held, page);
        EXPECT_EQ(img, paintedDirectly(barChart(page), place)) << "page " << page;
        EXPECT_NE(img, paintedDirectly(barChart(page + 1), place)) << "page " << page;
    }
    QImage both = paintedDirectly(barChart(2999), place);
    {
        QPainter p(&both);
        kzpd::paintChartAt(p, below, barChart(7));
    }
    EXPECT_EQ(paintedPage(held, 2999), both);
    QImage blank(400, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(paintedPage(held, 3000), blank);  // no charts there
}

// A chart on a page of 1200 dpi is the design view's picture (96 pixels
// an inch) made larger: a chart one band line high keeps its title and
// legend in their places and sizes instead of fonts of a few page pixels.
TEST(HeldCharts, APagesChartIsTheViewsPictureScaled) {
    gdi::ChartDrawing d = barChart(3);
    d.title = "Amounts";
    d.legend = true;
    constexpr int kScale = 4;
    QImage shown(288, 18, QImage::Format_RGB32), page(288 * kScale, 18 * kScale, QImage::Format_RGB32);
    shown.fill(Qt::white);
    page.fill(Qt::white);
    {
        QPainter p(&shown);
        p.drawPicture(0, 0, gdi::chartPicture(d, 288, 18));
    }
    {
        QPainter p(&page);
        kzpd::paintChartAt(p, QRectF(0, 0, 288 * kScale, 18 * kScale), d, kScale);
    }
    const auto ink = [](const QImage& img) {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 200) r |= QRect(x, y, 1, 1);
        return r;
    };
    const QRect a = ink(shown), b = ink(page);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NEAR(b.left() / double(kScale), a.left(), 1.5);
    EXPECT_NEAR(b.right() / double(kScale), a.right(), 1.5);
    EXPECT_NEAR(b.top() / double(kScale), a.top(), 1.5);
    EXPECT_NEAR(b.bottom() / double(kScale), a.bottom(), 1.5);
}

}  // namespace
