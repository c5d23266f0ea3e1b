// The chart renderer: titles, legend, value axis and the shapes of every
// chart kind, 2-D or with an oblique depth.
#include "platform/gdi/chart_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace kz::gdi {

namespace {

// Normal text is a twenty-fifth of the chart's shorter side: at 500 by 300 it is 12 pixels, and a
// font of 150 percent is then 18.
constexpr double kNormalFontShare = 1.0 / 25.0;

QColor colourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool gap(double v) { return std::isnan(v); }

std::string numberText(double v) {
    char buf[32];
    // Ticks are computed in floating point, so the one at zero may come out as something like
    // 5e-17; anything this small is written as 0, which also drops a minus sign.
    std::snprintf(buf, sizeof buf, "%g", std::abs(v) < 1e-12 ? 0.0 : v);
    return buf;
}

// One chart being drawn: the drawing, the painter and the fonts at the
// chart's size.
class Painter {
public:
    Painter(QPainter& p, const QRectF& area, const ChartDrawing& d) : p_(p), area_(area), d_(d) {
        // The floor of 4 pixels also keeps up the padding, marks and line widths that are worked
        // out from normal_.
        normal_ = std::max(4.0, std::min(area.width(), area.height()) * kNormalFontShare);
    }
    void paint();

private:
    // One of the chart's fonts, made the first time it is asked for, with
    // its metrics on the painter's device.
    struct FontSlot {
        // Null marks a free slot.
        const ChartFontSpec* spec = nullptr;
        QFont font;
        std::optional<QFontMetricsF> metrics;
    };
    // Slots are told apart by the address of the spec, so callers must pass a font member of d_,
    // not a copy. fonts_ is a fixed array, which keeps the references handed out valid while later
    // fonts are made.
    FontSlot& slot(const ChartFontSpec& spec) {
        for (FontSlot& s : fonts_) {
            if (s.spec == &spec) return s;
            if (s.spec) continue;
            s.spec = &spec;
            s.font = QFont(QString::fromStdString(spec.face));
            // Qt takes only pixel sizes above zero, hence the floor of 1.
            s.font.setPixelSize(std::max(1, static_cast<int>(std::lround(normal_ * spec.percent / 100.0))));
            s.metrics.emplace(s.font, p_.device());
            return s;
        }
        return fonts_.front();  // not reached: a chart has four fonts
    }
    // Makes a font the painter's (when it is not already) and gives its metrics.
    const QFontMetricsF& useFont(const ChartFontSpec& spec) {
        FontSlot& s = slot(spec);
        // current_ must match the font really set on p_. A font changed between save() and
        // restore() would break that, so axisChart chooses its font before it saves.
        if (current_ != &s) {
            p_.setFont(s.font);
            current_ = &s;
        }
        return *s.metrics;
    }
    // Measures without touching the painter's font, for room that is set aside before the text is
    // drawn.
    const QFontMetricsF& metrics(const ChartFontSpec& spec) { return *slot(spec).metrics; }
    QColor elementColour(std::size_t i) const {
        // Without this the modulo below would divide by zero. With three colours, element 4 takes
        // colour 1.
        if (d_.colours.empty()) return QColor(0x80, 0x80, 0x80);
        return colourOf(d_.colours[i % d_.colours.size()]);
    }
    // The colour of series s at point p: by series when there are several, else by point.
    QColor valueColour(int point, int series) const {
        return elementColour(static_cast<std::size_t>(d_.series > 1 ? series : point));
    }
    // series must be below d_.series, or the index runs on into the next point: with two series,
    // value(0, 2) would be value(1, 0). An index past the array reads as a gap, so a chart with
    // fewer values than points times series can still be drawn.
    double value(int point, int series) const {
        const std::size_t at =
            static_cast<std::size_t>(point) * static_cast<std::size_t>(d_.series) + static_cast<std::size_t>(series);
        return at < d_.values.size() ? d_.values[at] : std::nan("");
    }
    std::string dataLabel(int point, int series) const {
        const std::size_t at =
            static_cast<std::size_t>(point) * static_cast<std::size_t>(d_.series) + static_cast<std::size_t>(series);
        return chartDataLabel(d_, at);
    }
    std::string pointLabel(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < d_.pointLabels.size()
                   ? d_.pointLabels[static_cast<std::size_t>(i)]
                   : std::string();
    }
    // The drawing's stop asked every 64 elements of a loop over points;
    // once it said stop, nothing more is drawn.
    bool stopAt(std::size_t i) {
        // Asks at i = 63, 127 and so on, so a loop of fewer than 64 elements does not ask. The
        // answer sticks in stopped_, where the callers of functions without a result look for it.
        if (!stopped_ && d_.stopDrawing && (i & 63U) == 63U) stopped_ = d_.stopDrawing();
        return stopped_;
    }
    bool stopAt(int i) { return stopAt(static_cast<std::size_t>(i)); }
    void drawText(const QRectF& r, int flags, const std::string& s) {
        p_.drawText(r, flags, QString::fromStdString(s));
    }

    void title();
    void legend();
    void axisChart();
    void pie();
    void xyChart();
    void highLow();

