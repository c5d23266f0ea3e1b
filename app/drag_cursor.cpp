#include "app/drag_cursor.h"

#include <algorithm>
#include <utility>

#include "design/view/design_view.h"

namespace kz {

void DragCursor::follow(design::DesignView* view, int x, int y) {
    if (!view || !view->isVisible() || !view->session().isOpen()) return;
    design::DesignSession& session = view->session();
    if (!before_) before_ = session.cursor();
    // Off the layout too the line and the mark follow, held to its edges.
    const QPoint at = view->toLayout(view->viewport()->mapFromGlobal(QPoint(x, y)));
    session.setCursorAt(std::max(at.x(), 0), std::max(at.y(), 0));
}

void DragCursor::end(design::DesignView* view, bool placed) {
    const std::optional<design::EditCursor> before = std::exchange(before_, std::nullopt);
    if (placed || !before || !view || !view->session().isOpen()) return;
    view->session().setCursor(before->line, before->x);
}

}  // namespace kz
