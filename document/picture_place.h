#pragma once
// A picture record placed into a box: its frame's size by its display mode
// (zoom keeps the image's shape, crop shows the image's top-left part at
// its own size, stretch fills the box), the part of the image shown, and
// the size kept in the record in hundredths of an inch (of a centimetre in
// a metric report), as the run reads it back into pixels.
#include <cstdint>

#include "document/report_data.h"
#include "platform/imaging/image_library.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

// The screen a layout's pixels are measured on.
struct PictureScreen {
    int pixelsPerInchX = 96, pixelsPerInchY = 96;
    bool metric = false;
};
PictureScreen pictureScreenOf(const CKzDoc& doc);

// Pixels as a stored size (the upper half of the stored word is kept, the
// size at least 1) and a stored size as pixels (at least 1).
std::uint32_t pictureSizeOf(std::uint32_t stored, int pixels, int dpi, bool metric);
int picturePixels(std::uint32_t stored, int dpi, bool metric);
// The record's frame size in pixels.
inline int pictureWidth(const PictureObject& p, const PictureScreen& s) {
    return picturePixels(p.xinch, s.pixelsPerInchX, s.metric);
}
inline int pictureHeight(const PictureObject& p, const PictureScreen& s) {
    return picturePixels(p.yinch, s.pixelsPerInchY, s.metric);
}

// The display modes a record stores.
inline int displayModeOf(const PictureObject& p) { return p.option & 0xFF; }

// PlaceImage: the record sized for a box of boxWidth x boxHeight pixels by
// its display mode from an image of the given size; the crop rectangle
// set (left as it was for an unknown mode). A box or image of no size
// changes nothing and answers false.
bool placePicture(PictureObject& p, const imaging::ImageInfo& image, int boxWidth, int boxHeight,
                  const PictureScreen& screen);

}  // namespace kz::doc