    // The value axis: range and ticks, fitted to the values unless the user set it.
    void valueRange(double lo, double hi);
    // valueRange must have run first: for finite values it leaves axisHi_ above axisLo_, so the
    // divisor is not zero.
    double toAxis(double v) const { return (v - axisLo_) / (axisHi_ - axisLo_); }
    // A value's position along the value axis (pixels), and a category's
    // centre along the category axis.
    double valuePos(double v) const {
        // Values off the axis are held at its ends, which matters with a user's range. Screen y
        // grows downwards, hence the subtraction: on an axis of 0 to 40, with the plot's bottom at
        // 300 and its height 200, the value 10 lands at y 250.
        const double t = std::clamp(toAxis(v), 0.0, 1.0);
        return horizontal_ ? plot_.left() + t * plot_.width() : plot_.bottom() - t * plot_.height();
    }
    void drawValueAxis();
    void drawCategoryAxis();
    void bar(double cat0, double cat1, double v0, double v1, const QColor& c);
    void valueLabelAt(const QPointF& at, const std::string& text);

    QPainter& p_;
    // area_ is the whole chart, rest_ what title and legend leave of it, plot_ the rectangle
    // inside the axes. plot_ must be set before valuePos or the axis functions are used.
    QRectF area_, rest_, plot_;
    const ChartDrawing& d_;
    double normal_ = 10;
    // One slot for each font member of ChartDrawing; a fifth font there needs a longer array here.
    std::array<FontSlot, 4> fonts_;
    const FontSlot* current_ = nullptr;
    // How far the back lies to the right of and above the front, in pixels; 0 in a flat chart.
    double depth_ = 0;
    bool horizontal_ = false;
    double axisLo_ = 0, axisHi_ = 1;
    // Counts divisions, so an axis has ticks_ + 1 tick positions.
    int ticks_ = 5;
    bool stopped_ = false;
};

// The title goes before the legend because each takes its strip off rest_, and the legend centres
// itself in what the title left; the shape gets the remainder. save() and restore() hand the
// caller's painter back with its pen, font and clip as they were.
void Painter::paint() {
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    p_.setClipRect(area_);
    p_.fillRect(area_, Qt::white);
    const double pad = normal_ * 0.5;
    rest_ = area_.adjusted(pad, pad, -pad, -pad);
    title();
    legend();
    // A stop asked for while the legend was measured keeps the shape from being started.
    if (d_.points > 0 && !d_.values.empty() && !stopped_) {
        switch (d_.shape) {
        case ChartShape::Pie: pie(); break;
        case ChartShape::Bar:
        case ChartShape::Line:
        case ChartShape::Area: axisChart(); break;
        case ChartShape::Scatter:
        case ChartShape::Bubble: xyChart(); break;
        case ChartShape::HighLowClose: highLow(); break;
        }
    }
    p_.restore();
}

void Painter::title() {
    if (d_.title.empty()) return;
    const double h = useFont(d_.titleFont).height() * 1.3;
    p_.setPen(Qt::black);
    drawText(QRectF(rest_.left(), rest_.top(), rest_.width(), h), Qt::AlignCenter, d_.title);
    rest_.setTop(rest_.top() + h);
}

void Painter::legend() {
    if (!d_.legend) return;
    // One series is coloured point by point (as a pie is): its legend
    // names the points; several series are coloured and named by series.
    const bool byPoint = d_.shape == ChartShape::Pie || d_.series <= 1;
    const auto& labels = byPoint ? d_.pointLabels : d_.seriesLabels;
    if (labels.empty()) return;
    const QFontMetricsF& fm = useFont(d_.legendFont);
    const double line = fm.height() * 1.2, box = fm.height() * 0.7;
    double wide = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (stopAt(i)) return;
        wide = std::max(wide, fm.horizontalAdvance(QString::fromStdString(labels[i])));
    }
    // Long names get at most a third of the width, so the chart keeps the rest.
    const double w = std::min(rest_.width() / 3, wide + box + normal_ * 1.5);
    const double h = std::min(rest_.height(), line * static_cast<double>(labels.size()) + normal_ * 0.5);
    const QRectF r(rest_.right() - w, rest_.center().y() - h / 2, w, h);
    p_.setPen(Qt::black);
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(r);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double y = r.top() + normal_ * 0.25 + line * static_cast<double>(i);
        // Rows that do not fit whole are dropped; half a pixel of slack keeps rounding from losing
        // the last one.
        if (y + line > r.bottom() + 0.5) break;
        p_.fillRect(QRectF(r.left() + normal_ * 0.4, y + (line - box) / 2, box, box), elementColour(i));
        drawText(QRectF(r.left() + normal_ * 0.4 + box + normal_ * 0.3, y, w, line), Qt::AlignLeft | Qt::AlignVCenter,
                 labels[i]);
    }
    rest_.setRight(r.left() - normal_ * 0.5);
}

