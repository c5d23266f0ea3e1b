#pragma once
// The preview's zoom and scroll arithmetic, apart from its window so that
// it is tested without one: the page's size on the screen at the three
// zoom levels (0 whole page, 1 page width, 2 twice the page width), the
// scroll ranges and steps, and the scroll positions kept per level.
namespace kz {

// One zoom level's page size in screen pixels and its scroll position.
struct ZoomRecord {
    int height = 0, width = 0;
    int scrollX = 0, scrollY = 0;
};

struct ScrollRange {
    int min = 0, max = 0, pos = 0;
};

// How a scroll moves.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

class PreviewZoom {
public:
    // The printer page in printer pixels and resolutions, and the screen's.
    void setPage(int physicalWidth, int physicalHeight, int printerDpiX, int printerDpiY);
    void setScreen(int dpiX, int dpiY);

    // RecalcZoomSizes: level 1 as wide as the client, level 2 twice that,
    // level 0 the whole page within the client.
    void recalc(int clientWidth, int clientHeight);

    const ZoomRecord& record(int level) const { return zoom_[clamp(level)]; }
    int level() const { return level_; }
    void setLevel(int level) { level_ = clamp(level); }
    bool zoomIn();   // false at level 2
    bool zoomOut();  // false at level 0

    // A click on the page (x, y in the client; the page as drawn from
    // pageLeft, pageTop to pageRight, pageBottom): at the closest level
    // back to the whole page, else one level closer with the clicked point
    // of the page kept under the mouse. False for a click beside the page.
    bool clickAt(int x, int y, int pageLeft, int pageTop, int pageRight, int pageBottom);

    // ResetOutputOffsets: level 2 scrolled to minus a sixth of an inch, level 1 to -4.
    void resetOffsets();

    // The scroll bars at the current level (level 0: 1 to 100 at 1).
    ScrollRange horizontal() const;
    ScrollRange vertical() const;
    // ScrollPreview: moves the current level's position; nothing at level 0.
    void scroll(bool vertical, ScrollCode code, int thumb = 0);

private:
    static int clamp(int level) { return level < 0 ? 0 : level > 2 ? 2 : level; }
    ZoomRecord zoom_[3];
    int level_ = 1;
    int clientWidth_ = 0, clientHeight_ = 0;
    int physicalWidth_ = 10200, physicalHeight_ = 13200;  // Letter at 1200 dpi
    int printerDpiX_ = 1200, printerDpiY_ = 1200;
    int screenDpiX_ = 96, screenDpiY_ = 96;
};

}  // namespace kz
