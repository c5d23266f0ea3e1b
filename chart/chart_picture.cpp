// A chart's drawing settled from its settings and data.
#include "chart/chart_picture.h"

#include <algorithm>
#include <cmath>

#include "services/calendar.h"

namespace kz::chart {

// Turns a chart's settings, with its collected data or made-up sample values, into the drawing
// description a renderer takes. Both describeChart overloads lead to describeWith, which settles
// titles and fonts, then shape and stacking, then values, and last the colours and the value axis,
// as these depend on the final point and series counts. Colours come in two steps:
// makeChartColorPattern gives a number per element and chartPaletteColour turns it into a colour.
// Without data, the makeSample functions supply values, such as 5, 10, 15 and 20 for a pie of four
// slices.
std::vector<double> makeSamplePieValues(int count) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back((i + 1) * 5.0);
    return v;
}

// Values are point-major: point p of series s sits at p * series + s. The first point of the first
// series is 300 / (0.8 + 1), about 166.7, and the next series gets 300 / (1.6 + 1), about 115.4.
std::vector<double> makeSampleSeriesValues(int points, int series) {
    static constexpr double kBase[] = {300, 600, 400, 500};
    std::vector<double> v(static_cast<std::size_t>(std::max(0, points * series)));
    for (int p = 0; p < points; ++p)
        for (int s = 0; s < series; ++s) {
            // The third point runs the other way, so its values rise from series to series where
            // the other points' fall, and sample lines cross.
            const int k = p == 2 ? series - s : s;
            v[static_cast<std::size_t>(p * series + s)] = kBase[p % 4] / ((k + 1) * 0.8 + p + 1);
        }
    return v;
}

// An empty result, for a palette outside 1 to 10, tells describeWith to use the report colours
// instead.
std::vector<int> makeChartColorPattern(int palette, int points, int series) {
    std::vector<int> out;
    if (palette < 1 || palette > 10) return out;
    // Must match the element count in describeWith, which indexes the pattern by element.
    const int elements = series > 1 ? series : points;
    for (int i = 0; i < elements; ++i) {
        switch (palette) {
        // Six steps, 32, 48 up to 112, then the same again from the seventh element.
        case 1: out.push_back((i % 6) * 16 + 32); break;
        case 2: out.push_back((i % 6) * 16 - ((i / 16) % 13) + 44); break;
        case 3: out.push_back((i % 6) * 16 - ((i / 16) % 12) + 47); break;
        // Six steps of 8 from 32, moved up by one after every eight elements: element 0 gives 32,
        // element 8 gives 1 + 16 + 32 = 49.
        case 4: out.push_back((i / 8) % 8 + (i % 6) * 8 + 32); break;
        // Counts down from 127 to 71 in steps of 8 and repeats after eight elements.
        default: out.push_back(127 - (i % 8) * 8); break;
        }
    }
    return out;
}