void Painter::valueRange(double lo, double hi) {
    // A user's range whose ends are equal or reversed is passed over and the axis is fitted
    // instead. Divisions below 1 count as 1, since the tick positions divide by them.
    if (d_.userRange && d_.axisMax > d_.axisMin) {
        axisLo_ = d_.axisMin;
        axisHi_ = d_.axisMax;
        ticks_ = std::max(1, d_.divisions);
        return;
    }
    // A fitted axis takes in zero, even for values that are all far above or below it. If they are
    // all zero there is no span to divide, so the axis becomes 0 to 1.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (hi - lo <= 0) hi = lo + 1;
    // A step of 1, 2 or 5 times a power of ten giving about five divisions.
    const double raw = (hi - lo) / 5;
    // Values from 0 to 37 give raw 7.4 and mag 1; steps of 1, 2 and 5 are too small, so step is 10
    // and the axis runs from 0 to 40 in 4 divisions. Values from -3 to 12 give raw 3 and step 5,
    // and the ends round outwards to -5 and 15.
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) {
            step = m * mag;
            break;
        }
    axisLo_ = std::floor(lo / step) * step;
    axisHi_ = std::ceil(hi / step) * step;
    // The quotient can fall just beside a whole number, so it is rounded, not cut off.
    ticks_ = std::max(1, static_cast<int>(std::lround((axisHi_ - axisLo_) / step)));
}

