/*
 * Paints the band lines beside the layout and turns mouse input on them into line selection or a
 * height change. Painting subtracts the view's vertical scroll from layout positions; the mouse
 * handlers add it back through layoutY(). A left press starts either an edge drag or a line
 * selection, moves carry it on, and the release ends it. The commands' busy flag is set for the
 * length of the gesture, which keeps a second press or a context menu out. Selection, cursor and
 * line heights live in the session, not here.
 */
#include "design/view/band_strip.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "design/view/design_view.h"
#include "model/composite.h"
#include "services/band_colours.h"
#include "services/text_helpers.h"

namespace kz::design {

namespace {

// A free entry's extent shows gray.
QColor bandColourOf(int band) {
    // The lowest byte is red: 0x0080FF gives red 255, green 128, blue 0.
    const std::optional<std::uint32_t> rgb = bandColour(band);
    if (!rgb) return {160, 160, 160};
    return {static_cast<int>(*rgb & 0xFF), static_cast<int>((*rgb >> 8) & 0xFF), static_cast<int>((*rgb >> 16) & 0xFF)};
}

}  // namespace

BandStrip::BandStrip(DesignView& view) : QWidget(&view), view_(view) {
    setObjectName("bandView");
    setAutoFillBackground(false);
    // The small system font of the strip's names.
    QFont small = font();
    // The size must be set in pixels: paintEvent() starts shrinking names from pixelSize(), which
    // is -1 for a font sized in points.
    small.setPixelSize(11);
    setFont(small);
}

int BandStrip::layoutY(int stripY) const { return view_.toLayout({0, stripY}).y(); }

void BandStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    const DesignSession& s = view_.session_;
    if (!s.isOpen()) return;
    const DesignLayout& layout = s.layout();
    const int scrollY = view_.verticalScrollBar()->value();
    const auto rowOf = [&](int y) { return y - scrollY; };
    const int right = width() - 1;
    // Fills and names stay left of this column; the strip right of it holds the condition mark and
    // the height markers.
    const int label = right - 11;
    const CKzDoc& doc = view_.doc_;
    for (int i = 0; i <= layout.lastLine(); ++i) {
        const int top = rowOf(layout.lineTop(i)), bottom = rowOf(layout.lineBottom(i) + 1) - 1;
        if (bottom < 0) continue;
        // Relies on lines running from top to bottom: the first one below the strip ends the pass.
        if (top > height()) break;
        const int band = layout.line(i).band;
        const int baseline = rowOf(layout.line(i).baseline);
        QColor fill = view_.commands_.options.colouredBands ? bandColourOf(band) : QColor(192, 192, 192);
        // Selection wins over the cursor's shading when a line has both.
        if (s.isLineSelected(i))
            fill = palette().color(QPalette::Highlight);
        else if (s.cursor().line == i)
            fill = fill.darker(115);
        p.fillRect(0, top, label, bottom - top + 1, fill);
        if (layout.line(i).condition >= 0) {
            p.setPen(Qt::black);
            p.drawText(right - 10, baseline, QStringLiteral("?"));
        }
        // The test for the last line comes first, so that line i + 1 is read only where it exists.
        const bool lastOfBand = i == layout.lastLine() || layout.line(i + 1).band != band;
        if (!lastOfBand) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawLine(0, baseline, label, baseline);
            continue;
        }
        p.setPen(Qt::black);
        p.drawLine(0, bottom, right, bottom);
        std::optional<std::string> group;
        // Both ranges lead to the same group entries: bands 23 and 73 each give level 3. Other
        // bands give -1 and are named without a group.
        const int level = band >= 20 && band <= 27 ? band - 20 : band >= 70 && band <= 77 ? band - 70 : -1;
        if (level >= 0 && doc.RecordModel())
            if (const FieldEntry* e =
                    doc.RecordModel()->GetFieldEntry(doc.groups[static_cast<std::size_t>(level)].field))
                group = e->name;
        p.setPen(s.isLineSelected(i) ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
        p.save();
        // The clip holds the name inside its own line; restore() lifts it before the next line is
        // painted.
        p.setClipRect(0, top, label, bottom - top + 1);
        // A name wider than the label area is drawn smaller, down to 8
        // pixels, so that it shows whole where it can.
        const QString name = QString::fromStdString(bandName(band, group));
        QFont f = font();
        // Starting at 11 pixels, the size can drop to 10, 9 and 8; a name still too wide at 8 is
        // cut by the clip.
        for (int px = f.pixelSize(); px > 8 && QFontMetrics(f).horizontalAdvance(name) > label - 2; --px)
            f.setPixelSize(px - 1);
        p.setFont(f);
        p.drawText(1, baseline, name);
        p.setFont(font());
        p.restore();
    }
    // The height markers of fixed-height lines: a triangle at each edge.
    p.setPen(QColor(0, 0, 255));
    for (int i = 0; i <= layout.lastLine(); ++i) {
        if (layout.line(i).heightUnit == 0) continue;
        const int top = rowOf(layout.lineTop(i)), bottom = rowOf(layout.lineBottom(i) + 1) - 1;
        if (bottom < 0 || top > height()) continue;
        p.drawLine(right - 9, top, right, top);
        p.drawLine(right - 9, bottom - 1, right, bottom - 1);
        // Rows of 8, 6, 4 and 2 pixels make each triangle, narrowing from the edge towards the
        // middle of the line.
        for (int r = 0; r < 4; ++r) {
            p.drawLine(right - 8 + r, top + 1 + r, right - 1 - r, top + 1 + r);
            p.drawLine(right - 8 + r, bottom - 2 - r, right - 1 - r, bottom - 2 - r);
        }
    }
    // Drawn last, so that the divider runs unbroken across the fills and band separators.
    p.setPen(Qt::white);
    p.drawLine(right - 11, 0, right - 11, height());
    p.setPen(QColor(85, 85, 85));
    p.drawLine(right - 12, 0, right - 12, height());
}

