/*
 * Converts between face names and their numbers in a report's list, and picks the family that
 * draws a face. The numbers are list positions, so entries must keep their order once handed out;
 * faceNumber only appends.
 */
#include "platform/fonts/face_family.h"

#include <algorithm>

#include "platform/codepage/codepage.h"

namespace kz::fonts {

std::string_view reportFace(const std::vector<std::string>& faces, int index) {
    if (faces.empty()) return kEmptyListFace;
    return faces[index >= 0 && static_cast<std::size_t>(index) < faces.size() ? static_cast<std::size_t>(index) : 0];
}

std::optional<std::uint8_t> faceNumber(std::vector<std::string>& faces, std::string_view face) {
    constexpr std::size_t kMaxFaces = 255;
    // Case counts here, unlike in faceFamily: "arial" beside "Arial" gets its own entry.
    auto it = std::find(faces.begin(), faces.end(), face);
    if (it != faces.end()) return static_cast<std::uint8_t>(it - faces.begin());
    if (faces.empty()) {
        if (face == kEmptyListFace) return 0;  // what every object has already
        faces.emplace_back(kEmptyListFace);
    }
    // A full list numbers its faces 0 to 254, which fits the one-byte result.
    if (faces.size() >= kMaxFaces) return std::nullopt;
    faces.emplace_back(face);
    return static_cast<std::uint8_t>(faces.size() - 1);
}

FontFamily faceFamily(const std::vector<FontFamily>& installed, std::string_view face) {
    const auto it = std::find_if(installed.begin(), installed.end(),
                                 [&](const FontFamily& f) { return codepage::equalNoCase(f.face, face); });
    if (it != installed.end()) return *it;
    // The fields not set here keep their defaults, such as an outline font of any size.
    FontFamily family;
    family.face = std::string(face);
    family.drawFamily = codepage::toUtf8(face);
    return family;
}

}  // namespace kz::fonts