namespace {

// Packs the parts as 0xRRGGBB. Clamping each part first keeps an out-of-range value from spilling
// into its neighbour.
std::uint32_t rgb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

// A colour of hue h (degrees), saturation s and value v (0 to 1).
std::uint32_t hsv(double h, double s, double v) {
    // Brings hues of 360 and more back into the circle, as 380 becomes 20, so that the range tests
    // below hold.
    h = h - 360.0 * static_cast<int>(h / 360.0);
    // c is the strongest part, x the second one, and m is added to all three to reach the wanted
    // value. Hue 60 with s and v of 1 gives c = 1, x = 1 and m = 0, hence red and green full:
    // 0xFFFF00.
    const double c = v * s, x = c * (1 - std::abs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    auto to = [m](double u) { return static_cast<int>(std::lround((u + m) * 255)); };
    return rgb(to(r), to(g), to(b));
}

}  // namespace

std::uint32_t reportColour(int index) {
    static constexpr std::uint32_t kColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                   0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The second modulo wraps negative indexes too: -1 gives 15, and 16 gives 0.
    return kColours[((index % 16) + 16) % 16];
}

// Our colour tables: the pattern's numbers fall in 32 to 127; their steps
// of 16 (palettes 1 to 3) or 8 (palette 4) pick a hue or a grey, the rest
// a shade of it; palettes 5 to 10 are light to dark shades of one hue.
std::uint32_t chartPaletteColour(int palette, int number) {
    const int n = std::clamp(number, 0, 127);
    switch (palette) {
    case 1: {  // shades of gray, dark to light
        // Number 32 gives level 40 and 112 gives 200, so the six greys are 32 levels apart.
        const int level = 40 + (n - 32) * 2;
        return rgb(level, level, level);
    }
    case 2: return hsv(((n - 28) / 16) * 60.0 + 20, 0.35, 0.97 - (n % 16) * 0.01);
    case 3: {  // red, green, blue, cyan, magenta, yellow
        static constexpr double kHue[6] = {0, 120, 240, 180, 300, 60};
        return hsv(kHue[((n - 31) / 16) % 6], 1.0, 0.95 - (15 - n % 16) * 0.02);
    }
    // Each number is 7.5 degrees of hue: 32 gives 0, 40 gives 60 and 49 gives 127.5.
    case 4: return hsv(((n - 32) % 48) * 7.5, 0.9, 0.95);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        static constexpr double kHue[6] = {0, 120, 240, 180, 300, 60};
        // The pattern's first number, 127, gives shade 1 and so the lightest colour, with
        // saturation 0.4 and value 0.95. Later elements get darker and more saturated.
        const double shade = (n - 64) / 63.0;  // 71..127: dark to light
        return hsv(kHue[palette - 5], 1.0 - 0.6 * shade, 0.45 + 0.5 * shade);
    }
    default: return reportColour(n);
    }
}

// Looks for a small count that divides the range's leading digits evenly. A range of 250 is cut to
// 25 and gives 5 divisions; 100 gives 10, since 100 / 5 is over the limit of 10.
int valueAxisDivisions(double minimum, double maximum) {
    double d = maximum - minimum;
    // Written as a negation so that a NaN range is refused along with empty and reversed ones. The
    // 0 returned means no user axis.
    if (!(d > 0)) return 0;
    long long m = 10;
    while (d < 10) d *= 10;
    // Larger ranges skip the digit search and keep the 10 set above.
    if (d <= 1e9) {
        long long c = static_cast<long long>(d);
        while (c > 100) c /= 10;
        m = c;
        if (c % 5 == 0 && c / 5 <= 10)
            m = c / 5;
        else if (c % 10 == 0)
            m = c / 10;
    }
    // Tries rising divisors of m until the quotient is 10 or less: 36 goes through 18 and 12 to 9.
    // A prime such as 37 is divided by itself and gives 1.
    if (m > 10) {
        long long t = m;
        for (long long j = 2; t > 10 && j < 50; ++j)
            if (m % j == 0) t = m / j;
        m = t;
    }
    return static_cast<int>(m);
}

namespace {

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The 52 sample series names: A to Z, then AA, BB ... ZZ.
std::vector<std::string> sampleSeriesLabels(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::string(i < 26 ? 1 : 2, static_cast<char>('A' + i % 26)));
    return out;
}

