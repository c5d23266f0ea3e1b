/*
 * Turns the pictures, embedded documents and background of an HTML page into image files and
 * answers the link for each. A drawn picture goes through the same steps each time: look up its
 * key, cut out the shown part, choose a file name no other key holds, encode, write, link. The
 * maps of links and names last as long as the object, so a repeated picture gets its first answer
 * again and two different ones do not share a name. Encoding scales first and then applies the
 * colour depth rules of the format. An empty byte string stands for a failed encoding throughout,
 * and an empty optional for no link.
 */
#include "drivers/kzhtml/picture_files.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "export/html_options.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"

namespace kz::kzhtml {
namespace {

// Writes an encoded image file and answers its link relative to the page;
// nothing when the image could not be encoded or written.
std::optional<std::string> writeLinkedImage(const std::string& page, const std::filesystem::path& file,
                                            const std::string& bytes) {
    // Empty bytes mean the encoding failed, so no file is made and no link can point at an empty
    // one.
    if (bytes.empty() || !files::writeFileAtomic(file, bytes)) return std::nullopt;
    std::string relative;
    makeRelativeLink(page, file.string(), &relative);
    return relative;  // a Linux path: UTF-8 already
}

// The library hands back the string given to EGifOpen as UserData. Answering the full length tells
// it that all bytes were taken; a smaller number would count as a write error.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// A GIF of at most 256 colours (median cut), through the GIF library.
std::string encodeGif(const QImage& source) {
    // Three bytes a pixel in red, green, blue order, with any transparency dropped. Rows are
    // fetched one by one because Qt pads each to a multiple of four bytes: 5 pixels take 15 bytes
    // but the next row starts at 16.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<GifByteType> red(n), green(n), blue(n), indexes(n);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            red[i] = line[x * 3];
            green[i] = line[x * 3 + 1];
            blue[i] = line[x * 3 + 2];
        }
    }
    // Holds the most colours allowed on the way in and the number found on the way out. The
    // palette is still passed on with all 256 entries below, as the library accepts only powers of
    // two for a colour map.
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &colours, red.data(), green.data(),
                          blue.data(), indexes.data(), palette.data()) != GIF_OK)
        return {};
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    if (!gif) return {};
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    // The map is set for the whole file, so the image itself passes none. The image is not
    // interlaced, which lets the rows follow from top to bottom.
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w) == GIF_OK;
    // The screen description took its own copy of the map, so this one is freed here whether or
    // not the writing went well.
    GifFreeMapObject(map);
    // Closing writes the file's end mark and releases the handle, so it runs after a failed row
    // too, and its own failure also voids the result.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? out : std::string();
}

std::string encodeWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {};
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool trueColour(const QImage& image) { return image.depth() >= 24; }

}  // namespace

// A width or height of 0 keeps the image's own size, as the background does. The format is
// compared exactly, in capitals; any other spelling ends up as PNG.
std::string encodeExportImage(const KzImage& stored, int width, int height, const std::string& format) {
    QImage image = stored.image;
    if (image.isNull()) return {};
    // Scaling comes before the depth rules because smooth scaling can turn an 8-bit image into a
    // deeper one, which would undo an earlier reduction.
    if (width > 0 && height > 0 && (width != image.width() || height != image.height()))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (format == "JPG") {
        // Neither 8 nor 24 bits: promoted to 24 bits.
        if (image.depth() != 8 && image.depth() != 24) image = image.convertToFormat(QImage::Format_RGB888);
        return encodeWithQt(image, "JPG");
    }
    if (format == "GIF") return encodeGif(image);
    if (format == "BMP") {
        // Threshold dithering takes the closest palette colour for each pixel, so flat areas stay
        // flat instead of being speckled.
        if (trueColour(image)) image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        return encodeWithQt(image, "BMP");
    }
    return encodeWithQt(image, "PNG");
}

