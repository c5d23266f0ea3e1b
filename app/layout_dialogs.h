#pragma once
// The design view's dialogs of the layout itself: Create Band Line, Paste
// Lines' place, Band Line Properties and Band Line Justify, the Line and
// Box dialogs, put in front of the format dialogs (Format > Properties
// reaches the band-line dialog while band lines are selected, the Line or
// Box dialog on lines or boxes, the property sheet otherwise); and the
// page's own: File > Page Setup and Ruler Spacing.
#include <memory>

#include "app/drag_cursor.h"
#include "design/design_commands.h"
#include "dialogs/layout/insert_field_palette.h"
#include "document/pasted_pictures.h"

class QWidget;

namespace kz {

struct UiSettings;

namespace design {
class DesignView;
}

class LayoutDialogs : public design::DesignDialogs, public layout::FieldPlacer, public doc::ClipPictureSaving {
public:
    LayoutDialogs(QWidget* owner, design::DesignDialogs& others);
    ~LayoutDialogs() override;
    bool offers(int id) const override;
    void run(int id, design::DesignSession& session) override;
    bool takes(int id, design::DesignSession& session) const override;
    bool choosePastePlace(design::DesignSession& session, design::LinePastePlace& place) override;
    // Insert > Picture from Field: the field picker's choice.
    bool choosePictureField(design::DesignSession& session, int& field) override;
    // A save's question for a pasted picture: the clipboard-picture dialog
    // (installed for every save while these dialogs live).
    bool savePicture(CKzDoc& doc, int picture) override;
    // Where the Record Layout dialog shows a label stock's description.
    design::StatusPrompt* prompt = &design::noStatusPrompt();
    // The view the Insert Field palette places its fields in.
    design::DesignView* view = nullptr;
    // The program's settings the palette starts from (its list order and
    // whether it closes after inserting) and keeps the latter in; the band
    // lists of Create Band Line and Paste take their colours from it.
    UiSettings* ui = nullptr;
    // The Insert Field palette, once opened.
    layout::InsertFieldPalette* palette() const { return palette_.get(); }
    // The field list may have changed (a command ran): an open palette
    // lists it again.
    void refreshPalette();

    // The palette's side of the layout.
    bool insertAtCursor(int field) override;
    bool acceptsDropAt(int x, int y) const override;
    bool dropField(int field, int x, int y) override;
    void trackFieldDrag(int x, int y) override;
    void showFieldPrompt(int field) override;
    void endFieldDrag(bool placed) override;
    void paletteActivated() override;
    void closeAfterInsertChosen(bool on) override;

private:
    void createBandLines(design::DesignSession& session);
    void bandLineProperties(design::DesignSession& session);
    void justifyLines(design::DesignSession& session);
    void recordLayout(design::DesignSession& session);
    void pageSetup(design::DesignSession& session);
    void rulerSpacing(design::DesignSession& session, bool vertical);
    void showPalette(design::DesignSession& session);
    // The object menu's Expression..., Total... and Dictionary.
    void objectMenu(int id, design::DesignSession& session, int object = -1);
    // F2: the definition of the object at the edit cursor: a text in place,
    // a calculation or a total in its dialog; nothing for other objects.
    void editObjectAtCursor(design::DesignSession& session);
    // The current text object edited in place (the command without menu item).
    void editCurrentText(design::DesignSession& session);
    // Whether a dialog edits the whole selection (Format > Properties is
    // offered then): band lines, one picture or embedded document, lines
    // alone or boxes alone; else what the property sheets take.
    bool propertiesTake(design::DesignSession& session) const;
    // Format > Properties on lines or boxes: false when the selection holds neither.
    bool lineBoxProperties(design::DesignSession& session);
    // Format > Properties on one picture: false when the selection is no picture.
    bool pictureProperties(design::DesignSession& session);
    // Format > Properties on one embedded document: false when the selection is none.
    bool embeddedProperties(design::DesignSession& session);
    QWidget* owner_;
    design::DesignDialogs& others_;
    std::unique_ptr<layout::InsertFieldPalette> palette_;
    DragCursor dragCursor_;
    doc::ClipPictureSaving* previousSaving_ = nullptr;
};

}  // namespace kz
