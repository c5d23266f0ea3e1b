/*
 * Loads picture files into memory, keeps them under integer handles and writes them out again.
 * decompressFile reads the file whole, has Qt decode it from memory and passes the image to add,
 * which gives out the handle that the other methods take. Page drivers come in through
 * driverFuncs, whose one function looks handles up in the shared instance(). Failures are returned
 * as kImg codes, in the same int that otherwise carries a handle or 0.
 */
#include "platform/gdi/image_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <cerrno>
#include <limits>

#include "platform/imaging/image_errors.h"

namespace kz::gdi {
namespace {

// Reads a whole regular file; its error code otherwise. Opened without
// blocking, so that a FIFO named as a picture cannot hang the run.
int readPictureFile(const std::string& path, std::int64_t maxBytes, QByteArray& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return imaging::kImgCannotRead;
    struct stat st {};
    int result = 0;
    // The check is made on the open descriptor and not on the path, so it holds for the very file
    // that is read, even if the name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = imaging::kImgCannotRead;
    } else if (st.st_size > maxBytes) {
        result = imaging::kImgNoMemory;
    } else {
        out.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, static_cast<std::size_t>(out.size() - done));
            // A signal may interrupt the read before a byte arrives; that is no failure, and the
            // read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        // A file that shrank while it was read is taken as read.
        out.resize(done);
    }
    ::close(fd);
    return result;
}

// A plain function, as the driver table needs a pointer without an object. Images kept in a store
// other than instance() are not found through it.
const KzImage* lookUp(std::int32_t handle) { return ImageStore::instance().imageOf(handle); }

}  // namespace

ImageStore& ImageStore::instance() {
    static ImageStore store;
    return store;
}

const KzImageFuncs& ImageStore::driverFuncs() {
    static const KzImageFuncs funcs{lookUp};
    return funcs;
}

int ImageStore::decompressFile(const std::string& path) {
    QByteArray bytes;
    if (const int error = readPictureFile(path, limits_.maxFileBytes, bytes)) return error;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes decide the format, so a picture with the wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        // At most the first 16 bytes are used to tell the kinds apart. The order matters: a format
        // known as not read here is reported first, then a missing plugin, and what remains counts
        // as a bad format.
        const std::string_view head(bytes.constData(), static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), 16)));
        if (imaging::isFormatNotReadHere(path, head)) return imaging::kImgFormatNotHere;
        // A kind whose reader is an optional plugin that is not installed
        // is said as such, not as a damaged file.
        const std::string kind = imaging::optionalReaderKind(path, head);
        if (!kind.empty() && !QImageReader::supportedImageFormats().contains(QByteArray::fromStdString(kind)))
            return imaging::kImgReaderMissing;
        return imaging::kImgBadFormat;
    }
    // The size the header claims is checked before the pixels are made.
    const QSize size = reader.size();
    // The product is taken in 64 bits, as 65536 x 65536 would overflow an int. An image of 12,000
    // x 12,000 has 144,000,000 pixels and passes the default limit.
    if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > limits_.maxPixels)
        return imaging::kImgNoMemory;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return reader.error() == QImageReader::UnsupportedFormatError ? imaging::kImgBadFormat : imaging::kImgNoBitmap;
    // Checked again on the decoded image, because a reader may not know the size beforehand, and
    // the first check is then passed over.
    if (static_cast<std::int64_t>(image.width()) * image.height() > limits_.maxPixels) return imaging::kImgNoMemory;
    return add(std::move(image));
}

int ImageStore::add(QImage image) {
    if (image.isNull()) return imaging::kImgNoBitmap;
    // Stops before the counter would overflow; handles are not reused, so deleting images does not
    // make room here.
    if (next_ == std::numeric_limits<int>::max()) return imaging::kImgNoMemory;
    auto entry = std::make_unique<KzImage>();
    // The rectangle must be taken before the image is moved away in the next step.
    entry->crop = image.rect();
    entry->image = std::move(image);
    const int handle = next_++;
    images_.emplace(handle, std::move(entry));
    return handle;
}

// The pointer stays good while other images are added, since each KzImage has its own allocation;
// it ends with deleteBitmap for that handle.
const KzImage* ImageStore::imageOf(int handle) const {
    const auto it = images_.find(handle);
    return it == images_.end() ? nullptr : it->second.get();
}

std::optional<imaging::ImageInfo> ImageStore::bitmapInfo(int handle) const {
    const KzImage* image = imageOf(handle);
    if (!image) return std::nullopt;
    return imaging::ImageInfo{image->image.width(), image->image.height(), image->image.depth()};
}

int ImageStore::setCropRect(int handle, const imaging::CropRect& rect) {
    const auto it = images_.find(handle);
    if (it == images_.end()) return imaging::kImgNoBitmap;
    KzImage& image = *it->second;
    // The right and bottom edges lie outside the rectangle, while QRect counts its corner point as
    // inside, hence the - 1: left 10 and right 20 give a width of 10.
    const QRect wanted(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    const QRect cut = wanted.intersected(image.image.rect());
    // A rectangle of no size or wholly outside the image brings the whole image back. One partly
    // outside is trimmed: 50 to 300 on an image 100 wide keeps columns 50 to 99.
    image.crop = cut.isEmpty() ? image.image.rect() : cut;
    return 0;
}

int ImageStore::deleteBitmap(int handle) { return images_.erase(handle) ? 0 : imaging::kImgNoBitmap; }

// Writes all the pixels whatever crop is set. Any failure to write, an unknown extension included,
// gives kImgCannotCreate.
int ImageStore::saveBitmap(int handle, const std::string& path) {
    const KzImage* kept = imageOf(handle);
    if (!kept || kept->image.isNull()) return imaging::kImgNoBitmap;
    return savePictureFile(kept->image, path) ? 0 : imaging::kImgCannotCreate;
}

bool savePictureFile(const QImage& image, const std::string& path) {
    if (image.isNull()) return false;
    const QString name = QString::fromStdString(path);
    // The extension alone picks the format, in lower case, so that a name ending in .PNG is
    // written as png.
    const QByteArray kind = QFileInfo(name).suffix().toLower().toLatin1();
    QSaveFile file(name);
    if (kind.isEmpty() || !file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, kind.constData())) {
        // Drops the temporary file, so the target keeps its old content; only commit() puts the
        // new file in its place.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace kz::gdi