std::optional<std::string> PictureFiles::pictureFile(const KzPictureRecord& r) {
    // These cases return before anything is remembered, so the same picture can still succeed once
    // the image routines have been handed over.
    if (!images_ || !images_->imageOf || r.image < 0 || !ctx_->outputName) return std::nullopt;
    const bool crop = r.cropWidth > 0 && r.cropHeight > 0;
    // Cropping needs both sides above 0 and wins over display mode 2. The mode is part of the key
    // and of the file name.
    const int mode = crop ? 1 : r.displayMode == 2 ? 2 : 0;
    const int width = r.width;
    // The width is in pixels already, the height in 1/720 inch; adding 360 rounds to the nearest
    // pixel. A height of 904 gives (86784 + 360) / 720 = 121.
    const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
    const auto key = std::make_tuple(static_cast<int>(r.image), width, height, mode);
    if (const auto it = written_.find(key); it != written_.end()) return it->second;
    // The entry is made empty before the picture is tried, so a return that leaves it empty also
    // records the failure and the key is not tried again. Later insertions into a map do not move
    // its entries, so the reference stays good.
    std::optional<std::string>& link = written_[key];
    const KzImage* stored = images_->imageOf(r.image);
    if (!stored || stored->image.isNull() || width <= 0 || height <= 0) return link;

    // The shown part: crop mode shows the top-left part of the crop rectangle.
    KzImage shown{stored->image, stored->crop};
    // The stored crop may reach past the image, so it is cut to it; if nothing is left, the whole
    // image is shown.
    QRect part = stored->crop.intersected(stored->image.rect());
    if (part.isEmpty()) part = stored->image.rect();
    // Changing the size keeps the top-left corner. A 200 x 100 part with a 50 x 300 crop becomes
    // 50 x 100.
    if (crop) part.setSize(QSize(std::min(r.cropWidth, part.width()), std::min(r.cropHeight, part.height())));
    if (part != stored->image.rect()) shown.image = stored->image.copy(part);

    const std::string page = ctx_->outputName;
    const HtmlImageTarget target = htmlImageTarget(ctx_->htmlOptions, page);
    // A picture file shown whole at its own size in zoom mode passes as its
    // own file: linked where it is when it is in the format already and not
    // every picture is copied, else converted under its own name.
    const std::string ownPath = r.path ? r.path : "";
    const bool ownSize = !ownPath.empty() && mode == 0 && part == stored->image.rect() && width == part.width() &&
                         height == part.height();
    const std::string_view ownName = files::fileNamePart(ownPath);
    const auto ownDot = ownName.rfind('.');
    const std::string_view ownExtension = ownDot == std::string_view::npos ? "" : ownName.substr(ownDot + 1);
    const auto linkOwnFile = [&] {
        std::string relative;
        makeRelativeLink(page, ownPath, &relative);
        return relative;
    };
    if (ownSize && !target.copyAll && codepage::equalNoCase(ownExtension, target.format)) return link = linkOwnFile();
    std::error_code ec;
    std::filesystem::create_directory(target.folder, ec);  // the last level only, as the options make it
    const std::string fileName = r.fileName ? r.fileName : "";
    std::string stem(files::fileNamePart(fileName));
    // Only the last extension goes: "logo.old.png" becomes "logo.old". A name that is only an
    // extension leaves an empty stem, for which the fallback steps in.
    if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    const std::string fallback = "picture " + std::to_string(r.image);
    // The n-th name (n > 1: another image had the first).
    const auto nameOf = [&](int n) {
        const std::string numbered = n > 1 ? stem + " (" + std::to_string(n) + ")" : stem;
        if (ownSize) return (numbered.empty() ? fallback : numbered) + "." + target.format;
        return exportPictureName(n > 1 ? numbered : fileName, mode, width, height, target.format, fallback);
    };
    std::string name = nameOf(1);
    // Another image under the same name (a picture field's records pass
    // their placeholder's name) gets a name of its own, not the other's file.
    for (int n = 2; !names_.emplace(name, key).second && names_[name] != key; ++n) name = nameOf(n);
    const std::filesystem::path file = target.folder / files::toNativePath(name);
    // The picture's own file is never written over with its converted copy.
    if (ownSize && std::filesystem::equivalent(file, files::toNativePath(ownPath), ec)) return link = linkOwnFile();
    link = writeLinkedImage(page, file, encodeExportImage(shown, width, height, target.format));
    return link;
}

std::optional<std::string> PictureFiles::embeddedFile(const KzEmbeddedRecord& r) {
    if (!r.item || !ctx_->outputName) return std::nullopt;
    const int width = r.width;
    const int height = static_cast<int>((static_cast<long long>(r.height) * 96 + 360) / 720);
    // The key holds the item's address, so two items with equal names and sizes still get separate
    // files.
    const EmbeddedKey key{r.item, width, height};
    if (const auto it = embeddedWritten_.find(key); it != embeddedWritten_.end()) return it->second;
    std::optional<std::string>& link = embeddedWritten_[key];
    if (width <= 0 || height <= 0) return link;
    const std::string page = ctx_->outputName;
    const HtmlImageTarget target = htmlImageTarget(ctx_->htmlOptions, page);
    std::error_code ec;
    std::filesystem::create_directory(target.folder, ec);
    // The item's name; another item of that name (or the same at another
    // size) gets one of its own.
    std::string stem = r.item->itemName.substr(0, 260);
    // A slash in the item's name would otherwise be read as a folder: "a/b" becomes "a_b".
    for (char& c : stem)
        if (c == '/' || c == '\\') c = '_';
    if (stem.empty() || stem == "." || stem == "..") stem = "Object";
    std::string name = stem + "." + target.format;
    for (int n = 2; !embeddedNames_.emplace(name, key).second && embeddedNames_[name] != key; ++n)
        name = stem + " (" + std::to_string(n) + ")." + target.format;
    // The picture is asked for at the final size, so the encoder scales it only if it comes back
    // at another one.
    const QImage image = gdi::embeddedFramePicture(r, QSize(width, height), Qt::white);
    link = writeLinkedImage(page, target.folder / files::toNativePath(name),
                            encodeExportImage(KzImage{image, image.rect()}, width, height, target.format));
    return link;
}

std::optional<std::string> PictureFiles::backgroundFile(const std::string& path) {
    if (!ctx_->outputName) return std::nullopt;
    const std::string page = ctx_->outputName;
    const HtmlImageTarget target = htmlImageTarget(ctx_->htmlOptions, page);
    const std::string_view name = files::fileNamePart(path);
    const auto dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // No link is answered when the file can serve as it is, the same answer as for a failure, so
    // the caller cannot tell the two apart.
    if (!target.copyAll && codepage::equalNoCase(extension, target.format)) return std::nullopt;
    gdi::ImageStore store;
    const int handle = store.decompressFile(files::toNativePath(path).string());
    const KzImage* image = handle >= 0 ? store.imageOf(handle) : nullptr;
    if (!image) return std::nullopt;
    // Encoded while the local store that gave the image still exists, and before the folder is
    // made, so a failed encoding leaves no empty folder behind.
    const std::string bytes = encodeExportImage(*image, 0, 0, target.format);
    if (bytes.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directory(target.folder, ec);
    const std::string stem(dot == std::string_view::npos ? name : name.substr(0, dot));
    const std::filesystem::path file = target.folder / files::toNativePath(stem + "." + target.format);
    if (!files::writeFileAtomic(file, bytes)) return std::nullopt;
    std::string link;
    makeRelativeLink(page, file.string(), &link);
    return link;
}

}  // namespace kz::kzhtml
