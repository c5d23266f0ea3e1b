#pragma once
// The design view's object menu items on a field: Expression... edits the
// field's definition (the total dialog for a total, the parameter dialog
// for a parameter, the expression editor for another calculation), Total...
// makes a new total of it (not placed: the Insert Field palette offers it),
// Dictionary starts the report dictionary's field viewer on it. The menu's
// object is the first selected one.
#include "dialogs/fields/calc_editor_dialog.h"

class QWidget;

namespace kz {

struct FieldEntry;

namespace design {
class DesignSession;
}

// The menu object's field entry, a second placement taken as the entry it
// copies; null when the menu object is no field or its entry is gone. The
// menu object is the first selected one, or the layout object given (F2
// edits the object at the edit cursor).
FieldEntry* objectMenuField(design::DesignSession& session, int object = -1);

// Whether the item (Expression..., Total... or Dictionary) acts on the
// menu object now. A field taken from the report dictionary is none of
// the report's to edit.
bool objectMenuTakes(int id, design::DesignSession& session, int object = -1);

// Runs the item's dialog or program; true when the report changed, with
// the total Total... made in made. A beep when the item does not take the
// menu object.
bool runObjectMenu(int id, design::DesignSession& session, QWidget* owner, fields::EditorSettings& settings,
                   FieldEntry** made = nullptr, int object = -1);

}  // namespace kz
