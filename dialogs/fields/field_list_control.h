#pragma once
// The field list of a dialog: shows a FieldList in a list widget of the
// dialog's template and passes the user's clicks and keys back to it
// (folding a table under its heading, type-ahead, the keyboard moves that
// only select). Every dialog that offers the report's fields uses it.
#include <QObject>

#include "dialogs/fields/field_list.h"

class QListWidget;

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

Q_SIGNALS:
    // The selection moved (not a table folding or unfolding).
    void selectionChanged();
    // A field line was double-clicked.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines();
    void rowChanged(int row);

    QListWidget* widget_;
    FieldList& list_;
    bool showing_ = false;
};

}  // namespace kz::fields
