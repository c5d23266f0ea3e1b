#pragma once
// The design view's rulers: along the top the character columns and inches
// across the report, with "R" at the right margin and a mark at the edit
// cursor's column; along the left the report lines and inches down each
// band, from 0 again at every band. Each follows the view's scroll;
// the marks are ruler_scale.h's. A double-click or a right-button
// press on either opens the Ruler Spacing dialog (through the view's
// commands, so that it is there only when the dialog is installed).
#include <QWidget>

namespace kz::design {

class DesignView;

class RulerBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Horizontal, Vertical };
    RulerBar(DesignView& view, Kind kind);
    Kind kind() const { return kind_; }
    // A horizontal ruler's thickness, and a vertical one's.
    static constexpr int kHeight = 21, kWidth = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintHorizontal(QPainter& p) const;
    void paintVertical(QPainter& p) const;
    void editSpacing();
    DesignView& view_;
    Kind kind_;
};

}  // namespace kz::design
