/*
 * Works out how large a printed page appears on the screen at three zoom levels and how far it may
 * scroll. The setters only store page and screen values; recalc() turns them and the client size
 * into the size records, so it has to run again after a change. The current level then picks the
 * record that ranges, scroll steps and clicks work on. Scroll positions are in screen pixels, and
 * a negative one leaves a margin before the page.
 */
#include "app/preview_zoom.h"

#include <algorithm>
#include <cstdint>

namespace kz {

namespace {

// The product is formed in 64 bits so that it cannot overflow before the division; the quotient is
// truncated and a zero divisor gives 0.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>(static_cast<std::int64_t>(a) * b / c); }

}  // namespace

void PreviewZoom::setPage(int physicalWidth, int physicalHeight, int printerDpiX, int printerDpiY) {
    // A pair is taken only when both values are positive, otherwise the earlier pair stays, so
    // recalc() has no zero resolution to divide by.
    if (physicalWidth > 0 && physicalHeight > 0) physicalWidth_ = physicalWidth, physicalHeight_ = physicalHeight;
    if (printerDpiX > 0 && printerDpiY > 0) printerDpiX_ = printerDpiX, printerDpiY_ = printerDpiY;
}

void PreviewZoom::setScreen(int dpiX, int dpiY) {
    if (dpiX > 0 && dpiY > 0) screenDpiX_ = dpiX, screenDpiY_ = dpiY;
}

void PreviewZoom::recalc(int clientWidth, int clientHeight) {
    clientWidth_ = std::max(clientWidth, 1);
    clientHeight_ = std::max(clientHeight, 1);
    // The page's width in vertical printer units, so that the height keeps
    // the page's proportions when the printer's resolutions differ.
    const int width =
        printerDpiX_ == printerDpiY_ ? physicalWidth_ : mulDiv(physicalWidth_, printerDpiY_, printerDpiX_);
    ZoomRecord& one = zoom_[1];
    one.width = clientWidth_;
    // The default page of 10200 by 13200 in a client 850 wide becomes 850 * 13200 / 10200 = 1100
    // high.
    one.height = mulDiv(one.width, physicalHeight_, width);
    if (screenDpiX_ != screenDpiY_) one.height = mulDiv(one.height, screenDpiY_, screenDpiX_);
    zoom_[2].width = 2 * one.width;
    zoom_[2].height = 2 * one.height;
    // The whole page: as high as the client unless that is too wide.
    ZoomRecord& whole = zoom_[0];
    whole.height = clientHeight_;
    // The proportions come from level 1, which must be computed first. With level 1 at 850 by
    // 1100, a client 550 high gives a width of 425; one 1200 high gives 927, too wide, so level
    // 1's size is used instead.
    whole.width = mulDiv(whole.height, one.width, std::max(one.height, 1));
    if (whole.width > clientWidth_) {
        whole.width = clientWidth_;
        whole.height = one.height;
    }
    whole.scrollX = whole.scrollY = 0;
}

bool PreviewZoom::zoomIn() {
    if (level_ >= 2) return false;
    ++level_;
    return true;
}

bool PreviewZoom::zoomOut() {
    if (level_ <= 0) return false;
    --level_;
    return true;
}

bool PreviewZoom::clickAt(int x, int y, int pageLeft, int pageTop, int pageRight, int pageBottom) {
    if (x < pageLeft || x > pageRight || y < pageTop || y > pageBottom) return false;
    if (level_ == 2) {
        level_ = 0;
        return true;
    }
    const int oldWidth = std::max(pageRight - pageLeft + 1, 1), oldHeight = std::max(pageBottom - pageTop + 1, 1);
    // If the page goes from 400 to 800 wide with its left edge at 100, a click at x 200 hits page
    // point 100, which becomes 200, so the scroll position is 200 - 200 = 0.
    ZoomRecord& next = zoom_[level_ + 1];
    // The page point under the mouse, scaled to the closer level, with the
    // page scrolled so that it stays where it was clicked.
    next.scrollX = std::min(mulDiv(x - pageLeft, next.width, oldWidth) - x, 32767);
    next.scrollY = std::min(mulDiv(y - pageTop, next.height, oldHeight) - y, 32767);
    // The level changes before the ranges are read because horizontal() and vertical() describe
    // the current level, whose record is now next.
    ++level_;
    const ScrollRange h = horizontal(), v = vertical();
    next.scrollX = std::clamp(next.scrollX, h.min, h.max);
    next.scrollY = std::clamp(next.scrollY, v.min, v.max);
    return true;
}

void PreviewZoom::resetOffsets() {
    zoom_[2].scrollX = -(screenDpiX_ / 6);
    zoom_[2].scrollY = -(screenDpiY_ / 6);
    zoom_[1].scrollX = zoom_[1].scrollY = -4;
}

ScrollRange PreviewZoom::horizontal() const {
    if (level_ == 0) return {1, 100, 1};
    const ZoomRecord& z = zoom_[level_];
    const int sixth = screenDpiX_ / 6;
    // At 96 dpi a page 1600 wide in a client 800 wide scrolls from -16 to 816.
    return {-sixth, std::max(0, z.width - clientWidth_) + sixth, z.scrollX};
}

ScrollRange PreviewZoom::vertical() const {
    if (level_ == 0) return {1, 100, 1};
    const ZoomRecord& z = zoom_[level_];
    const int sixth = screenDpiY_ / 6;
    const int max = z.height > clientHeight_ ? z.height - clientHeight_ + sixth : sixth;
    return {-sixth, max, z.scrollY};
}

void PreviewZoom::scroll(bool vertical, ScrollCode code, int thumb) {
    if (level_ == 0) return;
    ZoomRecord& z = zoom_[level_];
    const int dpi = vertical ? screenDpiY_ : screenDpiX_;
    int line = vertical ? screenDpiY_ / 6 : screenDpiX_ / 10;
    int page = 2 * dpi;
    // At 96 dpi a line is 16 pixels down or 9 across and a page 192; level 2 doubles them as its
    // page is twice as large.
    if (level_ == 2) line *= 2, page *= 2;
    const ScrollRange r = vertical ? this->vertical() : horizontal();
    int& pos = vertical ? z.scrollY : z.scrollX;
    switch (code) {
    case ScrollCode::LineUp: pos = std::max(r.min, pos - line); break;
    case ScrollCode::PageUp: pos = std::max(r.min, pos - page); break;
    case ScrollCode::LineDown: pos = std::min(r.max, pos + line); break;
    case ScrollCode::PageDown: pos = std::min(r.max, pos + page); break;
    case ScrollCode::Top: pos = r.min; break;
    case ScrollCode::Bottom: pos = r.max; break;
    case ScrollCode::Thumb: pos = std::clamp(thumb, r.min, r.max); break;
    }
}

}  // namespace kz
