/*
 * Draws the marks along one edge of the design view and passes mouse requests for new spacing to
 * the view as a command. Nothing about the layout is kept here: a paint reads the session's
 * layout, document and scroll position through the view, so a change shows at the next paint.
 * Marks come in layout pixels, and subtracting the scroll value gives the place in the widget. The
 * bar's kind picks both the paint routine and the command.
 */
#include "design/view/ruler_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "design/ruler_scale.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"

namespace kz::design {

namespace {

constexpr int kDefaultLinesPerInch = 6;

}  // namespace

RulerBar::RulerBar(DesignView& view, Kind kind) : QWidget(&view), view_(view), kind_(kind) {
    setObjectName(kind == Kind::Horizontal ? "horizontalRuler" : "verticalRuler");
    if (kind == Kind::Horizontal)
        setFixedHeight(kHeight);
    else
        setFixedWidth(kWidth);
}

void RulerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    // With no open session only the grey ground is painted, and neither layout nor document is
    // read.
    if (!view_.session().isOpen()) return;
    p.setFont(QFont(font().family(), 7));
    if (kind_ == Kind::Horizontal)
        paintHorizontal(p);
    else
        paintVertical(p);
}

void RulerBar::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) editSpacing();
}

void RulerBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's base handler calls mousePressEvent, so a right double-click already opens the spacing
    // there; testing for the left button here keeps it from running twice.
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) editSpacing();
}

void RulerBar::editSpacing() {
    view_.runCommand(kind_ == Kind::Vertical ? kCmdVerticalRulerSpacing : kCmdRulerSpacing);
}

void RulerBar::paintHorizontal(QPainter& p) const {
    const DesignLayout& layout = view_.session().layout();
    const CKzDoc& doc = view_.session().document();
    const int scroll = view_.horizontalScrollBar()->value();
    const int bottom = height() - 1;
    p.setPen(Qt::black);
    p.drawLine(0, bottom, width(), bottom);
    p.setPen(Qt::white);
    p.drawLine(0, 0, width(), 0);
    // A column count of zero or less is passed on as -1 rather than as a column.
    const int margin = doc.lineColumns > 0 ? doc.lineColumns : -1;
    for (const RulerMark& m : horizontalMarks(layout.columnWidth(), layout.metrics().charsPerInch,
                                              layout.metrics().pixelsPerInchX, margin, 0, layout.width())) {
        const int x = m.at - scroll;
        // A mark up to 20 pixels off the left is still drawn because its number runs to the right:
        // at 100 with scroll 110, x is -10 and the number starts at -8.
        if (x < -20 || x > width()) continue;
        switch (m.kind) {
        case RulerMarkKind::Tick:
        case RulerMarkKind::HalfInch: {
            // With the fixed height of 21, bottom is 20, so a half-inch tick starts at 13 and a
            // plain one at 17.
            const int top = bottom - (m.kind == RulerMarkKind::HalfInch ? 7 : 3);
            p.setPen(Qt::black);
            p.drawLine(x, top, x, bottom);
            p.setPen(Qt::white);
            p.drawLine(x + 1, top, x + 1, bottom);
            break;
        }
        case RulerMarkKind::Inch:
            p.setPen(Qt::black);
            if (m.number > 0) p.drawLine(x, 5, x, bottom);
            p.drawText(x + 2, 4 + p.fontMetrics().ascent(), QString::number(m.number));
            break;
        case RulerMarkKind::Margin:
            p.setPen(Qt::black);
            p.drawLine(x, 5, x, bottom);
            p.setPen(Qt::white);
            p.drawLine(x + 1, 5, x + 1, bottom);
            p.drawText(x + 2, 4 + p.fontMetrics().ascent(), QStringLiteral("R"));
            break;
        case RulerMarkKind::Boundary: break;
        }
    }
    // The edit cursor's column.
    const int cursor = view_.session().cursor().x - scroll;
    // Painted last, so it covers marks beneath it; it fills rows 2 to 16 and leaves the short
    // ticks, which start at 17, visible.
    p.fillRect(cursor - 1, bottom - 18, 3, 15, QColor(128, 128, 128));
}

void RulerBar::paintVertical(QPainter& p) const {
    const DesignLayout& layout = view_.session().layout();
    const int scroll = view_.verticalScrollBar()->value();
    const int right = width() - 1;
    p.setPen(QColor(85, 85, 85));
    p.drawLine(0, 0, 0, height());
    p.setPen(Qt::black);
    p.drawLine(right, 0, right, height());
    const int linesPerInch = view_.session().document().settings[kRsLinesPerInch];
    for (const RulerMark& m : verticalMarks(layout, linesPerInch > 0 ? linesPerInch : kDefaultLinesPerInch, 0,
                                            layout.lineBottom(layout.lastLine()) + 1)) {
        const int y = m.at - scroll;
        // A zero stands below its mark, so it can still show when the mark itself is just above
        // the top.
        if (y < -20 || y > height()) continue;
        switch (m.kind) {
        case RulerMarkKind::Tick:
        case RulerMarkKind::HalfInch: {
            const int left = right - (m.kind == RulerMarkKind::HalfInch ? 7 : 3);
            p.setPen(Qt::black);
            p.drawLine(left, y, right, y);
            p.setPen(Qt::white);
            p.drawLine(left, y + 1, right, y + 1);
            break;
        }
        case RulerMarkKind::Boundary:
            p.setPen(Qt::black);
            p.drawLine(0, y, right, y);
            p.setPen(Qt::white);
            p.drawLine(0, y + 1, right, y + 1);
            break;
        case RulerMarkKind::Inch:
            p.setPen(Qt::black);
            if (m.number > 0) p.drawLine(5, y, right, y);
            // A number sits just above its inch line; zero has no line and goes below its
            // position, which keeps it out of the band above.
            p.drawText(4, m.number > 0 ? y - 1 : y + 1 + p.fontMetrics().ascent(), QString::number(m.number));
            break;
        case RulerMarkKind::Margin: break;
        }
    }
}

}  // namespace kz::design
