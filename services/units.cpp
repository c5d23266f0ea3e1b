/*
 * Converts lengths between pixels, columns, lines, 720ths of an inch and stored hundredths of an
 * inch or tenths of a millimetre, and places object spans on the column and line grid. The
 * resolution and pitch come from UnitMetrics through accessors that replace non-positive values,
 * so their results can be divisors. A column is a whole number of pixels, so the grid's inch can
 * be longer than the device's. Placement works out a span from its justification first and then
 * corrects it at the edges.
 */
#include "services/units.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kz {

namespace {

bool metric(const UnitMetrics& m) { return m.measure != kMeasureInches; }
int cpi(const UnitMetrics& m) { return m.charsPerInch > 0 ? m.charsPerInch : 10; }
int lpi(const UnitMetrics& m) { return m.linesPerInch > 0 ? m.linesPerInch : 10; }
int ppiX(const UnitMetrics& m) { return m.pixelsPerInchX > 0 ? m.pixelsPerInchX : 96; }
int ppiY(const UnitMetrics& m) { return m.pixelsPerInchY > 0 ? m.pixelsPerInchY : 96; }

int clamp16(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 65535)); }

// Hundredths of an inch to tenths of a millimetre and back, as the stored
// measure conversions do it.
int inchToMetric(int v) { return clamp16((static_cast<long long>(v) * 10000 + 1968) / 3937); }
// The two directions agree on an inch: 100 hundredths become 254 tenths of a millimetre, and 254
// become 100 again.
int metricToInch(int v) { return clamp16((static_cast<long long>(v) * 3937 + 5000) / 10000); }

}  // namespace

int mulDiv(int a, int b, int c) {
    // -1 also reports a quotient outside int, so callers cannot tell it from a true result of -1.
    if (c == 0) return -1;
    const long long num = static_cast<long long>(a) * b;
    long long q = num / c;
    // Division cuts toward zero and the remainder takes the product's sign: -7 * 1 / 2 gives -3
    // and -1, then rounds to -4.
    const long long r = num % c;
    // Round half away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c))) q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(q);
}

// Rounds up, unlike roundedColumnPixels: 96 pixels at 15 characters per inch give 7 here and 6
// there.
int columnPixels(const UnitMetrics& m) { return (ppiX(m) + cpi(m) - 1) / cpi(m); }
int roundedColumnPixels(const UnitMetrics& m) { return (ppiX(m) + cpi(m) / 2) / cpi(m); }
int linePixels(const UnitMetrics& m) { return (ppiY(m) + lpi(m) / 2) / lpi(m); }
int gridInch(const UnitMetrics& m) { return columnPixels(m) * cpi(m); }

int columnsToPixels(const UnitMetrics& m, int columns) { return columns * columnPixels(m); }

ColumnPosition pixelsToColumns(const UnitMetrics& m, int pixels) {
    const int w = std::max(1, roundedColumnPixels(m));
    return {pixels / w, pixels % w};
}

int snapXToColumn(const UnitMetrics& m, int x) {
    const int w = std::max(1, columnPixels(m));
    // An exact half goes left: with 10-pixel columns, 15 snaps to 10 and 16 to 20.
    return x % w > w / 2 ? (x / w + 1) * w : (x / w) * w;
}

int roundUpToLine(const UnitMetrics& m, int pixels) {
    const int h = std::max(1, linePixels(m));
    if (!m.snapToGrid || pixels % h == 0) return pixels;
    return (pixels / h + 1) * h;
}

int lineBoundaryBelow(const UnitMetrics& m, int bandTop, int bandBottom, int y) {
    const int h = std::max(1, linePixels(m));
    for (int top = bandTop; top < bandBottom; top += h) {
        // A y exactly on a boundary belongs to the line below it. The result may lie past
        // bandBottom when the last line is cut short.
        if (y >= top && y < top + h) return top + h;
    }
    return bandBottom;
}

int scaleToColumnGrid(const UnitMetrics& m, int length) { return mulDiv(gridInch(m), length, ppiX(m)); }

int units720ToPixels(const UnitMetrics& m, int length) {
    // With 96 pixels and 10 characters per inch, a length of 720 first becomes 750 on the
    // 100-pixel grid inch, then 100 pixels.
    return static_cast<int>((static_cast<long long>(ppiY(m)) * scaleToColumnGrid(m, length) + 360) / 720);
}

int pixelsTo720(const UnitMetrics& m, int pixels) { return mulDiv(720, pixels, ppiY(m)); }

int pixelsToHundredths(const UnitMetrics& m, int pixels) {
    const int v = static_cast<int>(static_cast<long long>(pixels) * 100 / ppiY(m));
    return metric(m) ? inchToMetric(v) : v;
}

int pixelsToMeasure(const UnitMetrics& m, int type, int pixels) {
    if (!m.snapToGrid) {
        return type == kMeasureHundredths ? pixelsToHundredths(m, pixels) : mulDiv(720, pixels, ppiY(m));
    }
    // Hundredths of an inch counted in whole lines.
    const int v = mulDiv(roundUpToLine(m, pixels), 100, roundUpToLine(m, ppiY(m)));
    // At 96 pixels and 10 lines per inch, 25 pixels round up to 30 and the inch to 100, so v is 30
    // and this gives 216.
    if (type == kMeasure720) return clamp16(static_cast<long long>(v) * 72 / 10);
    return metric(m) ? inchToMetric(v) : v;
}