// Needs plot_, the axis range and ticks_ settled. Each tick is computed from its number, not by
// adding a step again and again, so errors do not pile up along the axis.
void Painter::drawValueAxis() {
    const QFontMetricsF& fm = useFont(d_.axisFont);
    // Only as many tick labels as fit: every k-th.
    const double length = horizontal_ ? plot_.width() : plot_.height();
    const double room = horizontal_ ? fm.horizontalAdvance(QStringLiteral("-000000")) : fm.height() * 1.5;
    // With 10 divisions over 100 pixels and text needing 25, every becomes 3: ticks 0, 3, 6 and 9
    // are labelled, and tick 10 too because the end of the axis gets its label regardless.
    int every = 1;
    while (every < ticks_ && length / ticks_ * every < room) ++every;
    for (int i = 0; i <= ticks_; ++i) {
        const double v = axisLo_ + (axisHi_ - axisLo_) * i / ticks_;
        const double at = valuePos(v);
        // Tick 0 needs no grid line, as the chart draws its axis line there. Width 0 is Qt's
        // one-pixel pen, whatever the painter's scale.
        if (d_.horizontalGrid && i > 0) {
            p_.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
            if (horizontal_)
                p_.drawLine(QPointF(at, plot_.top()), QPointF(at, plot_.bottom()));
            else
                p_.drawLine(QPointF(plot_.left(), at), QPointF(plot_.right(), at));
        }
        p_.setPen(QPen(Qt::black, 0));
        if (i % every != 0 && i != ticks_) continue;
        const std::string text = numberText(v);
        if (horizontal_)
            drawText(QRectF(at - 50, plot_.bottom() + 2, 100, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
        else
            drawText(QRectF(area_.left(), at - fm.height() / 2, plot_.left() - area_.left() - 3, fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void Painter::drawCategoryAxis() {
    const QFontMetricsF& fm = useFont(d_.axisFont);
    const int n = d_.points;
    const double length = horizontal_ ? plot_.height() : plot_.width();
    // Each point owns one equal band. The division relies on paint() having refused a chart
    // without points.
    const double band = length / n;
    double widest = 0;
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(pointLabel(i))));
    }
    int every = 1;
    // Labels side by side need the widest text and a character of space, labels below one another
    // only the line height. With bands of 12 pixels and a need of 30, every third point is
    // labelled.
    const double need = horizontal_ ? fm.height() : widest + fm.averageCharWidth();
    while (every < n && band * every < need) ++every;
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        const double a = (horizontal_ ? plot_.top() : plot_.left()) + band * i;
        if (d_.verticalGrid && i > 0) {
            p_.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
            if (horizontal_)
                p_.drawLine(QPointF(plot_.left(), a), QPointF(plot_.right(), a));
            else
                p_.drawLine(QPointF(a, plot_.top()), QPointF(a, plot_.bottom()));
        }
        p_.setPen(QPen(Qt::black, 0));
        // Comes after the grid line, so bands without a label still get theirs. Below the plot a
        // label's box spans all the bands up to the next label, which is the room measured above.
        if (i % every != 0) continue;
        if (horizontal_)
            drawText(QRectF(area_.left(), a, plot_.left() - area_.left() - 3, band), Qt::AlignRight | Qt::AlignVCenter,
                     pointLabel(i));
        else
            drawText(QRectF(a, plot_.bottom() + 2, band * every, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                     pointLabel(i));
    }
}

// `at` is the middle of the text's lower edge. This leaves the label font on the painter, so
// whoever draws axis text afterwards has to call useFont again.
void Painter::valueLabelAt(const QPointF& at, const std::string& text) {
    if (text.empty()) return;
    const QFontMetricsF& fm = useFont(d_.labelFont);
    p_.setPen(Qt::black);
    const double w = fm.horizontalAdvance(QString::fromStdString(text)) + 2;
    drawText(QRectF(at.x() - w / 2, at.y() - fm.height(), w, fm.height()), Qt::AlignCenter, text);
}

// A bar across categories cat0..cat1 (pixels along the category axis) from
// value v0 to v1, with its depth faces in 3-D.
void Painter::bar(double cat0, double cat1, double v0, double v1, const QColor& c) {
    // The values may come in either order: a negative bar runs from 0 downwards, and min and max
    // keep the rectangle from having a negative width or height.
    const double a = valuePos(v0), b = valuePos(v1);
    QRectF r = horizontal_ ? QRectF(QPointF(std::min(a, b), cat0), QPointF(std::max(a, b), cat1))
                           : QRectF(QPointF(cat0, std::min(a, b)), QPointF(cat1, std::max(a, b)));
    p_.setPen(QPen(c.darker(150), 0));
    // The upper and right-hand faces are edges of the front moved by off, lighter above and darker
    // at the side. The front is drawn after them and covers the seams.
    if (depth_ > 0) {
        const QPointF off(depth_, -depth_);
        QPolygonF top({r.topLeft(), r.topLeft() + off, r.topRight() + off, r.topRight()});
        QPolygonF side({r.topRight(), r.topRight() + off, r.bottomRight() + off, r.bottomRight()});
        p_.setBrush(c.lighter(130));
        p_.drawPolygon(top);
        p_.setBrush(c.darker(140));
        p_.drawPolygon(side);
    }
    p_.setBrush(c);
    p_.drawRect(r);
}

// First lays out each series' base and top at each point, then takes titles and labels off rest_
// until plot_ is left, and last draws walls, axes and data, each over the one before. The range
// must be known before the layout, because the width of the value labels depends on it.
void Painter::axisChart() {
    horizontal_ = d_.shape == ChartShape::Bar && d_.horizontalBars;
    const int n = d_.points, s = d_.series;
    const bool stacked = d_.stacking != ChartStacking::None;
    const bool percent = d_.stacking == ChartStacking::Percent;
    // The values as drawn: each series' base and top at each point.
    std::vector<double> base(static_cast<std::size_t>(n * s), 0), top(static_cast<std::size_t>(n * s), 0);
    double lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        double sum = 0, pos = 0, neg = 0;
        if (percent)
            for (int j = 0; j < s; ++j)
                if (!gap(value(i, j))) sum += std::abs(value(i, j));
        for (int j = 0; j < s; ++j) {
            // A gap counts as zero in the layout; the drawing below asks gap() again to leave out
            // its bar, line point or label.
            double v = gap(value(i, j)) ? 0 : value(i, j);
            // Shares are taken of the sum of absolute values, so -1 and 3 become -25 and 75. A
            // point with nothing but zeros or gaps has sum 0 and gets zeros.
            if (percent) v = sum > 0 ? v / sum * 100 : 0;
            const std::size_t at = static_cast<std::size_t>(i * s + j);
            if (stacked) {
                // Negative values pile up below zero, apart from the positive ones: 3, -2 and 4
                // give bars from 0 to 3, 0 to -2 and 3 to 7.
                double& acc = v < 0 ? neg : pos;
                base[at] = acc;
                acc += v;
                top[at] = acc;
            } else {
                top[at] = v;
            }
            // The first floating series is not drawn as a bar but still lifts the next: 10 and
            // then 5 show one bar from 10 to 15. Its top still counts towards the upper end of the
            // axis.
            const bool invisible = d_.stacking == ChartStacking::Floating && j == 0;
            if (!invisible || !stacked) {
                lo = std::min({lo, base[at], top[at]});
                hi = std::max({hi, base[at], top[at]});
            }
            if (invisible) hi = std::max(hi, top[at]);
        }
    }
    // The axis reaches 100 even where negative shares leave the positive stack short of it; its
    // lower end follows the negative shares.
    if (percent && !d_.userRange) {
        lo = std::min(lo, 0.0);
        hi = 100;
    }
    valueRange(lo, hi);

    // Room for the axis titles and labels.
    const QFontMetricsF& fm = useFont(d_.axisFont);
    // Going by where they are drawn, alongValues is the title of the upright axis and
    // alongCategories that of the axis lying below. Horizontal bars put the values below, so the
    // two titles change places.
    const std::string& alongValues = horizontal_ ? d_.categoryTitle : d_.valueTitle;
    const std::string& alongCategories = horizontal_ ? d_.valueTitle : d_.categoryTitle;
    QRectF r = rest_;
    if (!alongCategories.empty()) {
        drawText(QRectF(r.left(), r.bottom() - fm.height(), r.width(), fm.height()), Qt::AlignCenter, alongCategories);
        r.setBottom(r.bottom() - fm.height() * 1.2);
    }
    if (!alongValues.empty()) {
        const bool upright = d_.valueTitleDirection == 10 || d_.valueTitleDirection == 6;
        if (upright) {
            // The origin moves to the middle of the left strip before the turn, so the text is
            // laid out around it in a box as wide as the plot is high. Qt turns clockwise for 90,
            // which reads downwards, and the other way for -90.
            p_.save();
            const QPointF c(r.left() + fm.height() / 2, r.center().y());
            p_.translate(c);
            p_.rotate(d_.valueTitleDirection == 10 ? 90 : -90);
            drawText(QRectF(-r.height() / 2, -fm.height() / 2, r.height(), fm.height()), Qt::AlignCenter, alongValues);
            p_.restore();
            r.setLeft(r.left() + fm.height() * 1.2);
        } else {
            drawText(QRectF(r.left(), r.top(), r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, alongValues);
            r.setTop(r.top() + fm.height() * 1.2);
        }
    }
    double labelWidth = 0;
    if (horizontal_) {
        for (int i = 0; i < n; ++i) {
            if (stopAt(i)) return;
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(QString::fromStdString(pointLabel(i))));
        }
        // Longer names are held to a third of the width so that bars keep some room.
        labelWidth = std::min(labelWidth, r.width() / 3);
    } else {
        for (double v : {axisLo_, axisHi_, (axisLo_ + axisHi_) / 2})
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(QString::fromStdString(numberText(v))));
    }
    r.setLeft(r.left() + labelWidth + fm.averageCharWidth());
    r.setBottom(r.bottom() - fm.height() * 1.2);
    // Six percent of the shorter side left after the labels: 400 by 300 gives 18 pixels. The right
    // and top then give way by that much, and the top also by a line of text for the label over
    // the highest bar.
    depth_ = d_.threeD ? std::min(r.width(), r.height()) * 0.06 : 0;
    r.setRight(r.right() - depth_);
    r.setTop(r.top() + depth_ + (d_.dataLabels == ChartDataLabels::None ? 0 : metrics(d_.labelFont).height()));
    // Also catches a rectangle that the subtractions above have turned negative. The axis titles
    // are already drawn by then.
    if (r.width() < 4 || r.height() < 4) return;
    plot_ = r;

    if (depth_ > 0) {  // the back walls
        p_.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
        p_.setBrush(QColor(0xF0, 0xF0, 0xF0));
        const QPointF off(depth_, -depth_);
        // The left wall, then the floor. They come before the axes so that the grid lines lie over
        // them.
        p_.drawPolygon(
            QPolygonF({plot_.bottomLeft(), plot_.topLeft(), plot_.topLeft() + off, plot_.bottomLeft() + off}));
        p_.drawPolygon(
            QPolygonF({plot_.bottomLeft(), plot_.bottomLeft() + off, plot_.bottomRight() + off, plot_.bottomRight()}));
    }
    drawValueAxis();
    drawCategoryAxis();
    // drawCategoryAxis has no result, so a stop inside it shows only in stopped_.
    if (stopped_) return;
    p_.setPen(QPen(Qt::black, 0));
    p_.setBrush(Qt::NoBrush);
    p_.drawLine(plot_.bottomLeft(), horizontal_ ? plot_.topLeft() : plot_.bottomRight());
    p_.drawLine(plot_.bottomLeft(), horizontal_ ? plot_.bottomRight() : plot_.topLeft());

    const double length = horizontal_ ? plot_.height() : plot_.width();
    const double band = length / n;
    const double start = horizontal_ ? plot_.top() : plot_.left();
    auto at = [&](std::size_t k) { return top[k]; };
    if (d_.shape == ChartShape::Bar) {
        for (int i = 0; i < n; ++i) {
            if (stopAt(i)) return;
            const double c0 = start + band * i;
            for (int j = 0; j < s; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * s + j);
                if (gap(value(i, j))) continue;
                if (d_.stacking == ChartStacking::Floating && j == 0) continue;
                double a, b;
                // Stacked bars fill the middle 60 percent of the band, bars side by side share 80
                // percent. Two series in a band of 50 pixels are 20 wide each, at 5 to 25 and 25
                // to 45.
                if (stacked) {
                    a = c0 + band * 0.2;
                    b = c0 + band * 0.8;
                } else {
                    const double w = band * 0.8 / s;
                    a = c0 + band * 0.1 + w * j;
                    b = a + w;
                }
                bar(a, b, base[k], top[k], valueColour(i, j));
                const double end = valuePos(top[k]);
                // valueLabelAt sets text above its point. An upright bar passes its end, raised
                // past the upper face; a horizontal one passes a point beyond its end and half a
                // text size lower, so that the text stands about level with the bar.
                if (!horizontal_)
                    valueLabelAt(QPointF((a + b) / 2 + depth_ / 2, end - 1 - depth_), dataLabel(i, j));
                else
                    valueLabelAt(QPointF(end + normal_ * 1.2, (a + b) / 2 + normal_ / 2), dataLabel(i, j));
            }
        }
        return;
    }
    // Lines and areas: one point per category centre; later series in front.
    const double zero = valuePos(std::clamp(0.0, axisLo_, axisHi_));
    for (int j = s - 1; j >= 0; --j) {
        // A lone line or area has one colour throughout, unlike the bars of a lone series, which
        // valueColour colours by point.
        const QColor c = elementColour(static_cast<std::size_t>(s > 1 ? j : 0));
        const double dz = d_.threeD && s > 0 ? depth_ * (s - 1 - j) / std::max(1, s) : 0;
        QPolygonF line;
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i * s + j);
            // A line leaves a missing point out, which joins its neighbours directly. An area
            // keeps it, with no height of its own, so that its top and its way back have the same
            // number of points.
            if (gap(value(i, j)) && d_.shape == ChartShape::Line) continue;
            line << QPointF(start + band * (i + 0.5) + dz, valuePos(at(k)) - dz);
        }
        if (line.isEmpty()) continue;
        if (d_.shape == ChartShape::Area) {
            // The outline follows the tops from left to right and the bases back from right to
            // left; taking both in the same direction would cut across the shape.
            QPolygonF poly = line;
            for (int i = n - 1; i >= 0; --i) {
                const std::size_t k = static_cast<std::size_t>(i * s + j);
                poly << QPointF(start + band * (i + 0.5) + dz, (stacked ? valuePos(base[k]) : zero) - dz);
            }
            p_.setPen(QPen(c.darker(150), 0));
            p_.setBrush(c);
            p_.drawPolygon(poly);
        } else {
            p_.setPen(QPen(c, std::max(1.0, normal_ / 6)));
            p_.setBrush(Qt::NoBrush);
            p_.drawPolyline(line);
            p_.setBrush(c);
            for (qsizetype q = 0; q < line.size(); ++q) {
                if (stopAt(static_cast<std::size_t>(q))) return;
                p_.drawRect(QRectF(line[q].x() - 2, line[q].y() - 2, 4, 4));
            }
        }
        for (int i = 0; i < n; ++i)
            if (!stopAt(i) && !gap(value(i, j)))
                valueLabelAt(
                    QPointF(start + band * (i + 0.5) + dz, valuePos(at(static_cast<std::size_t>(i * s + j))) - dz - 2),
                    dataLabel(i, j));
    }
}

