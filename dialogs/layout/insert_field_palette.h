#pragma once
// The Insert Field palette: a small window beside the layout that lists
// the report's fields (by table, A-Z or by type) and places the chosen one
// at the design view's edit cursor (Insert, Enter or a double-click), or
// where a field line dragged out of it is dropped. It stays open while the
// user works on the layout unless asked to close after each insertion.
#include <QObject>
#include <QPointer>
#include <memory>

#include "dialogs/fields/field_list.h"
#include "dialogs/fields/layout_host.h"

#include <QDialog>
class QWidget;

namespace kz {
class DataDictionaryUpkeep;
}

namespace kz::fields {
class FieldListControl;
}

namespace kz::layout {

// What the palette asks of the layout: a field placed at the edit cursor
// (false when it could not be), a field dropped at a point of the screen
// (LayoutHost), and the palette's activation, which ends a text typed in
// place, a marking of band lines or a keyboard move first.
class FieldPlacer : public fields::LayoutHost {
public:
    virtual bool insertAtCursor(int /*field*/) { return false; }
    virtual void paletteActivated() {}
    // "Close dialog after inserting field" was switched (a setting kept
    // with the program's).
    virtual void closeAfterInsertChosen(bool /*on*/) {}
};

class InsertFieldPalette : public QObject {
    Q_OBJECT
public:
    InsertFieldPalette(QWidget* owner, CKzComposite& model, FieldPlacer& placer, fields::FieldListSettings settings);
    ~InsertFieldPalette() override;

    // Shows the palette (made the first time) with the field selected (-1 none) and gives it the focus.
    void show(int field);
    // The field list changed: refills with the field selected. The status
    // prompt is left to the layout: only a line the user picks (or the
    // palette being shown) describes its field there.
    void refill(int field);
    bool isVisible() const;
    QDialog* dialog() const { return dialog_; }
    // "Close dialog after inserting field".
    bool closeAfterInsert = false;
    // The field last inserted or selected.
    int lastField() const { return lastField_; }
    // Insert: the selected line must be a field (else message 631 and the
    // focus back on the list); true when it was placed.
    bool insertSelected();
    // The data dictionary whose field viewer a right click on a field line
    // starts (null: a right click does nothing).
    void setFieldViewer(DataDictionaryUpkeep* viewer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();
    void followSelection(bool describe);

    QWidget* owner_;
    CKzComposite& model_;
    FieldPlacer& placer_;
    fields::FieldList list_;
    QPointer<QDialog> dialog_;
    fields::FieldListControl* control_ = nullptr;
    QPointer<QWidget> listViewport_;
    DataDictionaryUpkeep* viewer_ = nullptr;
    int lastField_ = -1;
    bool refilling_ = false;
};

}  // namespace kz::layout
