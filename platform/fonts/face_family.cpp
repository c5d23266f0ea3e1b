#include "platform/fonts/face_family.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace kz::fonts {

FontFamily faceFamily(const std::vector<FontFamily>& installed, std::string_view face) {
    const auto it = std::find_if(installed.begin(), installed.end(),
                                 [&](const FontFamily& f) { return codepage::equalNoCase(f.face, face); });
    if (it != installed.end()) return *it;
    FontFamily family;
    family.face = std::string(face);
    family.drawFamily = codepage::toUtf8(face);
    return family;
}

}  // namespace kz::fonts
