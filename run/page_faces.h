#pragma once
// The faces a report hands the page driver: its face list as the driver's
// font table (a list without a face gives the one face its objects are
// shown in), object font numbers fitted to that table, and the face the
// driver measures a line without text in. The page job and the design view
// take them from here, so that both measure a line in the same fonts.
#include <string_view>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"

namespace kz {
class CKzDoc;
}

namespace kz::run {

// The report's faces in their order (at most 256, empty names left out).
std::vector<KzFontFace> reportPageFaces(const CKzDoc& doc);
// The number of a face in the report's face list as its objects number
// theirs (letter case ignored; an empty list has kEmptyListFace as 0); -1
// for a face the list does not have, or one past the driver's table.
int reportFaceNumber(const CKzDoc& doc, std::string_view face);
// A font number the table does not have draws in its first face.
inline int fittedFont(int font, int faces) { return font >= 0 && font < faces ? font : 0; }
// The face "Courier" of the table, -1 when it has none: the driver's font
// for text that comes without one.
int courierFaceOf(const std::vector<KzFontFace>& faces);
// The font a line without text is measured in: "Courier", else the first.
inline int lineDefaultFont(const std::vector<KzFontFace>& faces) {
    const int courier = courierFaceOf(faces);
    return courier >= 0 ? courier : 0;
}

}  // namespace kz::run
