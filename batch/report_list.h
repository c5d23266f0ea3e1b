#pragma once
// The report list lstReports: one row per item of the set. A drag of the
// selected row drops it at the gap nearest the pointer; the right button
// selects the row under the pointer and pops up the Reports menu; the
// Delete key deletes the selected item.
#include <QListWidget>
#include <functional>

class QMenu;

namespace kz::batch {

class ReportList : public QListWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    // The gap a drop at the height y falls on: 0 before the first row.
    int gapAt(int y) const;

    std::function<void(int gap)> onDrop;
    std::function<void()> onDeleteKey;
    QMenu* contextMenu = nullptr;

protected:
    void dropEvent(QDropEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace kz::batch
