// Golden images of the chart renderer: every kind, style and 2-D or 3-D
// form, the legend, the value title's directions, horizontal bars, a user
// range (simple against stacked), data labels and the palettes, drawn
// offscreen at a fixed size in pinned faces (DejaVu Sans, Liberation Sans)
// and compared with the PNG files in snapshots/.
//
// An image matches when at most 0.5% of its pixels differ from the golden
// one by more than 24 levels in a colour channel (text anti-aliasing may
// shift by a level or two; a moved bar or a lost label does not pass).
//
// After a deliberate change to the drawing, regenerate the files with
//   KZ_UPDATE_CHART_SNAPSHOTS=1 build/tests/test_chart_render --gtest_filter='ChartSnapshot.*'
// and look at them before committing. A mismatch leaves the image drawn
// beside the test's build folder (chart-snapshot-failures/).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <algorithm>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <set>
#include <tuple>

#include "chart/chart_picture.h"
#include "platform/gdi/chart_painter.h"
#include "tests/support/image_compare.h"
#include "tests/support/test_support.h"

using namespace kz;
using namespace kz::chart;

namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr int kLevels = 24;                // a pixel differs beyond this in a channel
constexpr double kDifferentShare = 0.005;  // at most this share of pixels may differ
constexpr const char* kFace = "DejaVu Sans";
constexpr const char* kTitleFace = "Liberation Sans";

bool updating() {
    const char* v = std::getenv("KZ_UPDATE_CHART_SNAPSHOTS");
    return v && *v && std::string(v) != "0";
}

std::filesystem::path goldenPath(const std::string& name) {
    return test::sourceFile("tests/chart_render/snapshots/" + name + ".png");
}

QImage draw(const gdi::ChartDrawing& d, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Through the picture, as a held chart is replayed.
    p.drawPicture(0, 0, gdi::chartPicture(d, w, h));
    p.end();
    return img;
}

// The chart every case starts from: faces pinned, the default sizes.
CKzChart baseChart(int type, int style) {
    CKzChart c;
    c.chartType = type;
    c.chartStyle = style;
    c.baseFont = kFace;
    c.titleFont = kTitleFace;
    c.labelPoints = 0;
    c.palette = 4;
    c.series.emplace_back();
    return c;
}

// points x series values, each series its own rise and fall.
ChartArrays table(int points, int series) {
    ChartArrays a;
    a.points = points;
    a.series = series;
    for (int p = 0; p < points; ++p) {
        a.labels.push_back("Q" + std::to_string(p + 1));
        for (int s = 0; s < series; ++s) a.values.push_back(20 + ((p * 7 + s * 11) % 9) * 8 + s * 5);
    }
    if (series > 1)
        for (int s = 0; s < series; ++s) a.seriesLabels.push_back("Series " + std::to_string(s + 1));
    return a;
}

struct Snapshot {
    std::string name;
    gdi::ChartDrawing drawing;
    int width = kWidth, height = kHeight;
};

Snapshot axisKind(const std::string& name, int type, int style, int series = 3) {
    CKzChart c = baseChart(type, style);
    c.chartTitle = "Sales";
    return {name, describeChart(c, table(4, series))};
}

