#pragma once
// Lines of a list drawn in their own colours, as the Reset lists show their
// levels and the export dialogs' band lists their bands: each line filled
// with its background colour and its text drawn over it; the selected line
// keeps its colour inside a black frame instead of taking the highlight
// colour, so that its level stays visible.
#include <QStyledItemDelegate>

namespace kz::ui {

class ColouredLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kz::ui
