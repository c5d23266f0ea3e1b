// Charts drawn by our renderer: what RenderChartPicture settles (sample
// data, colours, the value axis, value labels) and what the pixels show
// (bar lengths, pie angles, every kind drawn).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "chart/chart_picture.h"
#include "platform/gdi/chart_painter.h"
#include "services/calendar.h"

using namespace kz;
using namespace kz::chart;

namespace {

// Builds small charts in memory and passes them through describeChart, which settles a chart and
// its optional arrays into a ChartDrawing. The ChartPicture tests check that drawing's fields or
// the helpers behind them; the ChartRender tests paint it into an image with render and look at
// pixels. Expected colours come from the drawing itself, so the pixel tests hold for a palette as
// long as the elements measured have distinct colours. Each test makes its own charts, and no
// state passes between tests.
constexpr int kWidth = 400, kHeight = 300;

// The image has to be filled before painting, since a new QImage holds undefined pixels that could
// match a chart colour and upset the counts. The 32-bit format keeps colours exact, so the helpers
// can compare pixels with ==.
QImage render(const gdi::ChartDrawing& d, int w = kWidth, int h = kHeight) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Through the picture, as pages keep it.
    p.drawPicture(0, 0, gdi::chartPicture(d, w, h));
    p.end();
    return img;
}

// Data labels are off so that no text falls on the elements the pixel tests measure. The one
// series added is needed as well: tests reach into it with series.front().
CKzChart plainChart(int type, int style = 1) {
    CKzChart c;
    c.chartType = type;
    c.chartStyle = style;
    c.labelPoints = 0;
    c.palette = 5;
    c.series.emplace_back();
    return c;
}

// Values are laid out point by point, so series s of point p is at p * series + s, and the caller
// must pass points * series of them. Only the point labels are filled in; series labels stay empty
// unless a test adds them.
ChartArrays data(int points, int series, std::vector<double> values) {
    ChartArrays a;
    a.points = points;
    a.series = series;
    a.values = std::move(values);
    for (int i = 0; i < points; ++i) a.labels.push_back("P" + std::to_string(i));
    return a;
}

// The extent, in pixels, of a colour along column x (vertical) or row y.
int runOf(const QImage& img, QRgb colour, int at, bool column) {
    // Counts exact matches anywhere along the line, not one unbroken stretch. Blended edge pixels
    // do not match, which is one reason the callers allow a few pixels of tolerance.
    int count = 0;
    const int n = column ? img.height() : img.width();
    for (int i = 0; i < n; ++i)
        if ((column ? img.pixel(at, i) : img.pixel(i, at)) == colour) ++count;
    return count;
}

// Columns (or rows) where a colour appears, as [first, last] spans.
std::vector<std::pair<int, int>> spansOf(const QImage& img, QRgb colour, bool columns) {
    // Both ends of a span are inclusive, and a single column or row without the colour closes it.
    // A bar and a legend square of the same colour therefore come out as two spans as long as one
    // clear column lies between them.
    std::vector<std::pair<int, int>> spans;
    const int n = columns ? img.width() : img.height();
    bool in = false;
    for (int i = 0; i < n; ++i) {
        bool has = false;
        const int m = columns ? img.height() : img.width();
        for (int j = 0; j < m && !has; ++j) has = (columns ? img.pixel(i, j) : img.pixel(j, i)) == colour;
        // The span must be opened before the next line extends it, or back() would be called on an
        // empty vector at the first match.
        if (has && !in) spans.emplace_back(i, i);
        if (has) spans.back().second = i;
        in = has;
    }
    return spans;
}

