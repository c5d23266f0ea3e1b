#pragma once
// The image store: the image library of the program on Qt. Picture files
// are decoded by QImageReader (BMP, PNG, JPEG, GIF, and TIFF and TGA
// through Qt's image-format plugins) into images kept under a handle; page
// drivers reach them by handle through the table of driverFuncs(), handed
// over by the driver's pwImgFuncs. A file must be a regular file within the size
// limit, and its image within the pixel limit, before a byte is decoded.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/imaging/image_library.h"

// A decoded image as page drivers see it: the pixels and the part shown.
struct KzImage {
    QImage image;
    QRect crop;  // within the image; the whole image unless set
};

namespace kz::gdi {

struct ImageLimits {
    std::int64_t maxFileBytes = 256LL << 20;
    std::int64_t maxPixels = 150'000'000;  // about 12,000 x 12,000
};

class ImageStore : public imaging::ImageLibrary {
public:
    explicit ImageStore(ImageLimits limits = {}) : limits_(limits) {}

    // The process's store, the one handed to page drivers.
    static ImageStore& instance();
    // The table a page driver takes with pwImgFuncs: it looks images up in
    // instance(). It lives as long as the process.
    static const KzImageFuncs& driverFuncs();

    int decompressFile(const std::string& path) override;
    std::optional<imaging::ImageInfo> bitmapInfo(int handle) const override;
    int setCropRect(int handle, const imaging::CropRect& rect) override;
    int deleteBitmap(int handle) override;
    // The whole image written through a file beside the target renamed
    // over it, so a failed write leaves no half-written file.
    int saveBitmap(int handle, const std::string& path) override;

    // Keeps an image made in memory (the clipboard, a converted picture):
    // its handle, or an error code for an empty image.
    int add(QImage image);
    // The image of a handle; null for an unknown one.
    const KzImage* imageOf(int handle) const;
    int count() const { return static_cast<int>(images_.size()); }

private:
    ImageLimits limits_;
    std::unordered_map<int, std::unique_ptr<KzImage>> images_;
    int next_ = 0;  // never reused: a kept handle never names another image
};

// A picture written to a file of its name's kind, through a file beside it
// renamed over it: false when the name gives no kind Qt writes or the
// write failed (the old file then stays whole).
bool savePictureFile(const QImage& image, const std::string& path);

}  // namespace kz::gdi
