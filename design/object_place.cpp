// Lines, boxes and pictures sized by their handles, and new lines, boxes
// and pictures placed by an outline. Each writes the document's records: a
// record's top is kept from the top of its band line, a picture's size in
// hundredths of the report's measure.
#include <algorithm>

#include "design/design_session.h"
#include "design/object_sizing.h"
#include "document/picture_place.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kPlacedObject = 0x0002u;
constexpr std::uint32_t kLineKind = 0x0040u, kBoxKind = 0x0100u;
constexpr std::uint8_t kLineStyle = 0x80, kVerticalStyle = 0x40, kAllBorders = 0x0F;
constexpr std::uint8_t kAlignedLeft = 16;

}  // namespace

bool DesignSession::resizeObject(int index, const Rect& r) {
    if (!open_ || index < 0 || index >= layout_.count()) return false;
    const DesignObject& o = layout_.object(index);
    if (!hasSizingHandles(o) || r == o.rect || r.width() < 1 || r.height() < 1) return false;
    const int line = std::min(layout_.lineAtY(std::max(r.top, 0)), doc_.lastBandLine);
    const int top = std::max(r.top - layout_.lineTop(line), 0);
    if (o.ref.source == Source::Picture) {
        // A zoomed picture keeps its shape: sized by one side only, with its
        // top where it was, it stays as it was.
        const doc::PictureObject& p = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
        const bool bothSides = r.width() != o.rect.width() && r.height() != o.rect.height();
        if (doc::displayModeOf(p) == 0 && r.top == o.rect.top && !bothSides) return false;
    }
    remember(UndoKind::Move);
    if (o.ref.source == Source::LineBox) {
        doc::BoxObject& b = doc_.boxes[static_cast<std::size_t>(o.ref.index)];
        b.left = r.left;
        b.width = r.width();
        b.line = static_cast<std::uint8_t>(line);
        b.top = top;
        // A horizontal line keeps its height (its pen's width).
        if (o.run.kind == run::ObjectKind::Box || o.run.edges == 0x40) b.height = r.height();
    } else if (o.ref.source == Source::Embedded || o.ref.source == Source::Chart) {
        placeGraphic(o, r);
    } else {
        doc::PictureObject& p = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
        p.left = r.left;
        p.line = static_cast<std::uint8_t>(line);
        p.top = top;
        placePictureIn(p, std::max(r.width() & ~1, 2), std::max(r.height() & ~1, 2));
    }
    cursor_.line = line;
    cursor_.x = r.left;
    cursor_.y = r.top;
    changed();
    return true;
}

void DesignSession::pictureEdited(int picture) {
    if (!open_ || picture < 0 || picture >= static_cast<int>(doc_.pictures.size())) return;
    takeFieldLayouts();
    changed();
    const int at = layout_.find({Source::Picture, picture});
    if (at < 0) return;
    const Rect r = layout_.object(at).rect;
    const int lastLine = std::min(layout_.lineAtY(r.bottom), doc::kMaxBandLinesInUse - 1);
    if (lastLine > doc_.lastBandLine) {
        doc_.EnsureBandLine(doc::kBandRecord, lastLine);
        changed();
    }
    currentRef_ = ObjectRef{Source::Picture, picture};
    cursor_.line = layout_.object(layout_.find(*currentRef_)).run.line;
    cursor_.x = r.left;
    cursor_.y = r.top;
    observer_.selectionChanged();
}

void DesignSession::chartInserted(int chart) {
    if (!open_) return;
    int at = layout_.find({Source::Chart, chart});
    if (at < 0) return;
    // The sheet hung the chart from the band lines there were; with the
    // lines now reaching down to it, it hangs from the one holding its top.
    const DesignObject placed = layout_.object(at);
    placeGraphic(placed, placed.rect);
    rebuild();
    if ((at = layout_.find({Source::Chart, chart})) < 0) return;
    currentRef_ = ObjectRef{Source::Chart, chart};
    const DesignObject& o = layout_.object(at);
    cursor_.line = o.run.line;
    cursor_.x = o.rect.left;
    cursor_.y = o.rect.top;
    observer_.selectionChanged();
}

int DesignSession::selectedPicture() const {
    if (selectedCount() != 1) return -1;
    const int i = firstSelected();
    return i >= 0 && layout_.object(i).ref.source == Source::Picture ? layout_.object(i).ref.index : -1;
}

void DesignSession::beginPlacing(Placing kind) {
    if (!open_) return;
    deselectAll();
    deselectLines();
    placing_ = kind;
    observer_.selectionChanged();
}

Rect DesignSession::outlineOf(Placing kind, int x1, int y1, int x2, int y2, bool& vertical) const {
    vertical = false;
    if (kind == Placing::Line) {
        if (snapToGrid) snapLineEnds(layout_, x1, y1, x2, y2);
        return outlinedLine(layout_, x1, y1, x2, y2, vertical);
    }
    Rect r = normalised(x1, y1, x2, y2);
    if (kind == Placing::Picture || kind == Placing::PictureField) return r;
    if (snapToGrid) r = snappedOutline(layout_, r);
    return kind == Placing::Box ? outlinedBox(r) : r;
}

Rect DesignSession::placingOutline(int x1, int y1, int x2, int y2) const {
    bool vertical = false;
    return outlineOf(placing_, x1, y1, x2, y2, vertical);
}