void BandStrip::mousePressEvent(QMouseEvent* event) {
    DesignSession& s = view_.session_;
    if (event->button() != Qt::LeftButton || !s.isOpen() || view_.commands_.busy) return;
    view_.commands_.endLineMarking();
    const int y = layoutY(event->position().toPoint().y());
    int line = -1;
    // Edges are tried before lines, so a press that grabs one leaves the selection alone.
    if (const int edge = s.edgeAt(y, &line)) {
        dragging_ = true;
        topEdge_ = edge == 1;
        dragLine_ = line;
        dragY_ = y;
        view_.commands_.busy = true;
        // The view paints the dotted line, reading its place from dragLineY().
        view_.viewport()->update();
        return;
    }
    // A position past the last line counts as the last line.
    line = std::min(s.layout().lineAtY(y), s.layout().lastLine());
    // Leaving here, before anything is deselected, keeps the selection when a free line is
    // pressed.
    if (s.layout().line(line).band == run::kFreeLine) return;
    // With Ctrl held, the pressed line joins those already selected.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        s.deselectAll();
        s.deselectLines();
    }
    anchor_ = line;
    selecting_ = true;
    view_.commands_.busy = true;
    s.selectLine(line, true);
    s.setCursor(line, s.cursor().x);
}

void BandStrip::mouseMoveEvent(QMouseEvent* event) {
    const int y = layoutY(event->position().toPoint().y());
    DesignSession& s = view_.session_;
    if (dragging_) {
        // Only the dotted line follows the pointer; the height itself changes on release.
        dragY_ = y;
        view_.viewport()->update();
    } else if (selecting_) {
        // The range is given whole from the anchor each time, whichever way the pointer has moved.
        s.selectLineRange(anchor_, std::min(s.layout().lineAtY(y), s.layout().lastLine()));
    }
}

void BandStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    DesignSession& s = view_.session_;
    if (dragging_) {
        // Cleared before the edit, so that dragLineY() already gives -1 when the view repaints.
        dragging_ = false;
        s.dragEdge(dragLine_, topEdge_, layoutY(event->position().toPoint().y()));
    }
    selecting_ = false;
    view_.commands_.busy = false;
    view_.viewport()->update();
    update();
    view_.setFocus();
}

void BandStrip::contextMenuEvent(QContextMenuEvent* event) {
    DesignSession& s = view_.session_;
    if (!s.isOpen() || view_.commands_.busy) return;
    // The line under the point is selected (with its objects) unless it is already.
    const int line = std::min(s.layout().lineAtY(layoutY(event->pos().y())), s.layout().lastLine());
    // A line already selected keeps the whole selection, so the menu can act on several lines.
    if (!s.isLineSelected(line)) {
        s.deselectAll();
        s.deselectLines();
        s.selectLine(line, true);
    }
    s.setCursor(line, s.cursor().x);
    view_.showBandLineMenu(event->globalPos());
}

}  // namespace kz::design
