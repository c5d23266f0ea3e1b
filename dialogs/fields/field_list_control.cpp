#include "dialogs/fields/field_list_control.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include "dialogs/fields/single_table_calc.h"
#include "model/data_dictionary.h"
#include "model/field_entry.h"
#include "platform/ui/text.h"

namespace kz::fields {

FieldListControl::FieldListControl(QListWidget* widget, FieldList& list)
    : QObject(widget), widget_(widget), list_(list) {
    widget_->installEventFilter(this);
    widget_->viewport()->installEventFilter(this);
    connect(widget_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) rowChanged(row);
    });
    connect(widget_, &QListWidget::itemDoubleClicked, this, [this] {
        if (list_.selectedField()) Q_EMIT activated();
    });
}

int FieldListControl::refill(int currentField) {
    const int count = list_.fill(currentField);
    showLines();
    return count;
}

void FieldListControl::arrange(Arrangement arrangement) {
    list_.setArrangement(arrangement);
    refill(list_.selectedFieldIndex());
}

void FieldListControl::showLines() {
    showing_ = true;
    widget_->clear();
    for (const auto& line : list_.lines()) widget_->addItem(ui::toQt(line.text));
    widget_->setCurrentRow(list_.selectedLine());
    if (list_.selectedLine() >= 0) widget_->scrollToItem(widget_->currentItem());
    showing_ = false;
}

void FieldListControl::rowChanged(int row) {
    if (list_.selectionChanged(row)) {
        showLines();
        widget_->setFocus();
    }
    Q_EMIT selectionChanged();
}

bool FieldListControl::outsideDialog(const QPoint& global) const {
    return !widget_->window()->frameGeometry().contains(global);
}

bool FieldListControl::dragEvent(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        // The list selects the line first; a field line may then be dragged.
        dragField_ = -1;
        if (mouse->button() != Qt::LeftButton) return false;
        const QModelIndex at = widget_->indexAt(mouse->position().toPoint());
        if (at.isValid() && list_.fieldAt(at.row())) dragField_ = list_.lines()[std::size_t(at.row())].field;
        dragStart_ = global;
        return false;
    }
    if (dragField_ < 0) return false;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        if (!dragging_) {
            if ((global - dragStart_).manhattanLength() < QApplication::startDragDistance()) return false;
            dragging_ = true;
            QApplication::setOverrideCursor(Qt::ForbiddenCursor);
        }
        // Over the dialog itself nothing can be dropped.
        const bool outside = outsideDialog(global);
        const bool droppable = outside && dropTarget_->acceptsDropAt(global.x(), global.y());
        QApplication::changeOverrideCursor(droppable ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        if (outside) dropTarget_->trackFieldDrag(global.x(), global.y());
        return true;
    }
    const int field = dragField_;
    dragField_ = -1;
    if (!dragging_) return false;
    dragging_ = false;
    QApplication::restoreOverrideCursor();
    // A drop anywhere else is forgotten.
    const bool placed = outsideDialog(global) && dropTarget_->dropField(field, global.x(), global.y());
    dropTarget_->endFieldDrag(placed);
    if (placed) Q_EMIT fieldPlaced(field);
    return true;
}

bool FieldListControl::eventFilter(QObject* watched, QEvent* event) {
    // The filter watches only the list and its viewport. Asking the list for
    // its viewport here would call into a list already half destroyed when
    // its children go.
    const bool onViewport = watched != widget_;
    if (dropTarget_ && onViewport && dragEvent(event)) return true;
    if (event->type() == QEvent::MouseButtonPress && onViewport && viewer_ &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The selected line's field, not the one under the pointer: a data
        // field, or a calculation that stands for one of a table.
        const FieldEntry* f = list_.selectedField();
        if (f && !f->isTotal() && (!(f->fieldFlags & kFfCalculation) || isSingleTableCalc(list_.model(), f)))
            viewer_->StartFieldViewer(*f);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && onViewport) {
        // A click on a heading is taken here whole: folding or unfolding
        // rebuilds the lines and selects the table's first field, which the
        // list's own handling of the press would then deselect again in
        // favour of the line under the pointer. A click on the heading
        // already selected folds it too.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = widget_->indexAt(mouse->position().toPoint());
        if (at.isValid() && mouse->button() == Qt::LeftButton && !list_.fieldAt(at.row())) {
            widget_->setFocus(Qt::MouseFocusReason);
            if (at.row() == widget_->currentRow())
                rowChanged(at.row());
            else
                widget_->setCurrentRow(at.row());
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == widget_ && widget_->currentRow() < 0 &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        list_.noteKeyboardMove();  // the view makes its first line current: no folding
    if (event->type() != QEvent::KeyPress || watched != widget_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: list_.noteKeyboardMove(); return false;
    case Qt::Key_Space: rowChanged(widget_->currentRow()); return true;
    default: break;
    }
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const std::string typed = ui::fromQt(text);
    const int row = typed.size() == 1 ? list_.typeAhead(typed[0]) : -1;
    if (row >= 0) widget_->setCurrentRow(row);
    return true;
}

}  // namespace kz::fields
