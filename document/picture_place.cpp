/*
 * Converts picture frames between pixels and the size words a record stores. Placement works in
 * pixels first, then converts each axis with its own resolution. Writing and reading must use the
 * same resolution and unit, or the frame changes size.
 */
#include "document/picture_place.h"

#include <algorithm>

#include "document/kz_doc.h"

namespace kz::doc {

PictureScreen pictureScreenOf(const CKzDoc& doc) {
    PictureScreen s;
    // A resolution of 0 stored in a damaged report reads as the usual 96.
    s.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    s.pixelsPerInchY = doc.content.screen.y > 0 ? doc.content.screen.y : 96;
    // Any value but 1, 0 included, counts as metric.
    s.metric = doc.measuringSystem != 1;
    return s;
}

std::uint32_t pictureSizeOf(std::uint32_t stored, int pixels, int dpi, bool metric) {
    dpi = std::max(dpi, 1);
    // Adding half the divisor rounds to nearest: 50 pixels at 96 dpi give (5000 + 48) / 96 = 52,
    // and picturePixels turns 52 back into (4992 + 50) / 100 = 50.
    const long long v = (static_cast<long long>(pixels) * (metric ? 254 : 100) + dpi / 2) / dpi;
    // The cap keeps an oversized value from spilling into the preserved upper half.
    return (stored & 0xFFFF0000u) | static_cast<std::uint32_t>(std::clamp<long long>(v, 1, 0xFFFF));
}

int picturePixels(std::uint32_t stored, int dpi, bool metric) {
    const long long v = static_cast<long long>(stored & 0xFFFF) * std::max(dpi, 1);
    return std::max(static_cast<int>(metric ? (v + 127) / 254 : (v + 50) / 100), 1);
}

bool placePicture(PictureObject& p, const imaging::ImageInfo& image, int boxWidth, int boxHeight,
                  const PictureScreen& screen) {
    if (image.width <= 0 || image.height <= 0 || boxWidth <= 0 || boxHeight <= 0) return false;
    const imaging::Placement placed =
        imaging::placeImage(displayModeOf(p), image.width, image.height, boxWidth, boxHeight);
    p.xinch = pictureSizeOf(p.xinch, placed.width, screen.pixelsPerInchX, screen.metric);
    p.yinch = pictureSizeOf(p.yinch, placed.height, screen.pixelsPerInchY, screen.metric);
    if (placed.crop) p.source = {placed.crop->left, placed.crop->top, placed.crop->right, placed.crop->bottom};
    return true;
}

}  // namespace kz::doc