int measureToPixels(const UnitMetrics& m, int value, int type) {
    // Uses the same line-rounded inch as pixelsToMeasure, so 30 hundredths give 30 pixels again in
    // that example.
    const long long inch = roundUpToLine(m, ppiY(m));
    if (type == kMeasure720) return static_cast<int>((value * inch + 360) / 720);
    const int v = metric(m) ? metricToInch(value) : value;
    return static_cast<int>((inch * v + 50) / 100);
}

int xToDisplayUnits(const UnitMetrics& m, int x) {
    const long long g = std::max(1, gridInch(m));
    const long long p = ppiX(m);
    // Takes the grid inch back to device pixels, rounding up, before counting hundredths: x = 50
    // with g = 100 and p = 96 gives 48, then 50.
    const int v = static_cast<int>(((x * p + g - 1) / g) * 100 / p);
    return metric(m) ? inchToMetric(v) : v;
}

int hundredthsToPixelsX(const UnitMetrics& m, int hundredthsOfInch) { return mulDiv(hundredthsOfInch, ppiX(m), 100); }

std::uint16_t convertMeasureSystem(std::uint16_t value, std::uint8_t fromSystem, std::uint8_t toSystem) {
    const bool fromMetric = fromSystem != kMeasureInches;
    const bool toMetric = toSystem != kMeasureInches;
    if (fromMetric == toMetric) return value;
    return static_cast<std::uint16_t>(toMetric ? inchToMetric(value) : metricToInch(value));
}

Span clampObjectX(Span s, int width, int limit) {
    if (s.end > limit) {
        // Shifts left by the overshoot: 90..120 with limit 100 becomes 70..100. A span wider than
        // the limit starts at 0 and still ends beyond it.
        s.start = std::max(0, s.start + limit - s.end);
        s.end = s.start + width;
    } else if (s.start < 0) {
        s.end -= s.start;
        s.start = 0;
    }
    return s;
}

Span clampObjectY(Span s, int height, int bottomLimit) {
    // The end is the last row itself, hence height - 1 in both places.
    Span r = clampObjectX({s.start, s.start + height - 1}, height - 1, bottomLimit);
    return r;
}

Span placeObjectAtColumn(const UnitMetrics& m, int column, int width, Justify j) {
    const int b = column * columnPixels(m);
    Span s{};
    switch (j) {
    case Justify::Left:
        s = {b, b + width};
        if (b > m.reportWidth) {
            s.start = m.reportWidth - columnPixels(m);
            s.end = s.start + width;
        }
        break;
    case Justify::Centre: s = {b - width / 2, b - width / 2 + width}; break;
    case Justify::Right: s = {b - width, b}; break;
    }
    if (s.start < 0) s = {0, width};
    return s;
}

Span fitSpanToWidth(Span s, int width, Justify j, int reportWidth) {
    switch (j) {
    case Justify::Left: s.end = s.start + width; break;
    case Justify::Centre: {
        const int centre = (s.start + s.end) / 2;
        s.start = centre - width / 2;
        // Adding the full width keeps odd sizes whole: width 5 around 10 gives 8..13.
        s.end = s.start + width;
        break;
    }
    case Justify::Right: s.start = s.end - width; break;
    }
    return clampObjectX(s, width, reportWidth);
}

int fieldWidthPixels(const UnitMetrics& m, int hundredths) {
    const long long inch = metric(m) ? metricToInch(hundredths) : hundredths;
    // Multiplies before dividing so that parts of a column count: 150 hundredths at 10 pixels and
    // 10 characters per inch give 150 pixels.
    const long long v = static_cast<long long>(columnPixels(m)) * inch * cpi(m) / 100;
    return static_cast<int>(std::clamp<long long>(v, 0, std::numeric_limits<int>::max()));
}

Span snapObjectToColumn(const UnitMetrics& m, Span s, Justify j) {
    int anchor = 0;
    switch (j) {
    case Justify::Left: anchor = std::max(0, s.start); break;
    case Justify::Centre: anchor = (s.start + s.end) / 2; break;
    case Justify::Right: anchor = s.end; break;
    }
    const int w = std::max(1, columnPixels(m));
    // The division moves the anchor left to its column's edge: 27 with 10-pixel columns becomes
    // 20.
    return placeObjectAtColumn(m, std::max(0, anchor) / w, s.end - s.start, j);
}

int snapBottomToLine(const UnitMetrics& m, int bandTop, int bandBottom, int bottom, int descent) {
    // The line is sought for the bottom less the descent, which is then added back: with 16-pixel
    // lines from 0, bottom 30 and descent 4 give 32 + 4 = 36.
    return lineBoundaryBelow(m, bandTop, bandBottom, bottom - descent) + descent;
}

}  // namespace kz
