/*
 * Turns single values of an older report into current ones, each function working from its
 * arguments alone. Paper detection goes from the old code, or else the stored length, through one
 * table to a portrait size. Rescaling writes over the caller's span in place. Run each conversion
 * once: a second pass can change font styles, numeric pictures and positions again.
 */
#include "document/old_report.h"

#include <cmath>

#include "model/field_entry.h"

namespace kz::doc {
namespace {

struct PaperRow {
    int code;
    int inchPortrait, inchLandscape;
    int metricPortrait, metricLandscape;
    int length, width;
};

// Tested in this order; the first match wins.
constexpr PaperRow kPapers[] = {
    {kPaperLetter, 1100, 850, 2794, 2159, 2794, 2159},
    {kPaperLegal, 1400, 850, 3556, 2159, 3556, 2159},
    {kPaperExecutive, 1050, 725, 2670, 1840, 2670, 1840},
    {kPaperA4, 1170, 830, 2970, 2100, 2970, 2100},
};

// Multiplies in double so the product can't overflow an int, and rounds halves away from zero. A
// zero divisor leaves the value unscaled.
int mulDiv(int value, int num, int den) {
    if (den == 0) return value;
    return static_cast<int>(std::lround(static_cast<double>(value) * num / den));
}

}  // namespace

bool matchesPageSize(int measurementSetting, bool landscape, int length, int inchPortrait, int inchLandscape,
                     int metricPortrait, int metricLandscape) {
    if (measurementSetting == 1) return length == (landscape ? inchLandscape : inchPortrait);
    if (measurementSetting == 0) return length == (landscape ? metricLandscape : metricPortrait);
    return false;
}

PaperSize DetectPaperSize(int oldPaperCode, std::int32_t storedLength, int measurementSetting, bool landscape) {
    if (oldPaperCode >= 3 && oldPaperCode <= 6) {
        // Old codes index the table directly, so its row order must stay: code 5 takes row 2,
        // Executive.
        const PaperRow& r = kPapers[oldPaperCode - 3];
        return {r.code, r.length, r.width};
    }
    // Old codes above 6 name no paper the old table knows: letter.
    if (oldPaperCode > 6) return {};
    int length = storedLength & 0xFFFF;
    if (length >= 3 && length <= 6) {
        const PaperRow& r = kPapers[length - 3];
        length = landscape ? r.inchLandscape : r.inchPortrait;
    }
    // Letter and Legal are both 850 across in inches, so a landscape length of 850 stops at
    // Letter, the earlier row.
    for (const PaperRow& r : kPapers)
        if (matchesPageSize(measurementSetting, landscape, length, r.inchPortrait, r.inchLandscape, r.metricPortrait,
                            r.metricLandscape))
            return {r.code, r.length, r.width};
    return {};
}

// Layouts 2 and 3 replace the whole picture, earlier alignment bits included: layout 3 with order
// 2 gives 0x1000 * 7 = 0x7000, then 0x7100. A field flagged both date and numeric is treated as a
// date.
std::uint32_t ConvertOldFieldPicture(std::uint32_t typeFlags, std::uint32_t picture, int dateOrder) {
    if (typeFlags & kFfDate) {
        const std::uint32_t order = static_cast<std::uint32_t>(dateOrder & 3);
        if ((picture & 0x0F) == 2)
            picture = 0x1000 * (order + 1);
        else if ((picture & 0x0F) == 3)
            picture = 0x1000 * (order + 5);
        if ((picture & 0x0F00) == 0) picture |= 0x0100;
        return picture;
    }
    if (typeFlags & kFfNumeric) return picture + 0x3000;
    return picture;
}

// Bits 1 and 2 swap, so style 3 becomes 5.
std::uint32_t ConvertOldFontStyle(std::uint32_t style) {
    static constexpr std::uint32_t kMap[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    return (style & ~7u) | kMap[style & 7u];
}

int CompressedCharsPerInch(int setting) { return setting < 4 || setting > 30 ? 10 : setting; }

// The division drops its remainder first: 17 per inch gives 7, so 70.
int PointSizeForPitch(int charsPerInch) { return charsPerInch > 0 ? (120 / charsPerInch) * 10 : 120; }

void RescaleObjectPositions(std::span<SavedPosition> objects, int savedX, int savedY, int charsPerInch,
                            int linesPerInch, int screenX, int screenY) {
    // A report that stored no resolution is taken as saved at this one.
    if (savedX <= 0) savedX = screenX;
    if (savedY <= 0) savedY = screenY;
    const int cpi = charsPerInch > 0 ? charsPerInch : 10;
    const int lpi = linesPerInch > 0 ? linesPerInch : 6;
    // Pixels per column round up: at 10 per inch, 96 gives 10 and 120 gives 12, so a left of 50
    // moves to 60.
    const int oldColumn = (savedX + cpi - 1) / cpi;
    const int newColumn = (screenX + cpi - 1) / cpi;
    const int oldLine = (savedY + lpi / 2) / lpi;
    const int newLine = static_cast<int>(std::lround(static_cast<double>(screenY) / lpi));
    for (SavedPosition& o : objects) {
        if (savedX != screenX) {
            o.left = mulDiv(o.left, newColumn, oldColumn);
            o.right = mulDiv(o.right, newColumn, oldColumn);
        }
        if (savedY != screenY) {
            o.column = mulDiv(o.column, newLine, oldLine);
            if (o.lineOrBox && o.lineHeight != 0) o.lineHeight = mulDiv(o.lineHeight, newLine, oldLine);
        }
    }
}

}  // namespace kz::doc