std::vector<Snapshot> snapshots() {
    std::vector<Snapshot> out;
    // Kinds and styles, flat and with depth.
    for (const auto& [flat, deep, stem] :
         {std::tuple{kGraphBar, kGraphBar3D, "bar"}, std::tuple{kGraphLine, kGraphLine3D, "line"},
          std::tuple{kGraphArea, kGraphArea3D, "area"}}) {
        const std::vector<int> styles =
            stem == std::string("bar") ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{1, 2, 3, 5};
        for (int style : styles) {
            out.push_back(axisKind(std::string(stem) + "-s" + std::to_string(style), flat, style));
            out.push_back(axisKind(std::string(stem) + "3d-s" + std::to_string(style), deep, style));
        }
    }
    for (int type : {kGraphPie, kGraphPie3D}) {
        CKzChart c = baseChart(type, 1);
        c.chartTitle = "Share";
        ChartArrays a = table(5, 1);
        out.push_back({type == kGraphPie ? "pie" : "pie3d", describeChart(c, std::move(a))});
    }
    {
        CKzChart c = baseChart(kGraphScatter, 1);
        ChartArrays a = table(6, 3);  // X, then two Y series
        for (int p = 0; p < 6; ++p) a.values[static_cast<std::size_t>(p * 3)] = p * 10 + 5;
        out.push_back({"scatter", describeChart(c, std::move(a))});
    }
    {
        CKzChart c = baseChart(kGraphBubble, 1);
        ChartArrays a = table(5, 3);  // X, Y, size
        out.push_back({"bubble", describeChart(c, std::move(a))});
    }
    for (int style = 6; style <= 9; ++style) {
        CKzChart c = baseChart(kGraphHighLowClose, style);
        const int series = style == 6 ? 3 : 4;  // open first when four
        ChartArrays a;
        a.points = 5;
        a.series = series;
        for (int p = 0; p < 5; ++p) {
            a.labels.push_back("D" + std::to_string(p + 1));
            const double mid = 50 + (p % 3) * 10 - p * 2;
            if (series == 4) a.values.push_back(mid + (p % 2 ? 6 : -6));
            a.values.insert(a.values.end(), {mid + 15, mid - 15, mid + (p % 2 ? -5 : 5)});
        }
        out.push_back({"hlc-s" + std::to_string(style), describeChart(c, std::move(a))});
    }
    // The legend, the value title's three directions, horizontal bars.
    {
        CKzChart c = baseChart(kGraphBar, 1);
        c.legend = 1;
        c.horizontalGrid = 1;
        out.push_back({"legend", describeChart(c, table(4, 3))});
    }
    for (int direction : {0, 6, 10}) {
        CKzChart c = baseChart(kGraphBar, 1);
        c.categoryTitle = "Quarter";
        c.valueTitle = "Amount";
        c.valueTitleDirection = direction;
        out.push_back({"title-direction-" + std::to_string(direction), describeChart(c, table(4, 1))});
    }
    for (int type : {kGraphBar, kGraphBar3D}) {
        CKzChart c = baseChart(type, 1);
        c.horizontalBars = 1;
        c.categoryTitle = "Quarter";
        c.valueTitle = "Amount";
        c.verticalGrid = 1;
        out.push_back({type == kGraphBar ? "hbar" : "hbar3d", describeChart(c, table(4, 2))});
    }
    // A user range of 20 to 80: simple bars start at 20, stacked ones at 0.
    for (int style : {1, 2}) {
        CKzChart c = baseChart(kGraphBar, style);
        c.rangeMode = 1;
        c.rangeMin = 20;
        c.rangeMax = 80;
        c.horizontalGrid = 1;
        ChartArrays a;
        a.points = 3;
        a.series = 1;
        a.values = {35, 50, 65};
        a.labels = {"A", "B", "C"};
        out.push_back({style == 1 ? "range-simple" : "range-stacked", describeChart(c, std::move(a))});
    }
    // Data labels on bars (zeros unlabelled with a sub-category) and a pie's percentages.
    {
        CKzChart c = baseChart(kGraphBar, 1);
        c.labelPoints = 1;
        ChartArrays a = table(3, 1);
        a.values[1] = 0;
        out.push_back({"labels-bar", describeChart(c, std::move(a))});
        CKzChart pie = baseChart(kGraphPie, 1);
        pie.styleFlags = 0x0800;
        out.push_back({"labels-pie-percent", describeChart(pie, table(4, 1))});
    }
    // Every palette, small.
    for (int palette = 0; palette <= 10; ++palette) {
        CKzChart c = baseChart(kGraphBar, 1);
        c.palette = palette;
        ChartArrays a = table(8, 1);
        Snapshot s{"palette-" + std::to_string(palette), describeChart(c, std::move(a))};
        s.width = 128;
        s.height = 96;
        out.push_back(std::move(s));
    }
    return out;
}

using test::channelDistance;

double differentShare(const QImage& a, const QImage& b) { return test::differentShare(a, b, kLevels); }

// Written small: indexed colours (a chart has few), best compression.
bool saveGolden(const QImage& img, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .save(QString::fromStdString(path.string()), "PNG", 0);
}

QImage loadGolden(const std::string& name) {
    QImage img(QString::fromStdString(goldenPath(name).string()));
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

class ChartSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        // The faces must be the pinned ones, not a look-alike the system picked.
        for (const char* face : {kFace, kTitleFace}) {
            const QFontInfo info{QFont(QString::fromLatin1(face))};
            ASSERT_EQ(info.family().toStdString(), face) << "install fonts-dejavu-core and fonts-liberation";
        }
    }
};