// Drawing colours are packed as 0xRRGGBB: 0x102030 gives red 16, green 32, blue 48. qRgb adds full
// opacity, which is also what pixel() returns for the 32-bit format.
QRgb rgbOf(std::uint32_t c) { return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

TEST(ChartPicture, ValueAxisDivisions) {
    // Each maximum above 1 is split without remainder: 95 into 5 steps of 19, 64 into 8 of 8, and
    // the prime 97 into 97 of 1. A maximum of 1 gets two halves, and zero or a negative one gets
    // no divisions.
    const std::pair<double, int> cases[] = {{95, 5}, {100, 10}, {97, 97}, {64, 8}, {12, 6}, {1, 2}, {0, 0}, {-3, 0}};
    for (const auto& [max, divisions] : cases) EXPECT_EQ(valueAxisDivisions(0, max), divisions) << max;
}

TEST(ChartPicture, UserRangeKeepsItsMinimumOnlyForSimpleBars) {
    for (int style : {1, 2}) {
        CKzChart c = plainChart(kGraphBar, style);
        c.rangeMode = 1;
        c.rangeMin = 20;
        c.rangeMax = 80;
        const ChartArrays a = data(2, 1, {30, 60});
        const auto d = describeChart(c, &a);
        ASSERT_TRUE(d.userRange) << style;
        EXPECT_EQ(d.axisMin, style == 1 ? 20 : 0);
        EXPECT_EQ(d.axisMax, 80);
        // The divisions follow the settled minimum, not the one the user typed: from 20 for style
        // 1, from 0 for style 2.
        EXPECT_EQ(d.divisions, valueAxisDivisions(d.axisMin, 80));
    }
    // Without data, or with a blank end, no user axis.
    CKzChart c = plainChart(kGraphBar);
    c.rangeMode = 1;
    c.rangeMin = 0;
    EXPECT_FALSE(describeChart(c, nullptr).userRange);
    const ChartArrays a = data(1, 1, {1});
    EXPECT_FALSE(describeChart(c, &a).userRange);  // the maximum is still blank
}

TEST(ChartPicture, ChartsWithoutDataShowSampleData) {
    CKzChart stacked = plainChart(kGraphBar, 2);
    auto d = describeChart(stacked, nullptr);
    EXPECT_EQ(d.points, 2);
    EXPECT_EQ(d.series, 4);
    EXPECT_EQ(d.seriesLabels, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(d.values, makeSampleSeriesValues(2, 4));
    // Index 4 is point 2, series 0 of a table two series wide; the expected value is 400 / 5.4,
    // about 74.07.
    EXPECT_DOUBLE_EQ(makeSampleSeriesValues(4, 2)[2 * 2 + 0], 400 / ((2 + 1) * 0.8 + 3));  // k = series - s at point 2

    // A pie turns the sample series into slices, so the letters that name series in the stacked
    // chart move to the point labels here.
    CKzChart pie = plainChart(kGraphPie);
    d = describeChart(pie, nullptr);
    EXPECT_EQ(d.points, 4);  // one slice per sample series
    EXPECT_EQ(d.values, (std::vector<double>{5, 10, 15, 20}));
    EXPECT_EQ(d.pointLabels, (std::vector<std::string>{"A", "B", "C", "D"}));

    EXPECT_TRUE(describeChart(plainChart(kGraphLine, 1), nullptr).values.empty());  // simple lines: none
    EXPECT_EQ(describeChart(plainChart(kGraphArea, 1), nullptr).points, 4);
}

TEST(ChartPicture, ValueLabelsAndColours) {
    CKzChart c = plainChart(kGraphBar);
    c.labelPoints = 1;
    c.series.front().subValueField = 3;
    const ChartArrays a = data(1, 3, {0, 1.5, 2});
    // Describes the chart afresh on each call, so changes made to c in between take effect. The
    // loop runs one index past the values on purpose: the last, empty string shows that an index
    // out of range gives no label.
    auto labels = [&] {
        const gdi::ChartDrawing d = describeChart(c, &a);
        std::vector<std::string> out;
        for (std::size_t i = 0; i <= d.values.size(); ++i) out.push_back(gdi::chartDataLabel(d, i));
        return out;
    };
    // With a sub-value field set, a zero gets no label; with the field at -1, as below, it reads
    // "0".
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "1.5", "2", ""}));
    c.series.front().subValueField = -1;
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "1.5", "2", ""}));
    c.labelPoints = 0;
    EXPECT_EQ(labels(), (std::vector<std::string>{"", "", "", ""}));

    EXPECT_EQ(makeChartColorPattern(1, 3, 1), (std::vector<int>{32, 48, 64}));
    // The ninth entry is 1 + 16 + 32 = 49.
    EXPECT_EQ(makeChartColorPattern(4, 1, 9)[8], 1 + 2 * 8 + 32);
    EXPECT_EQ(makeChartColorPattern(7, 2, 1), (std::vector<int>{127, 119}));
    // A first argument of 0 gives an empty pattern although five entries are asked for; the loop
    // below checks that a chart with palette 0 still gets its colours.
    EXPECT_TRUE(makeChartColorPattern(0, 5, 1).empty());
    // Every palette gives each element a colour, and neighbours differ.
    for (int palette = 0; palette <= 10; ++palette) {
        c.palette = palette;
        const auto d = describeChart(c, &a);
        ASSERT_EQ(d.colours.size(), 3u) << palette;
        EXPECT_NE(d.colours[0], d.colours[1]) << palette;
    }
}

