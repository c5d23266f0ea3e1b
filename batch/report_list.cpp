#include "batch/report_list.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

namespace kz::batch {

ReportList::ReportList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lstReports"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

int ReportList::gapAt(int y) const {
    if (count() == 0) return 0;
    // The nearest gap between rows: before a row in its upper half, after
    // it in its lower half, after the last row below the rows.
    const QModelIndex index = indexAt(QPoint(1, y));
    if (!index.isValid()) return y < 0 ? 0 : count();
    const QRect rect = visualRect(index);
    return index.row() + (y > rect.center().y() ? 1 : 0);
}

void ReportList::dropEvent(QDropEvent* event) {
    // The session moves the item and fills the list again; the list's own
    // move is not made.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (onDrop) onDrop(gapAt(event->position().toPoint().y()));
}

void ReportList::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && onDeleteKey) {
        onDeleteKey();
        return;
    }
    QListWidget::keyReleaseEvent(event);
}

void ReportList::contextMenuEvent(QContextMenuEvent* event) {
    const int row = indexAt(event->pos()).row();
    if (row >= 0) setCurrentRow(row);
    if (contextMenu) contextMenu->exec(event->globalPos());
}

}  // namespace kz::batch