void Painter::pie() {
    const int n = d_.points;
    // Only positive values of series 0 get a slice; zeros, negatives and gaps have no share.
    // Without a positive value there is nothing to divide by and no pie is drawn.
    double total = 0;
    for (int i = 0; i < n; ++i)
        if (!gap(value(i, 0)) && value(i, 0) > 0) total += value(i, 0);
    if (total <= 0) return;
    const QFontMetricsF& fm = useFont(d_.labelFont);
    // Labels stand outside the pie, so their room comes off both sides before the size is chosen.
    const double margin = d_.pieLabels ? fm.height() * 1.6 + fm.averageCharWidth() * 4 : normal_ * 0.5;
    QRectF r = rest_.adjusted(margin, fm.height(), -margin, -fm.height());
    // A tilted pie is 0.6 as high as it is wide, so the height allows more width: 100 pixels allow
    // up to 160, giving rx 80, ry 48 and a rim of 12.
    const double side = std::min(r.width(), r.height() * (d_.threeD ? 1.6 : 1.0));
    if (side < 4) return;
    const double rx = side / 2, ry = d_.threeD ? rx * 0.6 : rx;
    const double thick = d_.threeD ? ry * 0.25 : 0;
    // Raised by half the rim, so that pie and rim together are centred.
    const QPointF c(r.center().x(), r.center().y() - thick / 2);
    const QRectF ellipse(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    // Slices clockwise from twelve o'clock; Qt angles run anticlockwise in 1/16 degree.
    std::vector<std::pair<double, double>> spans;  // start, sweep in degrees (Qt's sense)
    // Values 1, 1 and 2 start at 90, 0 and -90 degrees and sweep -90, -90 and -180. Slices without
    // a share keep an entry of sweep 0, so that spans and points share their index.
    double angle = 90;
    for (int i = 0; i < n; ++i) {
        const double v = gap(value(i, 0)) ? 0 : std::max(0.0, value(i, 0));
        const double sweep = -360.0 * v / total;
        spans.emplace_back(angle, sweep);
        angle += sweep;
    }
    // The rim of a tilted pie: the slices extruded downwards, darker.
    for (int step = static_cast<int>(thick); step > 0; --step) {
        // Whole pies are laid over one another from the lowest up, a pixel apart, so each leaves
        // only a sliver of the one beneath showing. The loop after this one puts the bright face
        // on top.
        for (int i = 0; i < n; ++i) {
            if (stopAt(i)) return;
            if (spans[i].second == 0) continue;
            p_.setPen(Qt::NoPen);
            p_.setBrush(elementColour(i).darker(140));
            p_.drawPie(ellipse.translated(0, step), static_cast<int>(std::lround(spans[i].first * 16)),
                       static_cast<int>(std::lround(spans[i].second * 16)));
        }
    }
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        if (spans[i].second == 0) continue;
        p_.setPen(QPen(elementColour(i).darker(150), 0));
        p_.setBrush(elementColour(i));
        p_.drawPie(ellipse, static_cast<int>(std::lround(spans[i].first * 16)),
                   static_cast<int>(std::lround(spans[i].second * 16)));
    }
    if (!d_.pieLabels) return;
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        if (spans[i].second == 0) continue;
        // The middle of the slice: one starting at 90 with sweep -90 has it at 45 degrees. The
        // sines below are subtracted because screen y grows downwards.
        const double mid = (spans[i].first + spans[i].second / 2) * std::numbers::pi / 180;
        const QPointF edge(c.x() + rx * std::cos(mid), c.y() - ry * std::sin(mid));
        const QPointF out(c.x() + (rx + fm.height() * 0.8) * std::cos(mid),
                          c.y() - (ry + fm.height() * 0.8) * std::sin(mid));
        std::string text = pointLabel(i);
        // Percent goes before the value text when both are set. A point "North" with value 1 of 4
        // becomes "North 25%", or "North (1)" with value labels; without a name the number stands
        // alone.
        if (d_.piePercent) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.0f%%", value(i, 0) / total * 100);
            text += text.empty() ? buf : std::string(" ") + buf;
        } else if (d_.dataLabels != ChartDataLabels::None) {
            const std::string v = dataLabel(i, 0);
            if (!v.empty()) text += text.empty() ? v : " (" + v + ")";
        }
        if (text.empty()) continue;
        if (d_.pieLines) {
            p_.setPen(QPen(Qt::black, 0));
            p_.drawLine(edge, out);
        }
        p_.setPen(d_.pieLabelsColoured ? elementColour(i).darker(120) : QColor(Qt::black));
        const double w = fm.horizontalAdvance(QString::fromStdString(text)) + 2;
        // Text on the right half begins at the outer point and text on the left half ends there,
        // so both grow away from the pie.
        const bool right = std::cos(mid) >= 0;
        drawText(QRectF(right ? out.x() + 2 : out.x() - w - 2, out.y() - fm.height() / 2, w, fm.height()),
                 (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
    }
}

