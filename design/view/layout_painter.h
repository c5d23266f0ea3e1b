#pragma once
// Paints the layout of a design session: the area past the report's right
// edge, new-page lines, boxes and lines, pictures (as their frame and file
// name), the grid, text and fields in the report's fonts, the selection
// marks, the edit cursor, and the outlines of a gesture under way (drawn
// over the layout and repainted away, in place of inverted pixels).
#include <QPainter>

#include "design/design_commands.h"
#include "design/mouse_tracker.h"

namespace kz::design {

class LayoutPainter {
public:
    LayoutPainter(const DesignSession& session, const CKzDoc& doc, const ViewOptions& options)
        : session_(session), doc_(doc), options_(options) {}

    // The layout within clip (layout pixels; the painter maps layout pixels).
    void paint(QPainter& p, const QRect& clip) const;
    void paintCursor(QPainter& p, bool shown) const;
    // The rubber band, the dragged selection's outlines, a field's width
    // outline and a band-line edge's dotted line (edgeY -1: none).
    void paintOverlay(QPainter& p, const MouseTracker& tracker, int edgeY) const;

    // The font an object is drawn in: its report font's face and size at 96
    // pixels per inch, with its style bits.
    QFont fontOf(const DesignObject& o) const;
    // The text a text or field object shows.
    QString textOf(const DesignObject& o) const;

private:
    void paintLineBox(QPainter& p, const DesignObject& o) const;
    void paintText(QPainter& p, const DesignObject& o, bool selectedPass) const;
    void paintMarks(QPainter& p, const DesignObject& o) const;
    void paintGrid(QPainter& p, const QRect& clip) const;

    const DesignSession& session_;
    const CKzDoc& doc_;
    const ViewOptions& options_;
};

}  // namespace kz::design
