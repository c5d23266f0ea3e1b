// The page output's embedded-document record (ordinal 27): the item's
// cached picture in its frame as its display mode shows it - zoomed to fit
// with its proportions kept, cropped to the part the container shows, or
// stretched over the frame. An item without a picture readable here (its
// program is not on this system) prints as a frame with its name.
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

QImage framePicture(const KzEmbeddedRecord& r, double screenDpi) {
    double w = r.width * kFramePixelsPerInch / screenDpi, h = r.height * kFramePixelsPerInch / 720.0;
    if (w * h > kMaxFramePixels) {
        const double f = std::sqrt(kMaxFramePixels / (w * h));
        w *= f, h *= f;
    }
    return gdi::embeddedFramePicture(r, QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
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
