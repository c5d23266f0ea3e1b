#pragma once
// The fonts of a report of an older revision: its objects named the old
// printer's fonts by number. Each becomes a face the machine has, through
// the printer-font mapping file (kzdfif.ini): per printer driver a list of
// faces for each of the 32 old font numbers, or without a driver one list
// by the report's pitch. Texts are turned from the OEM character set unless
// the line-draw face draws them, and the chain marks of the objects are
// worked out again from their columns.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/report_data.h"

namespace kz::doc {

// The face that draws the OEM line-drawing characters as they stand.
inline constexpr std::string_view kLineDrawFace = "Darevez-AD";

// What the machine offers the conversion: the mapping file and the faces
// installed. The default has neither.
class OldReportFontSource {
public:
    virtual ~OldReportFontSource() = default;
    virtual std::filesystem::path mappingFile() const { return {}; }
    virtual std::vector<std::string> installedFaces() const { return {}; }
};

OldReportFontSource& noOldReportFontSource();

// The characters per inch of a report without a printer driver from its
// stored pitch: 2 is compressed print (the mapping's [None] "CompPitch"),
// 0 or 10 is 10, any other 12.
int OldReportCharsPerInch(int storedPitch, int compressedPitch);

// ConvertOldReportFonts: the objects' font numbers (the attribute's high
// bits from revision 4 on; the font byte before) become faces of the
// report's face list picked through the mapping among the installed faces;
// without a driver every object takes point size 120 / pitch and font 0
// first. Texts are converted from OEM unless drawn by the line-draw face;
// the chain marks follow (UpdateChainedTextFlags); output kind 1 becomes 0.
void ConvertOldReportFonts(ReportContent& c, std::string_view driverName, const OldReportFontSource& fonts);

// UpdateChainedTextFlags: in layout order (band line, then column) an
// object starts its own text (status 0x02) when nothing is before it on
// its line, when the one before starts its own text as read, or when the
// one before does not end where it begins; else it continues that text. A
// field's length is its display width.
void UpdateChainedTextFlags(ReportContent& c);

}  // namespace kz::doc
