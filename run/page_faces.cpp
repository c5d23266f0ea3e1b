/*
 * Turns the report's face list into the fixed-size entries of the driver's font table and looks
 * names up in that list; the lookup builds the table too, just to learn how many numbers it may
 * give out.
 */
#include "run/page_faces.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/kz_doc.h"
#include "platform/codepage/codepage.h"
#include "platform/fonts/face_family.h"
#include "run/report_fonts.h"

namespace kz::run {

namespace {

KzFontFace faceOf(const std::string& name) {
    KzFontFace f{};
    // A name too long for the field is cut, leaving room for the terminating zero.
    std::snprintf(f.face, sizeof f.face, "%s", name.c_str());
    f.flags = 1;
    f.lineDraw = name == kLineDrawFace ? 1 : 0;
    return f;
}

}  // namespace

std::vector<KzFontFace> reportPageFaces(const CKzDoc& doc) {
    std::vector<KzFontFace> faces;
    for (const std::string& face : doc.content.fontFaces)
        if (!face.empty() && faces.size() < 256) faces.push_back(faceOf(face));
    if (faces.empty()) faces.push_back(faceOf(std::string(fonts::kEmptyListFace)));
    return faces;
}

int reportFaceNumber(const CKzDoc& doc, std::string_view face) {
    const std::vector<std::string>& faces = doc.content.fontFaces;
    if (faces.empty()) return codepage::equalNoCase(face, fonts::kEmptyListFace) ? 0 : -1;
    // (a number past the driver's table would draw in its first face)
    const int limit = static_cast<int>(reportPageFaces(doc).size());
    // Stays inside the list: leaving out empty names can only shorten the table, and a list of
    // nothing but empty names still gives one entry.
    for (int i = 0; i < limit; ++i) {
        const std::string& f = faces[static_cast<std::size_t>(i)];
        if (!f.empty() && codepage::equalNoCase(f, face)) return i;
    }
    return -1;
}

int courierFaceOf(const std::vector<KzFontFace>& faces) {
    // The whole name must match, letter case included, so "Courier New" is passed over.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (std::strncmp(faces[i].face, "Courier", sizeof faces[i].face) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace kz::run