TEST(ChartRender, BarLengthsFollowTheValues) {
    for (bool horizontal : {false, true}) {
        CKzChart c = plainChart(kGraphBar);
        c.horizontalBars = horizontal;
        // A fixed axis from 0 to 100 makes bar length proportional to value, so 25, 50 and 100
        // must measure 1 : 2 : 4.
        c.rangeMode = 1;
        c.rangeMin = 0;
        c.rangeMax = 100;
        const ChartArrays a = data(3, 1, {25, 50, 100});
        const auto d = describeChart(c, &a);
        const QImage img = render(d);
        int lengths[3];
        // Spans are taken across the bars, by columns for upright bars and by rows for horizontal
        // ones; the length is then measured along the middle of the span, away from the bar's
        // edges.
        const auto spans = spansOf(img, rgbOf(d.colours[0]), !horizontal);
        ASSERT_EQ(spans.size(), 1u) << horizontal;  // first point's colour
        const int mid = (spans[0].first + spans[0].second) / 2;
        lengths[0] = runOf(img, rgbOf(d.colours[0]), mid, !horizontal);
        for (int i = 1; i < 3; ++i) {
            const auto s = spansOf(img, rgbOf(d.colours[static_cast<std::size_t>(i)]), !horizontal);
            ASSERT_EQ(s.size(), 1u);
            lengths[i] =
                runOf(img, rgbOf(d.colours[static_cast<std::size_t>(i)]), (s[0].first + s[0].second) / 2, !horizontal);
        }
        EXPECT_NEAR(lengths[1], 2 * lengths[0], 3) << horizontal;
        EXPECT_NEAR(lengths[2], 4 * lengths[0], 3) << horizontal;
    }
}

TEST(ChartRender, UserRangeCutsSimpleBarsAtItsMinimum) {
    // 20 to 80: a value of 50 fills half of a simple bar's axis; stacked
    // bars draw from 0, so 50 fills five eighths of it.
    int length[2];
    for (int style : {1, 2}) {
        CKzChart c = plainChart(kGraphBar, style);
        c.rangeMode = 1;
        c.rangeMin = 20;
        c.rangeMax = 80;
        const ChartArrays a = data(1, 1, {50});
        const auto d = describeChart(c, &a);
        const QImage img = render(d);
        const auto s = spansOf(img, rgbOf(d.colours[0]), true);
        ASSERT_EQ(s.size(), 1u);
        length[style - 1] = runOf(img, rgbOf(d.colours[0]), (s[0].first + s[0].second) / 2, true);
    }
    // The expected ratio is 0.625 / 0.5 = 1.25. Dividing the two lengths cancels the axis height
    // in pixels, which needs both images to have the same size and layout.
    EXPECT_NEAR(static_cast<double>(length[1]) / length[0], (50.0 / 80) / (30.0 / 60), 0.05);
}

// One series is coloured point by point; its legend names the points,
// each beside a square of its colour: every colour shows twice across, in
// its bar and in the legend.
TEST(ChartRender, TheLegendOfOneSeriesNamesItsPoints) {
    CKzChart c = plainChart(kGraphBar);
    c.legend = 1;
    const ChartArrays a = data(3, 1, {25, 50, 100});
    const auto d = describeChart(c, &a);
    const QImage img = render(d);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(spansOf(img, rgbOf(d.colours[i]), true).size(), 2u) << i;
    // The sample the design view and the chart sheet draw names its
    // points too.
    const auto sample = describeChart(c, nullptr);
    // Simple bars get a single sample series, unlike the stacked sample's four. That matters here
    // because the loop below looks up colours by point.
    ASSERT_EQ(sample.series, 1);
    ASSERT_EQ(sample.pointLabels.size(), static_cast<std::size_t>(sample.points));
    const QImage shown = render(sample);
    for (std::size_t i = 0; i < sample.pointLabels.size(); ++i)
        EXPECT_EQ(spansOf(shown, rgbOf(sample.colours[i]), true).size(), 2u) << "sample " << i;
}

