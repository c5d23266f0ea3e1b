#pragma once
// Reports of older revisions after they are read: their paper codes become
// paper sizes, their field pictures gain the alignment the old revisions
// implied, their font styles their new bit order, and positions saved at
// another screen resolution are rescaled to the current one.
#include <cstdint>
#include <span>

namespace kz::doc {

// Paper codes after the conversion.
inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperExecutive = 7;
inline constexpr int kPaperA4 = 9;

struct PaperSize {
    int paperCode = kPaperLetter;
    int pageLength = 2794;  // tenths of a millimetre, portrait
    int pageWidth = 2159;
};

// matchesPageSize: the stored length equals the paper's for the report's
// measures (1 hundredths of an inch, 0 tenths of a millimetre) and
// orientation; false for any other measurement setting.
bool matchesPageSize(int measurementSetting, bool landscape, int length, int inchPortrait, int inchLandscape,
                     int metricPortrait, int metricLandscape);

// DetectPaperSize: old paper codes 3 to 6 by the old table, codes above 6
// as letter; codes 0 to 2 by recognising the stored page length (low 16
// bits; 3 to 6 standing for those papers' lengths), letter when none
// matches.
PaperSize DetectPaperSize(int oldPaperCode, std::int32_t storedLength, int measurementSetting, bool landscape);

// ConvertOldFieldPicture: a date field's old layouts 2 and 3 by the date
// order (0-3) the reader kept, with left alignment when none is set;
// numbers right-aligned; others unchanged.
std::uint32_t ConvertOldFieldPicture(std::uint32_t typeFlags, std::uint32_t picture, int dateOrder);

// ConvertOldFontStyle: underline and italic traded places in the low three
// style bits (revisions before 7.1); the other bits stay.
std::uint32_t ConvertOldFontStyle(std::uint32_t style);

// The characters per inch of compressed print from its setting: 10 for a
// value below 4 or above 30.
int CompressedCharsPerInch(int setting);
// The point size (tenths) of an object of a report without a printer: the
// whole number 120 / characters per inch, times 10.
int PointSizeForPitch(int charsPerInch);

// A position of an object as the rescaling reads and writes it.
struct SavedPosition {
    int left = 0, right = 0;
    int column = 0;
    int lineHeight = 0;
    bool lineOrBox = false;
};

// RescaleObjectPositions: positions saved at another screen resolution
// scaled to the current one (column and line pixels of the report's pitch
// and line spacing). A saved resolution of 0 is taken as the current one.
void RescaleObjectPositions(std::span<SavedPosition> objects, int savedX, int savedY, int charsPerInch,
                            int linesPerInch, int screenX, int screenY);

}  // namespace kz::doc
