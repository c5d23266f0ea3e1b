// The page output's embedded-document record (ordinal 27): the item's
// cached picture in its frame as its display mode shows it - zoomed to fit
// with its proportions kept, cropped to the part the container shows, or
// stretched over the frame. An item without a picture readable here (its
// program is not on this system) prints as a frame with its name.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "drivers/kzpd/qt_page_output.h"
#include "platform/gdi/embedded_item.h"

namespace kz::kzpd {

namespace {

constexpr int kMaxCoordinate = 32767;
// The frame's picture is drawn at twice the layout's resolution, within a
// pixel budget.
constexpr double kFramePixelsPerInch = 192;
constexpr double kMaxFramePixels = 16'000'000;
constexpr int kDisplayCrop = 1, kDisplayStretch = 2;

QImage framePicture(const KzEmbeddedRecord& r, double screenDpi) {
    double w = r.width * kFramePixelsPerInch / screenDpi, h = r.height * kFramePixelsPerInch / 720.0;
    if (w * h > kMaxFramePixels) {
        const double f = std::sqrt(kMaxFramePixels / (w * h));
        w *= f, h *= f;
    }
    QImage image(std::max(1, static_cast<int>(std::lround(w))), std::max(1, static_cast<int>(std::lround(h))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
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
            const QSizeF fit = QSizeF(shown.size()).scaled(frame.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(QPointF((frame.width() - fit.width()) / 2, (frame.height() - fit.height()) / 2), fit),
                        shown);
        }
        return image;
    }
    p.setPen(QPen(Qt::darkGray, 4));
    p.drawRect(frame.adjusted(2, 2, -2, -2));
    if (!r.item->name.empty()) {
        QFont font = p.font();
        font.setPixelSize(std::clamp(image.height() / 4, 6, 36));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(frame.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromLatin1(r.item->name.c_str()));
    }
    return image;
}

}  // namespace

int QtPageOutput::embeddedImage(const KzEmbeddedRecord& r) {
    const auto key =
        std::make_tuple(r.item, r.width, r.height, r.displayMode, r.extentX, r.extentY, r.shownWidth, r.shownHeight);
    if (const auto it = embeddedImages_.find(key); it != embeddedImages_.end()) return it->second;
    const int handle = -2 - static_cast<int>(embeddedImages_.size());
    const double screenDpi = context().screenDpiX > 0 ? context().screenDpiX : 96;
    pictures_.emplace(std::make_tuple(handle, 0, 0), framePicture(r, screenDpi));
    embeddedImages_.emplace(key, handle);
    return handle;
}

bool QtPageOutput::embedded(const KzEmbeddedRecord& r) {
    const auto in = [](int v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!pageOpen() || !in(r.x) || !in(r.y) || !in(r.width) || !in(r.height)) return false;
    if (!drawing() || !r.item || r.width == 0 || r.height == 0) return true;
    const HeldPicture held{embeddedImage(r), r.x, r.y, r.width, r.height, 0, 0};
    if (preview_) {
        current_.picture(held);
        return true;
    }
    drawPicture(held);
    return !deviceFailed();
}

}  // namespace kz::kzpd