// describeChart, taking the values and labels of data.
gdi::ChartDrawing describeWith(const CKzChart& chart, ChartArrays* data) {
    using gdi::ChartShape;
    using gdi::ChartStacking;
    gdi::ChartDrawing d;
    const int type = chart.chartType, style = chart.chartStyle;
    d.title = cut(chart.chartTitle, 100);
    d.categoryTitle = cut(chart.categoryTitle, 50);
    d.valueTitle = cut(chart.valueTitle, 50);
    d.depthTitle = cut(chart.depthTitle, 50);
    d.valueTitleDirection = chart.valueTitleDirection;
    d.legend = chart.legend != 0;
    d.horizontalGrid = chart.horizontalGrid != 0;
    d.verticalGrid = chart.verticalGrid != 0;
    d.threeD = isThreeDGraph(type);

    // Positions start at 3 and are then replaced by those read from the chart.
    int title = 3, axis = 3, label = 3, legend = 3;
    chart.GetFontSizeIndexes(title, axis, label, legend);
    auto font = [&](const std::string& face, int position) {
        return gdi::ChartFontSpec{chart.faceOr(face),
                                  kChartFontSizes[boundedFontSizePosition(CKzChart::FontSizeIndex(position))]};
    };
    d.titleFont = font(chart.titleFont, title);
    d.axisFont = font(chart.axisFont, axis);
    d.labelFont = font(chart.labelFont, label);
    d.legendFont = font(chart.legendFont, legend);

    // A chart with no series counts as having a sub-category, which affects both the sample series
    // count and the data labels. Otherwise the first series decides for the chart.
    const bool subCategory = chart.series.empty() || chart.series.front().hasSubCategory();
    bool axisChart = false;
    switch (type) {
    case kGraphPie:
    case kGraphPie3D: d.shape = ChartShape::Pie; break;
    case kGraphBar:
    case kGraphBar3D:
        d.shape = ChartShape::Bar;
        axisChart = true;
        d.horizontalBars = chart.horizontalBars != 0;
        d.stacking = style == 2   ? ChartStacking::Stacked
                     : style == 3 ? ChartStacking::Percent
                     : style == 4 ? ChartStacking::Floating
                                  : ChartStacking::None;
        break;
    case kGraphLine:
    case kGraphLine3D:
        d.shape = ChartShape::Line;
        axisChart = true;
        d.stacking = style == 2 ? ChartStacking::Stacked : style == 3 ? ChartStacking::Percent : ChartStacking::None;
        break;
    case kGraphArea:
    case kGraphArea3D:
        d.shape = ChartShape::Area;
        axisChart = true;
        // Area charts stack unless the style says otherwise, whereas bars and lines stack only for
        // the styles named.
        d.stacking = style == 3 ? ChartStacking::Percent : style == 5 ? ChartStacking::None : ChartStacking::Stacked;
        break;
    case kGraphScatter: d.shape = ChartShape::Scatter; break;
    case kGraphBubble: d.shape = ChartShape::Bubble; break;
    // Also takes any graph type not listed above.
    default:
        d.shape = ChartShape::HighLowClose;
        d.highLow = style == 7   ? gdi::HighLowStyle::OpenHighLowClose
                    : style == 8 ? gdi::HighLowStyle::Candlestick
                    : style == 9 ? gdi::HighLowStyle::HighLow
                                 : gdi::HighLowStyle::HighLowClose;
        break;
    }
    if (d.shape == ChartShape::Pie) {
        d.pieLabels = (chart.styleFlags & 1) == 0;
        d.pieLines = (chart.styleFlags & 0x4000) == 0;
        d.pieLabelsColoured = (chart.styleFlags & 0x2000) != 0;
        d.piePercent = (chart.styleFlags & 0x1800) != 0;
    }

    // The data, or the sample data of a chart without any.
    if (data) {
        // The vectors are moved out, so data's own are not to be used after this.
        d.points = data->points;
        d.series = std::max(1, data->series);
        d.values = std::move(data->values);
        d.pointLabels = std::move(data->labels);
        d.seriesLabels = std::move(data->seriesLabels);
    } else {
        const int count = static_cast<int>(chart.series.size());
        // Both counts stop at 52, the number of distinct sample names. They differ for a single
        // series without a sub-category: several still gives 4, likeSimpleBars gives 1.
        const int several = std::min(52, count <= 1 ? 4 : count);
        const int likeSimpleBars = std::min(52, (count == 0 || (count == 1 && subCategory)) ? 4 : count);
        int series = 0, points = 0;
        if (d.shape == ChartShape::Pie) {
            series = several;
            points = 1;
            d.values = makeSamplePieValues(series);
        } else if (d.shape == ChartShape::Bar && style >= 1 && style <= 4) {
            series = style == 1 ? likeSimpleBars : several;
            points = 2;
        } else if ((d.shape == ChartShape::Line && (style == 2 || style == 3 || style == 5)) ||
                   d.shape == ChartShape::Area) {
            series = likeSimpleBars;
            points = 4;
        }
        // Pies already have their values. Shapes and styles not matched above leave series at 0
        // and get no sample values or labels.
        if (d.shape != ChartShape::Pie && series > 0) d.values = makeSampleSeriesValues(points, series);
        if (series > 0) {
            d.points = points;
            d.series = std::max(1, series);
            d.seriesLabels = sampleSeriesLabels(series);
            // One series is named point by point (its legend and its
            // categories), as the run's data names them.
            for (int i = 0; i < points; ++i) d.pointLabels.push_back(std::to_string(i + 1));
        }
    }
    // A pie of several series: the first value of each series is a slice.
    if (d.shape == ChartShape::Pie && d.series > 1) {
        // With point-major values, the first n are the first point's value in every series. Any
        // further points are dropped and missing values become 0. The series then turn into
        // points, so four series end as 4 points of 1 series, labelled by the series names.
        const std::size_t n = static_cast<std::size_t>(d.series);
        d.values.resize(std::min(d.values.size(), n));
        d.values.resize(n, 0.0);
        d.pointLabels = d.seriesLabels;
        d.points = d.series;
        d.series = 1;
    }

    // Value texts at the points: the chart's own for real data with a
    // sub-category (zero values unlabelled), every value's otherwise.
    if (chart.labelPoints)
        d.dataLabels = data && subCategory ? gdi::ChartDataLabels::ValuesButZeros : gdi::ChartDataLabels::Values;

    // Colours per element: series when several, else points.
    const int elements = d.series > 1 ? d.series : d.points;
    // Comes after the pie has been turned into points, so each slice gets its own colour.
    const auto pattern = makeChartColorPattern(chart.palette, d.points, d.series);
    // The fallback cycles through report colours 1 to 14, leaving out 0 (black) and 15 (white),
    // the ends of the table.
    for (int i = 0; i < elements; ++i)
        d.colours.push_back(pattern.empty() ? reportColour(1 + i % 14)
                                            : chartPaletteColour(chart.palette, pattern[static_cast<std::size_t>(i)]));

    // A user value axis (real data only).
    if (axisChart && data && chart.rangeMode == 1) {
        double lo = chart.rangeMin, hi = chart.rangeMax;
        const bool keepMinimum = (d.shape == ChartShape::Bar && style == 1) ||
                                 ((d.shape == ChartShape::Line || d.shape == ChartShape::Area) && style == 5);
        // Other styles start the axis at zero, and this comes before the divisions are counted.
        // With a range of 20 to 100, bars of style 1 span 80 and get 8 divisions; stacked bars
        // span 100 and get 10.
        if (!keepMinimum) lo = 0;
        const int divisions = valueAxisDivisions(lo, hi);
        // If the range is empty or a bound is blank, userRange is not set here and the axis
        // members are left alone.
        if (divisions > 0 && !isBlankNumber(lo) && !isBlankNumber(hi)) {
            d.userRange = true;
            d.axisMin = lo;
            d.axisMax = hi;
            d.divisions = divisions;
        }
    }
    return d;
}

}  // namespace

// Works on a copy because describeWith moves the vectors out of what it is given; the caller's
// data stays whole.
gdi::ChartDrawing describeChart(const CKzChart& chart, const ChartArrays* data) {
    if (!data) return describeWith(chart, nullptr);
    ChartArrays copy = *data;
    return describeWith(chart, &copy);
}

// Spares that copy: the caller gives its arrays up and should not read their vectors afterwards.
gdi::ChartDrawing describeChart(const CKzChart& chart, ChartArrays&& data) { return describeWith(chart, &data); }

}  // namespace kz::chart
