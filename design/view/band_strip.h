#pragma once
// The band strip at the left of the design view: each band line's extent in
// its band's colour, the band's name on its last line, selected lines
// highlighted and the height markers of fixed-height lines. A click or a
// drag selects band lines (and the objects on them); a press on the edge
// of a fixed-height line drags that edge to a new height.
#include <QWidget>

namespace kz::design {

class DesignView;

class BandStrip : public QWidget {
    Q_OBJECT
public:
    explicit BandStrip(DesignView& view);
    // The edge drag under way: the y (layout pixels) of its dotted line, -1 none.
    int dragLineY() const { return dragging_ ? dragY_ : -1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int layoutY(int stripY) const;
    DesignView& view_;
    bool selecting_ = false;
    bool dragging_ = false;
    bool topEdge_ = false;
    int anchor_ = -1;
    int dragLine_ = -1;
    int dragY_ = -1;
};

}  // namespace kz::design
