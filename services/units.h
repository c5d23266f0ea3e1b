#pragma once
// The report layout is drawn on a grid of character columns and report
// lines; stored measures are hundredths of an inch (or of a centimetre when
// the report measures metric); font heights and page extents are 1/720 inch.
// These routines convert between those units and screen pixels and keep a
// layout object on the grid and inside the report. Integer arithmetic only.
#include <cstdint>

#include "services/intl_settings.h"

namespace kz {

// What the conversions read (kept by the application object and the report).
struct UnitMetrics {
    int pixelsPerInchX = 96;                // screen LOGPIXELSX
    int pixelsPerInchY = 96;                // screen LOGPIXELSY
    int charsPerInch = 10;                  // the report's pitch (10 when unset)
    int linesPerInch = 10;                  // the report's line pitch (10 when unset)
    bool snapToGrid = false;                // vertical lengths kept in whole report lines
    std::uint8_t measure = kMeasureInches;  // 1 inches, anything else metric
    int reportWidth = 0;                    // 254 character columns in pixels
};

// Windows MulDiv: a * b / c with a 64-bit intermediate, rounded half away
// from zero; -1 when c is 0 or the result does not fit 32 bits.
int mulDiv(int a, int b, int c);

// Pixels of one column, rounded up (ceiling of ppi / cpi) and rounded to the
// nearest ((ppi + cpi / 2) / cpi).
int columnPixels(const UnitMetrics& m);
int roundedColumnPixels(const UnitMetrics& m);
// Pixels of one report line: (ppi + lpi / 2) / lpi.
int linePixels(const UnitMetrics& m);
// Column width (rounded up) times characters per inch: at least the true inch.
int gridInch(const UnitMetrics& m);

int columnsToPixels(const UnitMetrics& m, int columns);
struct ColumnPosition {
    int column;
    int remainder;  // pixels past the column boundary
};
ColumnPosition pixelsToColumns(const UnitMetrics& m, int pixels);
// The nearest column boundary (a remainder of exactly half stays left).
int snapXToColumn(const UnitMetrics& m, int x);
// With snap to grid on, rounded up to the next whole line; else unchanged.
int roundUpToLine(const UnitMetrics& m, int pixels);
// The end of the report line of a band line (top..bottom in pixels) that
// holds y; the band line's bottom when none does.
int lineBoundaryBelow(const UnitMetrics& m, int bandTop, int bandBottom, int y);

int scaleToColumnGrid(const UnitMetrics& m, int length);
// Font heights: 1/720 inch to vertical pixels on the column grid.
int units720ToPixels(const UnitMetrics& m, int length);
int pixelsTo720(const UnitMetrics& m, int pixels);
// Vertical pixels to hundredths of the display unit (inch or centimetre).
int pixelsToHundredths(const UnitMetrics& m, int pixels);

// Measure types of pixelsToMeasure / measureToPixels.
inline constexpr int kMeasure720 = 1;         // 1/720 inch
inline constexpr int kMeasureHundredths = 2;  // hundredths of the display unit
int pixelsToMeasure(const UnitMetrics& m, int type, int pixels);
int measureToPixels(const UnitMetrics& m, int value, int type);
// A horizontal pixel position in hundredths of the display unit.
int xToDisplayUnits(const UnitMetrics& m, int x);
int hundredthsToPixelsX(const UnitMetrics& m, int hundredthsOfInch);

// Hundredths of an inch <-> hundredths of a centimetre, rounded to the
// nearest unit; unchanged when both systems are the same.
std::uint16_t convertMeasureSystem(std::uint16_t value, std::uint8_t fromSystem, std::uint8_t toSystem);

// A layout object's extent along one axis, in pixels.
struct Span {
    int start;
    int end;
};
// Keeps the object inside 0..limit: an end past the limit moves it back
// (start at least 0, end = start + width); a negative start moves it to 0.
Span clampObjectX(Span s, int width, int limit);
// The same vertically: bottom = top + height - 1 against the band area's bottom.
Span clampObjectY(Span s, int height, int bottomLimit);

enum class Justify { Left, Centre, Right };
// Places an object `width` pixels wide at a column by its justification.
Span placeObjectAtColumn(const UnitMetrics& m, int column, int width, Justify j);

// An object refitted to a new text width: a left-justified one grows to the
// right, a centred one keeps its centre, a right-justified one grows to the
// left; then it is kept inside the report width (clampObjectX).
Span fitSpanToWidth(Span s, int width, Justify j, int reportWidth);
// The screen width of a character, logical or memo field whose width is
// given in hundredths of the display unit: pixels of one column x the width
// (in hundredths of an inch) x characters per inch / 100.
int fieldWidthPixels(const UnitMetrics& m, int hundredths);

// Snaps an object to the column grid: its anchor (the left edge, at least 0;
// the centre; or the right edge, by the justification) picks the column
// (rounded down) at which it is placed again.
Span snapObjectToColumn(const UnitMetrics& m, Span s, Justify j);
// On a band line of fixed height: the object's bottom less its descent moves
// to the end of the report line that holds it, and the descent is added back.
int snapBottomToLine(const UnitMetrics& m, int bandTop, int bandBottom, int bottom, int descent);

}  // namespace kz
