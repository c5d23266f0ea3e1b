#include "design/view/layout_painter.h"

#include <QRegion>
#include <algorithm>
#include <cmath>

#include "design/hit_test.h"
#include "design/view/layout_charts.h"
#include "design/view/layout_pictures.h"
#include "document/kz_doc.h"
#include "platform/gdi/embedded_item.h"
#include "model/composite.h"
#include "platform/fonts/face_family.h"
#include "platform/dialogs/color_table.h"
#include "run/field_values.h"
#include "run/pass/run_from_document.h"

namespace kz::design {

namespace {

QRect qrect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

QColor colourOf(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QColor tableColour(int index) {
    if (index <= 0 || index >= 16) return Qt::black;  // 0: the window-text colour
    return colourOf(kColorTable[index].rgb);
}

// Fills a handle of 6 by 6 pixels with its top left at (x, y).
void handle(QPainter& p, int x, int y) { p.fillRect(x, y, 6, 6, Qt::black); }

}  // namespace

const LayoutFonts::Face& LayoutPainter::faceOf(const DesignObject& o) const {
    const std::string name(fonts::reportFace(doc_.content.fontFaces, o.run.font));
    return layoutFonts().face(name, o.run.style, std::max(o.run.pointSize, 10),
                              session_.layout().metrics().pixelsPerInchY);
}

QFont LayoutPainter::fontOf(const DesignObject& o) const { return faceOf(o).font; }

std::string LayoutPainter::textOf(const DesignObject& o) const {
    if (o.run.kind == run::ObjectKind::Text) return o.run.text;
    const CKzComposite* model = doc_.RecordModel();
    const FieldEntry* e = model ? model->GetFieldEntry(o.run.field) : nullptr;
    if (!e) return {};
    if (options_.fieldNames) return e->name;
    // A number, date or time shows its picture (its point, marks and date
    // parts where they print, as long as its text prints); the others a
    // sample of their width in Xs.
    std::string picture = run::fieldPicture(*model, *e, run::runSettingsOf(doc_, *model).format);
    if (!picture.empty()) return picture;
    const int width = std::clamp(e->displayWidth > 0 ? e->displayWidth : e->width, 1, 254);
    return std::string(static_cast<std::size_t>(width), (e->valueType() & kFfNumeric) ? '9' : 'X');
}

void LayoutPainter::paint(QPainter& p, const QRect& clip) const {
    p.fillRect(clip, Qt::white);
    if (!session_.isOpen()) return;
    const DesignLayout& layout = session_.layout();
    // Beyond the report's right edge.
    if (clip.right() >= layout.width())
        p.fillRect(QRect(QPoint(layout.width(), clip.top()), clip.bottomRight()), QColor(208, 208, 208));
    // New-page lines: a dashed line across the middle of the line.
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (int i = 0; i <= layout.lastLine(); ++i) {
        const run::RunLine& l = layout.line(i);
        if (!(l.flags & run::kLineNewPage)) continue;
        const int y = l.bottom - l.height / 2;
        p.drawLine(clip.left(), y, clip.right(), y);
    }
    for (const DesignObject& o : layout.objects())
        if (o.run.kind == run::ObjectKind::Box && qrect(o.rect).intersects(clip)) paintLineBox(p, o);
    for (const DesignObject& o : layout.objects())
        if (o.run.kind == run::ObjectKind::Line && qrect(o.rect).adjusted(0, -8, 0, 8).intersects(clip))
            paintLineBox(p, o);
    for (const DesignObject& o : layout.objects()) {
        if (o.run.kind != run::ObjectKind::Picture && o.run.kind != run::ObjectKind::Embedded) continue;
        if (qrect(o.rect).intersects(clip)) paintPicture(p, o);
    }
    // Charts at their frames, from sample data; while a run goes on (it
    // has the record model) only their frames.
    for (const DesignObject& o : layout.objects()) {
        if (o.run.kind != run::ObjectKind::Chart || !qrect(o.rect).intersects(clip)) continue;
        const auto at = static_cast<std::size_t>(o.ref.index);
        if (at >= doc_.charts.size()) continue;
        if (doc_.runActive) {
            p.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(qrect(o.rect).adjusted(0, 0, -1, -1));
            continue;
        }
        if (const QPicture* chart = layoutCharts().picture(doc_.charts[at].record, o.rect.width(), o.rect.height()))
            p.drawPicture(QPoint(o.rect.left, o.rect.top), *chart);
    }
    if (options_.grid) paintGrid(p, clip);
    paintTexts(p, clip);
    for (const DesignObject& o : layout.objects())
        if (o.selected) paintMarks(p, o);
}

void LayoutPainter::paintPicture(QPainter& p, const DesignObject& o) const {
    const QRect r = qrect(o.rect);
    if (o.run.kind == run::ObjectKind::Embedded && o.run.item) {
        // The document's cached picture, shown as the record shows it.
        KzEmbeddedRecord record{};
        record.item = o.run.item;
        record.width = r.width(), record.height = r.height();
        record.displayMode = o.run.displayMode;
        record.extentX = o.run.extentX, record.extentY = o.run.extentY;
        record.shownWidth = o.run.shownWidth, record.shownHeight = o.run.shownHeight;
        record.drawAspect = o.run.drawAspect;
        p.drawImage(r.topLeft(), gdi::embeddedFramePicture(record, r.size()));
        return;
    }
    const QImage* image = nullptr;
    QRect part;
    std::string fieldName;
    if (o.run.kind == run::ObjectKind::Picture && o.ref.index >= 0 &&
        o.ref.index < static_cast<int>(doc_.pictures.size())) {
        const doc::PictureObject& picture = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
        const CKzComposite* model = doc_.RecordModel();
        if (picture.field && model && *picture.field >= 0 && *picture.field < static_cast<int>(model->fields.size()))
            fieldName = model->fields[static_cast<std::size_t>(*picture.field)]->name;
        std::vector<std::filesystem::path> folders;
        if (!doc_.pathName.empty()) folders.push_back(doc_.pathName.parent_path());
        if (!doc_.imageDirectory.empty()) folders.push_back(doc_.imageDirectory);
        image = layoutPictures().image(picture.path, folders);
        if (image) {
            part = image->rect();
            // A cropped picture shows its crop rectangle's part.
            if ((picture.option & 0xFF) == 1)
                part = QRect(QPoint(picture.source[0], picture.source[1]),
                             QPoint(picture.source[2] - 1, picture.source[3] - 1))
                           .intersected(image->rect());
        }
    }
    if (image && !part.isEmpty()) {
        p.drawImage(r, *image, part);
        if (fieldName.empty()) return;
    }
    // A picture whose file cannot be read: its frame and its name; a
    // picture field over its placeholder: its frame and its field's name.
    p.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(QFont());
    const std::string name = o.run.item ? o.run.item->name : !fieldName.empty() ? fieldName : o.run.fileName;
    p.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere,
               QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void LayoutPainter::paintLineBox(QPainter& p, const DesignObject& o) const {
    const int t = std::max(o.run.penWidth, 1);
    const QColor line = colourOf(o.run.lineColour);
    const Rect& r = o.rect;
    if (o.run.kind == run::ObjectKind::Line) {
        if (o.run.edges != 0x40)  // horizontal: the rectangle's top row is its lowest, thickness grows upward
            p.fillRect(r.left, r.top - t + 1, r.width(), t, line);
        else
            p.fillRect(r.left, r.top, t, r.height(), line);
        return;
    }
    int l = r.left, top = r.top, w = r.width(), h = r.height();
    if (o.run.edges & 4) p.fillRect(l, top, w, t, line), top += t, h -= t;
    if (o.run.edges & 1) p.fillRect(l, top, t, h, line), l += t, w -= t;
    if (o.run.edges & 2) p.fillRect(l + w - t, top, t, h, line), w -= t;
    if (o.run.edges & 8) p.fillRect(l, top + h - t, w, t, line), h -= t;
    if (w <= 0 || h <= 0) return;
    const QRect inner(l, top, w, h);
    const bool back = o.run.backColour != 0xFF000000u;
    if (o.run.fillPattern == 255) {
        if (back) p.fillRect(inner, colourOf(o.run.backColour));
        return;
    }
    if (back) p.fillRect(inner, colourOf(o.run.backColour));
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    static const Qt::BrushStyle shades[] = {Qt::Dense6Pattern, Qt::Dense5Pattern, Qt::Dense4Pattern,
                                            Qt::Dense3Pattern, Qt::Dense2Pattern, Qt::Dense1Pattern};
    const int f = o.run.fillPattern;
    const Qt::BrushStyle style = f < 100 ? hatches[std::clamp(f, 0, 5)] : shades[std::clamp(f - 100, 0, 5)];
    p.fillRect(inner, QBrush(colourOf(o.run.fillColour), style));
}

void LayoutPainter::paintTexts(QPainter& p, const QRect& clip) const {
    const DesignLayout& layout = session_.layout();
    for (const DesignObject& o : layout.objects())
        if (!o.graphic() && !o.selected && qrect(o.rect).intersects(clip)) paintText(p, o, false);
    if (session_.selectedCount() == 0) return;
    // A selected object paints its background over what lies under it;
    // the others it covers are drawn again inside that background, so that
    // an overlapped neighbour stays in sight (both print), and the selected
    // ones over them.
    QRegion cleared;
    for (const DesignObject& o : layout.objects()) {
        if (o.graphic() || !o.selected || !qrect(o.rect).intersects(clip)) continue;
        const QRect background = selectedBackground(o);
        p.fillRect(background, Qt::white);
        cleared += background;
    }
    if (cleared.isEmpty()) return;
    p.save();
    p.setClipRegion(cleared, Qt::IntersectClip);
    for (const DesignObject& o : layout.objects())
        if (!o.graphic() && !o.selected && cleared.intersects(qrect(o.rect))) paintText(p, o, false);
    p.restore();
    for (const DesignObject& o : layout.objects())
        if (!o.graphic() && o.selected && qrect(o.rect).intersects(clip)) paintText(p, o, true);
}

std::pair<double, double> LayoutPainter::textSpan(const DesignObject& o) const {
    const QRect r = qrect(o.rect);
    const bool framed = o.run.kind == run::ObjectKind::Field && options_.fieldNames;
    // A text stands where the run puts it: a right-aligned or centred one
    // by its measured width from its box's right edge or middle.
    const double width = LayoutFonts::width(faceOf(o), textOf(o));
    double x = r.left() + (framed ? 1 : 0);
    if (o.run.kind == run::ObjectKind::Text && o.run.alignment == run::Alignment::Right)
        x = r.right() + 1 - width;
    else if (o.run.kind == run::ObjectKind::Text && o.run.alignment == run::Alignment::Centre)
        x = r.left() + (r.width() - width) / 2;
    return {x, width};
}

int LayoutPainter::textBaseline(const DesignObject& o) const {
    // The line's baseline row is the last above the baseline: the glyphs
    // stand on the row below it, as on the page.
    return std::min(session_.layout().line(o.run.line).baseline, o.run.bottom - o.run.descent) + 1;
}

QRect LayoutPainter::textBox(const DesignObject& o) const {
    const QRect r = qrect(o.rect);
    if (!session_.fixedHeightLine(o.run.line)) return r;
    // On a line of fixed height a text stands on its baseline with its
    // descenders below it, as it prints: its box is its font's, which may
    // reach past the line, not the line's (whose bottom the baseline is).
    const QRawFont& raw = faceOf(o).raw;
    const int baseline = textBaseline(o);
    const int ascent = static_cast<int>(std::ceil(raw.ascent()));
    const int descent = static_cast<int>(std::ceil(raw.descent()));
    return QRect(QPoint(r.left(), baseline - ascent - 1), QPoint(r.right(), baseline + descent));
}

QRect LayoutPainter::selectedBackground(const DesignObject& o) const {
    const QRect r = textBox(o);
    if (o.run.kind == run::ObjectKind::Field && options_.fieldNames) return r;
    // As wide as its text when the text is wider than its box: a text is
    // drawn whole, as it prints.
    const auto [x, width] = textSpan(o);
    const int left = std::min(r.left(), static_cast<int>(std::floor(x)));
    const int right = std::max(r.right(), static_cast<int>(std::ceil(x + width)));
    return QRect(QPoint(left, r.top()), QPoint(right, r.bottom()));
}

void LayoutPainter::paintText(QPainter& p, const DesignObject& o, bool selectedPass) const {
    const QRect r = textBox(o);
    const QColor colour = tableColour(o.run.colourIndex);
    const bool framed = o.run.kind == run::ObjectKind::Field && options_.fieldNames;
    QRect textRect = r;
    if (framed && !selectedPass) {
        p.setPen(QPen(colour, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        textRect = r.adjusted(1, 1, -1, -1);
    }
    const LayoutFonts::Face& face = faceOf(o);
    const std::string text = textOf(o);
    const double x = textSpan(o).first;
    p.setPen(colour);
    const int baseline = textBaseline(o);
    p.save();
    if (framed) p.setClipRect(textRect);
    LayoutFonts::draw(p, face, text, x, std::min(baseline, r.bottom() + 1));
    p.restore();
}

void LayoutPainter::paintMarks(QPainter& p, const DesignObject& o) const {
    const Rect& r = o.rect;
    const int h = r.height();
    p.setBrush(Qt::NoBrush);
    if (o.run.kind == run::ObjectKind::Line) {
        const int g = o.run.penWidth / 2;
        if (o.run.edges != 0x40) {
            handle(p, r.left - 3, r.top + 1 - g - 3);
            handle(p, r.right - 2, r.top + 1 - g - 3);
        } else {
            handle(p, r.left - 3, r.top - 3);
            handle(p, r.left - 3, r.top + h - 3);
        }
        return;
    }
    if (o.graphic()) {
        // A zoomed picture or embedded document is sized by its corners only.
        const bool corners = (o.run.kind == run::ObjectKind::Picture || o.run.kind == run::ObjectKind::Embedded) &&
                             o.run.displayMode == 0;
        const int mx = r.left + (r.width() >> 1) - 3, my = r.top + (h >> 1) - 3;
        for (int x : {r.left - 3, mx, r.right - 2})
            for (int y : {r.top - 3, my, r.top + h - 3})
                if ((x != mx || y != my) && (!corners || (x != mx && y != my))) handle(p, x, y);
        return;
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    const QRect box = textBox(o);
    p.drawRect(QRect(QPoint(box.left(), box.top() + 1), QPoint(box.right(), box.bottom() - 1)));
    if (isSizableField(o)) {
        handle(p, r.left - 3, r.top + h / 2 - 3);
        handle(p, r.right - 2, r.top + h / 2 - 3);
    }
}

void LayoutPainter::paintGrid(QPainter& p, const QRect& clip) const {
    const DesignLayout& layout = session_.layout();
    const int c = layout.columnWidth(), s = layout.linePixels();
    p.setPen(Qt::black);
    for (int x = (std::max(clip.left() - 1, 0) / c + 1) * c; x <= clip.right(); x += c) {
        for (int i = 0; i <= layout.lastLine(); ++i) {
            const run::RunLine& l = layout.line(i);
            if (l.bottom < clip.top()) continue;
            if (l.bottom - l.height > clip.bottom()) break;
            if (l.heightUnit == 0) {
                p.drawPoint(x, l.baseline);
                continue;
            }
            for (int y = l.bottom - l.height; y <= l.bottom && y <= clip.bottom(); y += s) p.drawPoint(x, y);
        }
    }
}

void LayoutPainter::paintCursor(QPainter& p, bool shown) const {
    if (!shown || !session_.isOpen()) return;
    const EditCursor& c = session_.cursor();
    const DesignLayout& layout = session_.layout();
    // On a band line of fixed height the caret is one report line tall,
    // ending at the cursor's y; elsewhere it is as tall as the band line,
    // standing on its bottom. A caret is never drawn taller than 32 pixels:
    // on a line of large type a full-height bar would hide the text it marks.
    constexpr int tallestCaret = 32;
    if (session_.fixedHeightLine(c.line)) {
        const int h = std::min({layout.linePixels(), c.y - layout.lineTop(c.line) + 1, tallestCaret});
        p.fillRect(c.x, c.y - h + 1, 2, std::max(h, 1), QColor(0, 0, 160));
        return;
    }
    const int h = std::clamp(layout.line(c.line).height, 1, tallestCaret);
    p.fillRect(c.x, layout.line(c.line).bottom - h + 1, 2, h, QColor(0, 0, 160));
}

void LayoutPainter::paintOverlay(QPainter& p, const MouseTracker& tracker, int edgeY) const {
    const DesignLayout& layout = session_.layout();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    switch (tracker.mode()) {
    case MouseTracker::Mode::RubberBand: {
        const Rect r = tracker.rubberBand();
        if (r.width() >= 3 || r.height() >= 3) p.drawRect(qrect(r));
        break;
    }
    case MouseTracker::Mode::Moving:
        for (const DesignObject& o : layout.objects())
            if (o.selected) p.drawRect(qrect(o.rect.moved(tracker.dragDx(), tracker.dragDy())));
        break;
    case MouseTracker::Mode::SizingWidth:
    case MouseTracker::Mode::SizingObject: p.drawRect(qrect(tracker.sizingOutline())); break;
    case MouseTracker::Mode::Placing: p.drawRect(qrect(tracker.placingOutline())); break;
    case MouseTracker::Mode::Idle: break;
    }
    if (edgeY >= 0) p.drawLine(0, edgeY, layout.width(), edgeY);
}

}  // namespace kz::design
