#pragma once
// Paints the layout of a design session: the area past the report's right
// edge, new-page lines, boxes and lines, pictures from their files and
// embedded documents from their cached pictures (a frame and a name when
// there is none), charts from sample data, the grid, text and fields as the page prints them, the selection
// marks, the edit cursor, and the outlines of a gesture under way (drawn
// over the layout and repainted away, in place of inverted pixels).
#include <QPainter>
#include <utility>

#include "design/design_commands.h"
#include "design/mouse_tracker.h"
#include "design/view/layout_fonts.h"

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

    // The font an object is drawn in: its face bound as the page driver
    // binds it, its size at the layout's resolution, its style bits.
    QFont fontOf(const DesignObject& o) const;
    // The bytes a text or field object shows.
    std::string textOf(const DesignObject& o) const;
    // Its face with the widths the run measures it with.
    const LayoutFonts::Face& faceOf(const DesignObject& o) const;

private:
    void paintLineBox(QPainter& p, const DesignObject& o) const;
    void paintPicture(QPainter& p, const DesignObject& o) const;
    void paintText(QPainter& p, const DesignObject& o, bool selectedPass) const;
    // Text and fields: the others, then the selected ones over them.
    void paintTexts(QPainter& p, const QRect& clip) const;
    // Where a text object's text starts across and how wide it is.
    std::pair<double, double> textSpan(const DesignObject& o) const;
    // Where a text or field object's glyphs stand on their baseline (the
    // y a text is drawn at).
    int textBaseline(const DesignObject& o) const;
    // The box a text or field object is framed and clipped in.
    QRect textBox(const DesignObject& o) const;
    // The background a selected object paints over what lies under it.
    QRect selectedBackground(const DesignObject& o) const;
    void paintMarks(QPainter& p, const DesignObject& o) const;
    void paintGrid(QPainter& p, const QRect& clip) const;

    const DesignSession& session_;
    const CKzDoc& doc_;
    const ViewOptions& options_;
};

}  // namespace kz::design