TEST(ChartRender, PieSlicesTakeTheirAngles) {
    CKzChart c = plainChart(kGraphPie);
    c.styleFlags = 1;  // no labels
    const ChartArrays a = data(3, 1, {1, 1, 2});
    const auto d = describeChart(c, &a);
    // A square image puts the pie's centre at 150, 150, which the probes below rely on.
    const QImage img = render(d, 300, 300);
    // Slices run clockwise from twelve o'clock: 0-90, 90-180, 180-360 degrees.
    auto colourAt = [&](double clockDegrees) {
        // Turns a clock angle into a mathematical one, and y is subtracted because image rows grow
        // downwards. At 100 degrees the angle is -10, so the probe lands at x 229, y 164, just
        // below the three o'clock line.
        const double rad = (90 - clockDegrees) * std::numbers::pi / 180;
        return img.pixel(150 + static_cast<int>(std::lround(80 * std::cos(rad))),
                         150 - static_cast<int>(std::lround(80 * std::sin(rad))));
    };
    // Each probe pairs an angle with the slice expected there, and stays at least 10 degrees from
    // a slice boundary so that blended edges are not hit.
    const std::pair<double, int> probes[] = {{10, 0}, {80, 0}, {100, 1}, {170, 1}, {190, 2}, {350, 2}, {270, 2}};
    for (const auto& [angle, slice] : probes)
        EXPECT_EQ(colourAt(angle), rgbOf(d.colours[static_cast<std::size_t>(slice)])) << angle;
}

TEST(ChartRender, EveryKindDrawsItsData) {
    struct Case {
        int type, style;
        int series;
    };
    // The series count has to suit the kind: a bubble chart takes X, Y and size, and
    // high-low-close takes three values in style 6 and four in style 8.
    const Case cases[] = {{kGraphPie, 1, 1},    {kGraphPie3D, 1, 1},        {kGraphBar, 1, 2},
                          {kGraphBar, 2, 2},    {kGraphBar, 3, 2},          {kGraphBar, 4, 2},
                          {kGraphBar3D, 1, 2},  {kGraphLine, 1, 2},         {kGraphLine3D, 2, 2},
                          {kGraphArea, 1, 2},   {kGraphArea3D, 3, 2},       {kGraphScatter, 1, 2},
                          {kGraphBubble, 1, 3}, {kGraphHighLowClose, 6, 3}, {kGraphHighLowClose, 8, 4}};
    for (const auto& k : cases) {
        CKzChart c = plainChart(k.type, k.style);
        c.chartTitle = "Sales";
        c.legend = 1;
        c.labelPoints = 1;
        std::vector<double> values;
        for (int p = 0; p < 4; ++p)
            for (int s = 0; s < k.series; ++s) values.push_back(10 + p * 3 + s * 2);
        ChartArrays a = data(4, k.series, values);
        for (int s = 0; s < k.series; ++s) a.seriesLabels.push_back("S" + std::to_string(s));
        const auto d = describeChart(c, &a);
        const QImage img = render(d);
        // Some pixels carry an element's colour.
        int coloured = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QRgb p = img.pixel(x, y);
                // White, black and greys have equal channels and do not count, so a chart showing
                // just a grey or black frame and text would fail. Every second row and column is
                // sampled, 30000 pixels in all, of which more than 50 must be coloured.
                if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
            }
        EXPECT_GT(coloured, 50) << k.type << "/" << k.style;
    }
}

TEST(ChartRender, GapsAndTinyAreasDrawNothingWrong) {
    CKzChart c = plainChart(kGraphLine);
    // NaN marks a missing value. By point the pairs are (1, gap), (2, 3), (gap, gap), so the first
    // series has one joined stretch, the second a lone point without neighbours, and the last
    // point nothing at all.
    const ChartArrays a = data(3, 2, {1, std::nan(""), 2, 3, std::nan(""), std::nan("")});
    const auto d = describeChart(c, &a);
    render(d);
    // Areas of 3 by 2 and 1 by 1 pixels leave no room for margins or axes. No pixels are checked
    // here: the test passes when every call returns.
    render(d, 3, 2);
    render(describeChart(plainChart(kGraphPie), &a), 1, 1);
    SUCCEED();
}
