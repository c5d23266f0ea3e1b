#pragma once
// The state of an open table edit: the data dialogs give a table slot
// another file tentatively, then commit or cancel. While the edit is open,
// the fields of the old file are detached (table class 240) and the old
// path and alias are kept so that a cancel can reopen the old file.
#include <string>

namespace kz {

struct TableEditState {
    bool open = false;          // between BeginTableEdit and the final match
    bool pending = false;       // the slot's old fields are detached
    bool tableEditing = false;  // the report dictionary loads no report-wide calculations meanwhile
    bool memoInUse = false;     // memo fields were in use when the edit began
    bool undoing = false;       // the old file is back: its fields keep their own formats
    std::string oldPath;
    std::string oldAlias;
};

}  // namespace kz