bool DesignSession::placeOutline(int x1, int y1, int x2, int y2) {
    const Placing kind = placing_;
    placing_ = Placing::None;
    if (!open_ || kind == Placing::None) return false;
    if (kind == Placing::Picture || kind == Placing::PictureField) {
        Rect r = normalised(std::max(x1, 0), std::max(y1, 0), std::max(x2, 0), std::max(y2, 0));
        pictureOutline_ = r;
        pictureFieldOutline_ = kind == Placing::PictureField;
        return true;
    }
    bool vertical = false;
    Rect r = outlineOf(kind, x1, y1, x2, y2, vertical);
    if (kind == Placing::Chart) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, layout_.width() - 1);
        if (r.width() < 2 || r.height() < 2) return false;  // a click outlines nothing
        chartOutline_ = r;
        return true;
    }
    doc::BoxObject b;
    b.align = kAlignedLeft;
    b.thickStyle = 0x01;
    b.shading = 255;
    b.shadeBg = 255;
    if (kind == Placing::Line) {
        b.flags = kLineKind | kPlacedObject;
        b.borders = static_cast<std::uint8_t>(kLineStyle | (vertical ? kVerticalStyle : 0));
        b.height = vertical ? r.height() : 1;
    } else {
        b.flags = kBoxKind | kPlacedObject;
        b.borders = kAllBorders;
        b.height = r.height();
    }
    r.right = std::min(r.right, layout_.width() - 1);
    // On the band line under its top; the lines down to the one under its
    // bottom come into use, as for a picture.
    const int line = std::min(layout_.lineAtY(std::max(r.top, 0)), doc::kMaxBandLinesInUse - 1);
    const int lastLine = std::min(layout_.lineAtY(std::max(r.bottom, 0)), doc::kMaxBandLinesInUse - 1);
    b.left = std::max(r.left, 0);
    b.width = std::max(r.width(), 1);
    b.line = static_cast<std::uint8_t>(line);
    b.top = std::max(r.top - layout_.lineTop(line), 0);
    // The undo's picture of the layout would take the new object away again.
    undo_.reset();
    undoKind_ = UndoKind::None;
    takeFieldLayouts();
    doc_.boxes.push_back(b);
    if (lastLine > doc_.lastBandLine) doc_.EnsureBandLine(doc::kBandRecord, lastLine);
    const ObjectRef ref{Source::LineBox, static_cast<int>(doc_.boxes.size()) - 1};
    changed();
    // The new object is the edit cursor's, not selected.
    currentRef_ = ref;
    cursor_.line = line;
    cursor_.x = b.left;
    cursor_.y = r.top;
    observer_.selectionChanged();
    return true;
}

void DesignSession::placePictureIn(doc::PictureObject& p, int width, int height) const {
    const doc::PictureScreen screen = doc::pictureScreenOf(doc_);
    const int handle = pictures_->decompressFile(p.path);
    const std::optional<imaging::ImageInfo> info = handle >= 0 ? pictures_->bitmapInfo(handle) : std::nullopt;
    if (info && doc::placePicture(p, *info, width, height, screen)) return;
    // Without its image the picture fills the box.
    p.xinch = doc::pictureSizeOf(p.xinch, width, screen.pixelsPerInchX, screen.metric);
    p.yinch = doc::pictureSizeOf(p.yinch, height, screen.pixelsPerInchY, screen.metric);
}

bool DesignSession::insertPicture(const std::string& path, const Rect& outline, int imageWidth, int imageHeight,
                                  int field) {
    if (!open_ || path.empty() || imageWidth <= 0 || imageHeight <= 0) return false;
    Rect r = outline;
    if (r.right - r.left < 9 || r.bottom - r.top < 9) {
        r.right = r.left + imageWidth - 1;
        r.bottom = r.top + imageHeight - 1;
    }
    const int width = std::max(r.width() & ~1, 2), height = std::max(r.height() & ~1, 2);
    const int line = std::min(layout_.lineAtY(std::max(r.top, 0)), doc::kMaxBandLinesInUse - 1);
    const int lastLine = std::min(layout_.lineAtY(r.top + height - 1), doc::kMaxBandLinesInUse - 1);
    doc::PictureObject p;
    p.align = kAlignedLeft;
    p.left = std::max(r.left, 0);
    p.line = static_cast<std::uint8_t>(line);
    p.top = std::max(r.top - layout_.lineTop(line), 0);
    p.path = path;
    if (field >= 0) p.field = field;
    // Zoomed into the outline: the image keeps its shape.
    if (!doc::placePicture(p, {imageWidth, imageHeight, 24}, width, height, doc::pictureScreenOf(doc_))) return false;
    // As a placed line or box: the undo's picture of the layout would take
    // the new picture away again.
    undo_.reset();
    undoKind_ = UndoKind::None;
    takeFieldLayouts();
    doc_.pictures.push_back(p);
    if (lastLine > doc_.lastBandLine) doc_.EnsureBandLine(doc::kBandRecord, lastLine);
    changed();
    currentRef_ = ObjectRef{Source::Picture, static_cast<int>(doc_.pictures.size()) - 1};
    cursor_.line = line;
    cursor_.x = p.left;
    cursor_.y = r.top;
    observer_.selectionChanged();
    return true;
}

}  // namespace kz::design