// Scatter: the first series gives X, the others Y (a lone series stands
// against the point numbers). Bubble: X, Y and size.
void Painter::xyChart() {
    const int n = d_.points, s = d_.series;
    const bool bubble = d_.shape == ChartShape::Bubble;
    // The first lone point stands at x 1. A bubble chart takes x from series 0 in any case, so
    // with a single series it finds no y and draws nothing.
    auto xOf = [&](int i) { return (s == 1 && !bubble) ? i + 1.0 : value(i, 0); };
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0, maxSize = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const double x = xOf(i);
        if (gap(x)) continue;
        // For bubbles only series 1 counts as y; sizes must not stretch the axis.
        for (int j = (s == 1 && !bubble) ? 0 : 1; j < (bubble ? std::min(s, 2) : s); ++j) {
            const double y = value(i, j);
            if (gap(y)) continue;
            if (!any) xlo = xhi = x, ylo = yhi = y, any = true;
            xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
        }
        // The largest size, sign ignored, against which the others are scaled.
        if (bubble && s > 2 && !gap(value(i, 2))) maxSize = std::max(maxSize, std::abs(value(i, 2)));
    }
    if (!any) return;
    horizontal_ = false;
    // valueRange writes its result to the axis members, so the y range is put aside while the x
    // range is worked out and put back before drawValueAxis and valuePos read it.
    valueRange(ylo, yhi);
    const double yLo = axisLo_, yHi = axisHi_;
    const int yTicks = ticks_;
    valueRange(xlo, xhi);
    const double xLo = axisLo_, xHi = axisHi_;
    const int xTicks = ticks_;
    const QFontMetricsF& fm = useFont(d_.axisFont);
    QRectF r = rest_;
    r.setLeft(r.left() + fm.horizontalAdvance(QStringLiteral("-00000")));
    r.setBottom(r.bottom() - fm.height() * 1.3);
    if (r.width() < 4 || r.height() < 4) return;
    plot_ = r;
    axisLo_ = yLo, axisHi_ = yHi, ticks_ = yTicks;
    drawValueAxis();
    auto xPos = [&](double x) { return plot_.left() + (x - xLo) / (xHi - xLo) * plot_.width(); };
    p_.setPen(QPen(Qt::black, 0));
    useFont(d_.axisFont);
    for (int i = 0; i <= xTicks; ++i) {
        const double x = xLo + (xHi - xLo) * i / xTicks;
        drawText(QRectF(xPos(x) - 40, plot_.bottom() + 2, 80, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                 numberText(x));
    }
    p_.drawLine(plot_.bottomLeft(), plot_.bottomRight());
    p_.drawLine(plot_.bottomLeft(), plot_.topLeft());
    const double mark = std::max(3.0, normal_ * 0.4);
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        const double x = xOf(i);
        if (gap(x)) continue;
        if (bubble) {
            // The check on s matters: with two series, value(i, 2) would read the next point's x.
            // Without sizes maxSize stays 0 and the bubbles get the plain mark as radius.
            const double y = value(i, 1), size = s > 2 ? value(i, 2) : 1;
            if (gap(y) || gap(size)) continue;
            // The square root makes the area, not the radius, follow the size. With a largest size
            // of 100 and a shorter plot side of 320, that bubble has radius 40 and one of size 25
            // has radius 20.
            const double radius =
                maxSize > 0 ? std::sqrt(std::abs(size) / maxSize) * std::min(plot_.width(), plot_.height()) / 8 : mark;
            const QColor c = elementColour(static_cast<std::size_t>(i));
            p_.setPen(QPen(c.darker(150), 0));
            p_.setBrush(c);
            p_.drawEllipse(QPointF(xPos(x), valuePos(y)), radius, radius);
            continue;
        }
        for (int j = s == 1 ? 0 : 1; j < s; ++j) {
            const double y = value(i, j);
            if (gap(y)) continue;
            // Series 0 holds the x values and uses up no colour, so series 1 takes the first.
            const QColor c = elementColour(static_cast<std::size_t>(s == 1 ? 0 : j - 1));
            p_.setPen(QPen(c.darker(150), 0));
            p_.setBrush(c);
            p_.drawRect(QRectF(xPos(x) - mark / 2, valuePos(y) - mark / 2, mark, mark));
        }
    }
}

