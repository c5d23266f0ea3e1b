#pragma once
// The field list of a dialog: shows a FieldList in a list widget of the
// dialog's template and passes the user's clicks and keys back to it
// (folding a table under its heading, type-ahead, the keyboard moves that
// only select). Every dialog that offers the report's fields uses it.
#include <QObject>
#include <QPoint>

#include "dialogs/fields/field_list.h"
#include "dialogs/fields/layout_host.h"

class QListWidget;

namespace kz {
class DataDictionaryUpkeep;
}

namespace kz::fields {

class FieldListControl : public QObject {
    Q_OBJECT
public:
    // Works the widget for the list; both must outlive the control.
    FieldListControl(QListWidget* widget, FieldList& list);

    FieldList& list() { return list_; }
    QListWidget* widget() const { return widget_; }
    // Fills the list with the current field selected (-1 none) and shows it.
    int refill(int currentField);
    // Refills in another arrangement, keeping the selected field.
    void arrange(Arrangement arrangement);
    FieldEntry* selectedField() const { return list_.selectedField(); }
    // Lets the user drag a field line out of the dialog onto the layout,
    // where the target places it.
    void setDropTarget(LayoutHost& target) { dropTarget_ = &target; }
    // A right click starts the dictionary's field viewer for the selected
    // field (null: a right click does nothing).
    void setFieldViewer(DataDictionaryUpkeep* viewer) { viewer_ = viewer; }

Q_SIGNALS:
    // The selection moved (not a table folding or unfolding).
    void selectionChanged();
    // A field line was double-clicked.
    void activated();
    // A field dragged out of the list was placed on the layout.
    void fieldPlaced(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines();
    void rowChanged(int row);
    // The drag of a field line: true when the event was the drag's.
    bool dragEvent(QEvent* event);
    bool outsideDialog(const QPoint& global) const;

    QListWidget* widget_;
    FieldList& list_;
    bool showing_ = false;
    LayoutHost* dropTarget_ = nullptr;
    DataDictionaryUpkeep* viewer_ = nullptr;
    int dragField_ = -1;
    QPoint dragStart_;
    bool dragging_ = false;
};

}  // namespace kz::fields
