#pragma once
// The decisions of the band-line dialogs, apart from their widgets: where
// Create Band Line and Paste put their lines and what they refuse, what
// Band Line Properties shows and writes into the band-line table (height
// type and value, print condition, new page, scan table), and how far Band
// Line Justify moves a line. Plain C++ over the document's tables.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/units.h"

namespace kz {
class CKzDoc;
}

namespace kz::layout {

// The bands the Create and Paste lists offer, in list order: title,
// summary, page header, page footer, record, then the group header and
// footer pairs 1 to 8.
inline constexpr std::array<std::uint8_t, 21> kBandListCodes = {5,  110, 10, 120, 60, 20, 70, 21, 71, 22, 72,
                                                                23, 73,  24, 74,  25, 75, 26, 76, 27, 77};

// The list's names of the bands (group bands by their grouping field).
std::vector<std::string> bandListNames(const CKzDoc& doc);

// The three placements, by their buttons' ids.
enum class LinePlacement { Above = 203, Below = 204, SelectBand = 205 };

// What Create Band Line (and Paste, without count and new page) chooses.
struct CreateLinesChoice {
    LinePlacement placement = LinePlacement::Above;
    int bandItem = 0;  // position in kBandListCodes
    int count = 1;
    bool newPage = false;
    // Above and Below are offered only when the cursor's line is in use.
    bool besideOffered = true;
};

// The dialog's start at the edit cursor's line.
CreateLinesChoice createLinesStart(const CKzDoc& doc, int cursorLine);

// The count typed: 0 when it is a number from 1 to 255 less the last line
// in use, else the message (invalid number, too many lines).
unsigned checkLineCount(std::string_view text, const CKzDoc& doc, int* count);

// The band the new lines get: the chosen one, or the cursor line's band
// (the last line's when the cursor is below it).
std::uint8_t bandOfChoice(const CKzDoc& doc, const CreateLinesChoice& choice, int cursorLine);

// A new-page line refused in a page-level band: the message, else 0.
unsigned checkNewPageBand(const CKzDoc& doc, std::uint8_t band, bool newPage);

// Where the lines go: the table index (Above the cursor's line, Below it,
// or one past the chosen band's last line, or where that band belongs in
// band order). Empty when no place is found.
std::optional<int> placeOfChoice(const CKzDoc& doc, const CreateLinesChoice& choice, int cursorLine);

// ---- Band Line Properties --------------------------------------------------

// The selected lines' values as the dialog shows and edits them.
struct BandLineProps {
    std::string lineText;  // the cursor's line from 1, or "Multiple"
    std::string bandText;  // the band's name, or "Mixed"
    bool single = true;    // one line selected: New Page applies
    bool newPage = false;
    int unit = 0;  // 0 automatic, 1 points, 2 inches (centimetres when metric)
    std::string heightText;
    bool metric = false;
    int conditionField = -1;  // -1 none, kHeadingChosen for a table heading
    bool printWhenFalse = false;
    int scanTable = 0;  // slot, 0 none
    bool scanTables = false;
    std::vector<int> lines;  // the selected lines in table order
    // With snap to grid on, the report's lines per inch: heights proposed
    // and stepped in points keep to whole report lines. 0: no snapping.
    int snapLinesPerInch = 0;
};
inline constexpr int kHeadingChosen = -2;

BandLineProps bandLinePropsOf(const CKzDoc& doc, int cursorLine);

// A fixed height in its unit written as the dialog shows it: points with
// one decimal (the value is in tenths of a point), inches and centimetres
// with two (hundredths).
std::string formatLineHeight(int unit, int value);
// The height typed, in its unit (blanks skipped); empty when unreadable.
std::optional<int> parseLineHeight(int unit, std::string_view text);

// The proposed height of a line turned freeform: the tallest text's size
// (tenths of a point) on the line in the unit, else 12 points, 0.17 inch
// or 0.41 cm.
int defaultFreeformHeight(int unit, bool metric, int tallestTenths);

// Automatic, Points or Inches/Centimetres chosen: the height text follows
// into the new unit (converted from a fixed unit, proposed from Automatic),
// in whole report lines with snap to grid on.
void switchHeightUnit(BandLineProps& props, int unit, int tallestTenths);

// A step of the height's spin button (direction > 0 up): a point in
// points (on whole report lines with snap to grid on), else 0.10, kept
// within 0 and 99.99 inches' worth. False when the text is no height or
// the step goes nowhere.
bool stepLineHeight(BandLineProps& props, int direction);

// OK: the values written into every selected line; 0, or the message that
// keeps the dialog open (invalid height, no field, new page refused).
unsigned applyBandLineProps(CKzDoc& doc, const BandLineProps& props);

// ---- Band Line Justify ---------------------------------------------------

// The width a line's objects are justified in: the record width when
// records print several across and the line is a record line, else the
// printable width of the page, in the layout's pixels.
int justifyWidth(const CKzDoc& doc, int line, const UnitMetrics& metrics);

}  // namespace kz::layout