TEST_F(ChartSnapshot, EveryChartMatchesItsGoldenImage) {
    const auto list = snapshots();
    std::set<std::string> names;
    for (const auto& s : list) {
        ASSERT_TRUE(names.insert(s.name).second) << "two snapshots named " << s.name;
        const QImage img = draw(s.drawing, s.width, s.height);
        if (updating()) {
            EXPECT_TRUE(saveGolden(img, goldenPath(s.name))) << s.name;
            continue;
        }
        const QImage golden = loadGolden(s.name);
        if (golden.isNull()) {
            ADD_FAILURE() << "no golden image " << goldenPath(s.name) << " (KZ_UPDATE_CHART_SNAPSHOTS=1 writes it)";
            continue;
        }
        const double share = differentShare(img, golden);
        if (share > kDifferentShare) {
            const auto failures = std::filesystem::current_path() / "chart-snapshot-failures";
            std::filesystem::create_directories(failures);
            img.save(QString::fromStdString((failures / (s.name + ".png")).string()));
            ADD_FAILURE() << s.name << ": " << share * 100 << "% of the pixels differ (drawn image in " << failures
                          << ")";
        }
    }
}

// The golden images themselves show the values: a wrong image cannot be
// taken in as golden. Bars are measured along their middle, pie slices by
// the colour found at their angles.
TEST_F(ChartSnapshot, GoldenImagesShowTheValues) {
    if (updating()) GTEST_SKIP() << "regenerating";
    const auto list = snapshots();
    auto find = [&](const std::string& name) -> const Snapshot& {
        return *std::find_if(list.begin(), list.end(), [&](const Snapshot& s) { return s.name == name; });
    };
    auto colourOf = [](std::uint32_t c) { return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    auto near = [](QRgb a, QRgb b) { return channelDistance(a, b) <= kLevels; };

    // range-simple: 35, 50 and 65 over 20 to 80 fill a quarter, a half and
    // three quarters of the axis; range-stacked (0 to 80) 35/80, 50/80, 65/80.
    for (const auto& [name, lo] : {std::pair{"range-simple", 20.0}, std::pair{"range-stacked", 0.0}}) {
        const Snapshot& s = find(name);
        const QImage img = loadGolden(name);
        ASSERT_FALSE(img.isNull()) << name;
        std::vector<double> lengths;
        for (std::size_t i = 0; i < 3; ++i) {
            const QRgb c = colourOf(s.drawing.colours[i]);
            int first = -1, last = -1;
            for (int x = 0; x < img.width(); ++x)
                for (int y = 0; y < img.height(); ++y)
                    if (img.pixel(x, y) == c) {
                        if (first < 0) first = x;
                        last = x;
                    }
            ASSERT_GE(first, 0) << name << " bar " << i;
            int run = 0;
            for (int y = 0; y < img.height(); ++y) run += near(img.pixel((first + last) / 2, y), c) ? 1 : 0;
            lengths.push_back(run);
        }
        const double values[] = {35, 50, 65};
        for (std::size_t i = 1; i < 3; ++i)
            EXPECT_NEAR(lengths[i] / lengths[0], (values[i] - lo) / (values[0] - lo), 0.08) << name << " bar " << i;
    }

    // labels-pie-percent: 4 slices clockwise from twelve o'clock.
    const Snapshot& pie = find("labels-pie-percent");
    const QImage img = loadGolden("labels-pie-percent");
    ASSERT_FALSE(img.isNull());
    double total = 0;
    for (double v : pie.drawing.values) total += v;
    // The pie's centre: the middle of the first slice colour's extent and the others'.
    int left = img.width(), right = 0, top = img.height(), bottom = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            for (std::uint32_t c : pie.drawing.colours)
                if (img.pixel(x, y) == colourOf(c)) {
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
                }
    ASSERT_LT(left, right);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0, radius = (right - left) / 2.0 * 0.6;
    double start = 0;
    for (std::size_t i = 0; i < pie.drawing.values.size(); ++i) {
        const double sweep = 360 * pie.drawing.values[i] / total;
        const double mid = (90 - (start + sweep / 2)) * std::numbers::pi / 180;
        const QRgb at = img.pixel(static_cast<int>(std::lround(cx + radius * std::cos(mid))),
                                  static_cast<int>(std::lround(cy - radius * std::sin(mid))));
        EXPECT_TRUE(near(at, colourOf(pie.drawing.colours[i]))) << "slice " << i;
        start += sweep;
    }
}

}  // namespace