// High, low, close (and open first when there are four series).
void Painter::highLow() {
    const int n = d_.points, s = d_.series;
    const bool withOpen = s >= 4;
    // Four series or more are read as open, high, low, close at 0 to 3; fewer as high, low, close
    // at 0 to 2.
    const int hi = withOpen ? 1 : 0, lo = hi + 1, cl = hi + 2;
    double vlo = 0, vhi = 0;
    bool any = false;
    // Runs over the flat array because the series share one value axis.
    for (std::size_t k = 0; k < d_.values.size(); ++k)
        if (!gap(d_.values[k])) {
            if (!any) vlo = vhi = d_.values[k], any = true;
            vlo = std::min(vlo, d_.values[k]), vhi = std::max(vhi, d_.values[k]);
        }
    // With a single series there is no low, and index 1 would read the next point's high.
    if (!any || s < 2) return;
    horizontal_ = false;
    valueRange(vlo, vhi);
    const QFontMetricsF& fm = useFont(d_.axisFont);
    QRectF r = rest_;
    r.setLeft(r.left() + fm.horizontalAdvance(QStringLiteral("-00000")));
    r.setBottom(r.bottom() - fm.height() * 1.3);
    if (r.width() < 4 || r.height() < 4) return;
    plot_ = r;
    drawValueAxis();
    drawCategoryAxis();
    if (stopped_) return;
    p_.setPen(QPen(Qt::black, 0));
    p_.drawLine(plot_.bottomLeft(), plot_.bottomRight());
    p_.drawLine(plot_.bottomLeft(), plot_.topLeft());
    const double band = plot_.width() / n;
    const QColor c = elementColour(0);
    for (int i = 0; i < n; ++i) {
        if (stopAt(i)) return;
        const double x = plot_.left() + band * (i + 0.5), tick = band * 0.25;
        const double h = value(i, hi), l = value(i, lo);
        // Without both ends there is no line to draw, so the point is left out with its open and
        // close.
        if (gap(h) || gap(l)) continue;
        p_.setPen(QPen(c.darker(130), std::max(1.0, normal_ / 8)));
        p_.drawLine(QPointF(x, valuePos(h)), QPointF(x, valuePos(l)));
        // With only two series, index 2 would be the high of the next point, so the close is taken
        // as missing.
        const double close = s > cl ? value(i, cl) : std::nan("");
        const double open = withOpen ? value(i, 0) : std::nan("");
        // A candle that lacks its open or close falls through and is drawn as a line, with a tick
        // for the close if there is one.
        if (d_.highLow == HighLowStyle::Candlestick && !gap(open) && !gap(close)) {
            const QRectF body(QPointF(x - tick, valuePos(std::max(open, close))),
                              QPointF(x + tick, valuePos(std::min(open, close))));
            // White when the close is at or above the open, filled when it is below.
            p_.setBrush(close >= open ? QColor(Qt::white) : c);
            p_.drawRect(body);
            continue;
        }
        // The close tick points right and the open tick left; this style shows neither.
        if (d_.highLow == HighLowStyle::HighLow) continue;
        if (!gap(close)) p_.drawLine(QPointF(x, valuePos(close)), QPointF(x + tick, valuePos(close)));
        if (d_.highLow == HighLowStyle::OpenHighLowClose && !gap(open))
            p_.drawLine(QPointF(x - tick, valuePos(open)), QPointF(x, valuePos(open)));
    }
}

}  // namespace

// The Painter lives only for this call, so it can hold references to the painter and the chart. An
// area under one pixel a side leaves the device untouched.
void paintChart(QPainter& painter, const QRectF& area, const ChartDrawing& chart) {
    if (area.width() < 1 || area.height() < 1) return;
    Painter(painter, area, chart).paint();
}

// Records the drawing commands for replay. The painter must end before the picture is returned, so
// that the recording is finished; a width or height below 1 gives an empty picture.
QPicture chartPicture(const ChartDrawing& chart, int width, int height) {
    QPicture picture;
    QPainter painter(&picture);
    paintChart(painter, QRectF(0, 0, width, height), chart);
    painter.end();
    return picture;
}

}  // namespace kz::gdi
