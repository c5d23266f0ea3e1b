/*
 * Paints a line from its background brush and text alone; the base class's paint is not called, so
 * the style adds no highlight or focus mark.
 */
#include "platform/ui/coloured_line_delegate.h"

#include <QPainter>

namespace kz::ui {

void ColouredLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QRect r = opt.rect;
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->save();
    painter->fillRect(r, background.canConvert<QBrush>() ? background.value<QBrush>() : opt.palette.base());
    if (opt.state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::black, 1));
        // An outline reaches one pixel past the rectangle's width and height, so it is shrunk to
        // stay inside the line.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->setPen(opt.palette.color(QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    painter->restore();
}

}  // namespace kz::ui
