#pragma once
// The image library as the program sees it: picture files decoded into
// image handles, their size and crop rectangle, and freeing them. The run
// and the document reach it only through this seam; the image store on Qt
// (platform/gdi/image_store.h) is the real one, and noImageLibrary()
// answers "not available" (-100) to every decoding. Handles are signed
// 32-bit numbers; 0 and above are images, negative values error codes.
// Handles are never cut to 16 bits and never reused within a process, so a
// page that keeps a handle cannot draw another picture by mistake.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kz::imaging {

// Error codes the program interprets.
inline constexpr int kImgNoMemory = -1;
inline constexpr int kImgCannotRead = -2;  // the file cannot be opened for reading
inline constexpr int kImgCannotOpen = -4;
inline constexpr int kImgCannotCreate = -6;
inline constexpr int kImgBadFormat = -7;  // not a picture format the library reads
inline constexpr int kImgDiskFull = -9;
inline constexpr int kImgNoBitmap = -11;  // any other: the file holds no usable bitmap
inline constexpr int kImgNoLibrary = -100;

// Size and depth of a decoded image, in image pixels.
struct ImageInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// A crop rectangle in image pixels: left and top included, right and
// bottom excluded.
struct CropRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CropRect&) const = default;
};

class ImageLibrary {
public:
    virtual ~ImageLibrary() = default;
    // Decodes a picture file: its handle, or an error code.
    virtual int decompressFile(const std::string& /*path*/) { return kImgNoLibrary; }
    // The image's size and depth; nothing for an unknown handle.
    virtual std::optional<ImageInfo> bitmapInfo(int /*handle*/) const { return std::nullopt; }
    // Sets the part of the image drawn (cut to the image): 0, or an error code.
    virtual int setCropRect(int /*handle*/, const CropRect& /*rect*/) { return kImgNoLibrary; }
    // Frees the image: 0, or an error code for an unknown handle.
    virtual int deleteBitmap(int /*handle*/) { return kImgNoLibrary; }
    // IMG_save_bitmap: writes the image to a picture file of the kind its
    // name's extension gives: 0, or an error code.
    virtual int saveBitmap(int /*handle*/, const std::string& /*path*/) { return kImgNoLibrary; }
};

// The shared library that has no images.
inline ImageLibrary& noImageLibrary() {
    static ImageLibrary none;
    return none;
}

// Display modes of a picture in its frame.
enum class DisplayMode { Zoom = 0, Crop = 1, Stretch = 2 };

// A picture's size in its box and the part of the image shown.
struct Placement {
    int width = 0, height = 0;
    std::optional<CropRect> crop;  // nothing: the crop rectangle stays as it was
};

// placeImage: an image of W x H pixels placed in a box of BW x BH pixels by
// its display mode. Zoom keeps the aspect (the box's and the image's shapes
// compared in whole percent; the height fills on a tie), crop shows the
// top-left part at its own size, stretch fills the box; another mode gives
// 25 x 25 and leaves the crop rectangle alone.
inline Placement placeImage(int mode, int w, int h, int bw, int bh) {
    Placement p;
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) {
        p.width = std::max(bw, 0), p.height = std::max(bh, 0);
        p.crop = CropRect{0, 0, std::max(w, 0), std::max(h, 0)};
        return p;
    }
    const long long W = w, H = h, BW = bw, BH = bh;
    switch (mode) {
    case 0: {
        const long long rImage = W * 100 / H, rBox = BW * 100 / BH;
        if (rBox >= rImage) {
            p.height = bh;
            const long long q = BH * W / H, rem = BH * W % H;
            p.width = static_cast<int>(q + (rem > H / 2 ? 1 : 0));
        } else {
            p.width = bw;
            const long long q = BW * H / W, rem = BW * H % W;
            p.height = static_cast<int>(q + (rem > W / 2 ? 1 : 0));
        }
        p.crop = CropRect{0, 0, w, h};
        break;
    }
    case 1:
        p.width = std::min(w, bw), p.height = std::min(h, bh);
        p.crop = CropRect{0, 0, p.width, p.height};
        break;
    case 2:
        p.width = bw, p.height = bh;
        p.crop = CropRect{0, 0, w, h};
        break;
    default: p.width = p.height = 25; break;
    }
    return p;
}

}  // namespace kz::imaging
