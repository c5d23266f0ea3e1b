/*
 * Turns the storage of an embedded object into a name and a picture, and paints the two into a
 * frame. embeddedItemOf takes the name from one stream and tries the presentation streams in turn
 * through presentationBitmap, which steps over the stream's own header and leaves the bitmap to
 * dibImage. EmbeddedItemCache keeps the result under the object's address. A stream that cannot be
 * read gives an empty name or a null image instead of an error, and embeddedFramePicture has a
 * fallback for each.
 */
#include "platform/gdi/embedded_item.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace kz::gdi {

namespace {

constexpr std::uint32_t kClipboardDib = 8;
constexpr std::size_t kCompObjHeader = 28;
constexpr std::size_t kBitmapFileHeader = 14;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kLongestName = 255;

// Little-endian words read within the stream only.
class Reader {
public:
    explicit Reader(const storage::Bytes& b) : b_(b) {}
    bool u32(std::uint32_t& v) {
        if (b_.size() - at_ < 4 || at_ > b_.size()) return false;
        v = std::uint32_t(b_[at_]) | std::uint32_t(b_[at_ + 1]) << 8 | std::uint32_t(b_[at_ + 2]) << 16 |
            std::uint32_t(b_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // Compares n with what is left instead of adding it to at_, so a huge length from a damaged
    // stream cannot wrap around. at_ therefore never passes the end, which left() relies on.
    bool skip(std::uint64_t n) {
        if (n > b_.size() - at_) return false;
        at_ += static_cast<std::size_t>(n);
        return true;
    }
    std::size_t at() const { return at_; }
    std::size_t left() const { return b_.size() - at_; }

private:
    const storage::Bytes& b_;
    std::size_t at_ = 0;
};

// Puts the word together byte by byte, so p needs no alignment; the caller must have checked that
// four bytes are there.
std::uint32_t word32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A device-independent bitmap (header, colours, bits) as a bitmap file
// that QImageReader reads, its size checked from the header first.
QImage dibImage(const std::uint8_t* dib, std::size_t size) {
    if (size < 40) return {};
    const std::uint32_t headerSize = word32(dib);
    if (headerSize < 40 || headerSize > size) return {};
    const std::int64_t width = static_cast<std::int32_t>(word32(dib + 4));
    const std::int64_t height = static_cast<std::int32_t>(word32(dib + 8));
    const unsigned bits = dib[14] | dib[15] << 8;
    const std::uint32_t compression = word32(dib + 16);
    const std::uint32_t used = word32(dib + 32);
    // A negative height marks a bitmap stored top row first. Only the pixel count needs the
    // absolute value; the header goes on to the reader unchanged.
    const std::int64_t absHeight = height < 0 ? -height : height;
    if (width <= 0 || absHeight == 0 || width * absHeight > kMaxPresentationPixels) return {};
    // A colour count of zero means the full palette for the depth. With 8 bits and a 40-byte
    // header that is 256 entries of 4 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint64_t colours = used ? used : bits <= 8 ? (1u << bits) : 0;
    std::uint64_t offset = kBitmapFileHeader + headerSize + colours * 4;
    // A 40-byte header is followed by three 4-byte colour masks in this mode; longer headers hold
    // the masks within themselves.
    if (compression == kBitFields && headerSize == 40) offset += 12;
    if (offset > kBitmapFileHeader + size) return {};
    QByteArray file(static_cast<qsizetype>(kBitmapFileHeader), '\0');
    file[0] = 'B', file[1] = 'M';
    const std::uint32_t total = static_cast<std::uint32_t>(kBitmapFileHeader + size);
    for (int i = 0; i < 4; ++i) {
        // Both words go in low byte first: the file's size at byte 2 and the start of the pixels
        // at byte 10.
        file[2 + i] = static_cast<char>(total >> (8 * i));
        file[10 + i] = static_cast<char>(static_cast<std::uint32_t>(offset) >> (8 * i));
    }
    file.append(reinterpret_cast<const char*>(dib), static_cast<qsizetype>(size));
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "BMP");
    reader.setAllocationLimit(static_cast<int>(kMaxPresentationPixels * 4 / (1024 * 1024)));
    return reader.read();
}

std::string userTypeOf(const storage::Bytes& compObj) {
    Reader r(compObj);
    std::uint32_t length = 0;
    // The length is checked against the bytes left before the string is made, so a false length
    // gives an empty name and not a read past the stream.
    if (!r.skip(kCompObjHeader) || !r.u32(length) || length == 0 || length > kLongestName || length > r.left())
        return {};
    std::string name(reinterpret_cast<const char*>(compObj.data() + r.at()), length);
    name.resize(std::strlen(name.c_str()));  // up to its terminating zero
    return name;
}

}  // namespace

QImage presentationBitmap(const storage::Bytes& stream) {
    Reader r(stream);
    std::uint32_t marker = 0, format = 0, deviceSize = 0, dataSize = 0, skipWord = 0;
    if (!r.u32(marker)) return {};
    if (marker != 0xFFFFFFFFu && marker != 0xFFFFFFFEu) return {};  // none, or a registered format by name
    if (!r.u32(format) || format != kClipboardDib) return {};
    // The size counts its own four bytes, so 4 means that no device data follows, and anything
    // smaller is damage that would make the subtraction wrap.
    if (!r.u32(deviceSize) || deviceSize < 4 || !r.skip(deviceSize - 4)) return {};
    for (int i = 0; i < 6; ++i)  // aspect, index, advise flags, reserved, width, height
        if (!r.u32(skipWord)) return {};
    if (!r.u32(dataSize) || dataSize > r.left()) return {};
    return dibImage(stream.data() + r.at(), dataSize);
}

KzEmbeddedItem embeddedItemOf(const storage::Element& object) {
    KzEmbeddedItem item;
    item.itemName = object.name;
    // The literal is split because a hex escape takes every hex digit after it: joined up, the C
    // of CompObj would become part of the escape.
    if (const storage::Element* c = object.find("\x01"
                                                "CompObj");
        c && !c->isStorage)
        item.name = userTypeOf(c->data);
    for (const storage::Element& e : object.children) {
        if (e.isStorage || e.name.rfind("\x02"
                                        "OlePres",
                                        0) != 0)
            continue;
        item.presentation = presentationBitmap(e.data);
        // A stream in another format or a damaged one leaves the picture null, and the loop goes
        // on to the next; the first readable one wins.
        if (!item.presentation.isNull()) break;
    }
    return item;
}

QImage embeddedFramePicture(const KzEmbeddedRecord& r, QSize size, QColor background) {
    constexpr int kDisplayCrop = 1, kDisplayStretch = 2;
    // At least one pixel each way, since a QImage of zero size is null and could not be painted
    // on.
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    if (!r.item) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, image.width(), image.height());
    const QImage& shown = r.item->presentation;
    if (!shown.isNull()) {
        if (r.displayMode == kDisplayStretch) {
            p.drawImage(frame, shown);
        } else if (r.displayMode == kDisplayCrop) {
            // The part the container shows: its shown size of its extent,
            // from the top-left corner.
            const double fx = r.extentX > 0 && r.shownWidth > 0 ? std::min(1.0, double(r.shownWidth) / r.extentX) : 1;
            const double fy = r.extentY > 0 && r.shownHeight > 0 ? std::min(1.0, double(r.shownHeight) / r.extentY) : 1;
            p.drawImage(frame, shown, QRectF(0, 0, shown.width() * fx, shown.height() * fy));
        } else {
            // A picture of 200 x 100 in a frame of 100 x 100 becomes 100 x 50 and is centred 25
            // pixels down; the background stays visible above and below it.
            const QSizeF fit = QSizeF(shown.size()).scaled(frame.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(QPointF((frame.width() - fit.width()) / 2, (frame.height() - fit.height()) / 2), fit),
                        shown);
        }
        return image;
    }
    p.setPen(QPen(Qt::darkGray, 4));
    // The pen is 4 wide and centred on its line, so an inset of 2 keeps the whole stroke inside
    // the image.
    p.drawRect(frame.adjusted(2, 2, -2, -2));
    if (!r.item->name.empty()) {
        QFont font = p.font();
        // A quarter of the height within 6 to 36 pixels: 100 high gives 25, 200 high gives 36.
        font.setPixelSize(std::clamp(image.height() / 4, 6, 36));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(frame.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromLatin1(r.item->name.c_str()));
    }
    return image;
}

// The key is the element's address, so the element must stay in place until release(), which also
// ends the life of the returned pointers. An object without a readable picture is kept too and is
// not decoded again.
const KzEmbeddedItem* EmbeddedItemCache::itemOf(const storage::Element& object) {
    std::unique_ptr<KzEmbeddedItem>& item = items_[&object];
    if (!item) item = std::make_unique<KzEmbeddedItem>(embeddedItemOf(object));
    return item.get();
}

}  // namespace kz::gdi
