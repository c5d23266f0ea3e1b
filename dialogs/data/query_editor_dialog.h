#pragma once
// The query editor (templates DQEdit and DQEdit_UK, by the report's date
// order): one condition of the query, edited in place in the caller's work
// copy of the line. Compact until a field and an operator are chosen; then
// the value controls of the field's type and the operator.
#include <functional>
#include <string_view>

#include "dialogs/data/query_editor.h"
#include "dialogs/fields/field_list.h"
#include "expr/query/query_lines.h"

class QWidget;

namespace kz {
class CKzComposite;
}

namespace kz::data {

struct QueryEditorRequest {
    unsigned title = 0;  // 246 Edit, 247 Insert, 248 Append
    bool connectiveAllowed = false;
    int currentLine = 0;  // the line's place in the query list
    // The screen y of the list's Delete button, which the editor's top is
    // put at when the list shows (-1: centred).
    int top = -1;
    fields::FieldListSettings lists;
    // The viewers' first line of an empty query: OK is on from the start,
    // and OK with no field chosen accepts the editor without a line (the
    // report then runs without a query).
    bool noLineAllowed = false;
    // Clears the main window's status-bar prompt while the editor prompts.
    std::function<void(std::string_view)> status;
};

// Runs the editor over the owner: true after an accepted OK (the line is
// complete and checked, or, with noLineAllowed, left without an operator
// when no field was chosen), false after Cancel or without template.
bool runQueryEditor(QWidget* owner, CKzComposite& model, const expr::QueryEnvironment& env,
                    const QueryEditorContext& context, const QueryEditorRequest& request, expr::QueryLine& line);

}  // namespace kz::data
