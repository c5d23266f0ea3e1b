#pragma once
// The expression editor's Verify and OK: the text is checked, or prepared,
// confirmed against what depends on it and applied, through the record
// model's field definition request. Plain C++ so that every path (an
// error at its place, a refused confirmation, a condition handed back) is
// tested without the dialog.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {
struct UdfEntry;
}

namespace kz::fields {

// What the editor edits (its initialisation argument).
enum class EditorMode : int {
    Calculation = 1,
    UserFunction = 2,
    TotalCondition = 3,
    IndexExpression = 4,
    ParameterValidation = 5,
};

// The definition request kind of a mode.
std::uint8_t requestKind(EditorMode mode);

// Where the focus goes after a failure.
enum class EditorFocus { Expression, Name };

class CalcDefinition {
public:
    CalcDefinition(CKzComposite& model, EditorMode mode, CalcPrompts& prompts = noCalcPrompts());

    // The definition being changed (null: a new one).
    FieldEntry* editedField = nullptr;
    // A calculation being copied: the editor starts with its expression
    // and no name, and makes a new one.
    const FieldEntry* copiedField = nullptr;
    expr::UdfEntry* editedFunction = nullptr;
    // Modes 3 and 5 hand the text back here; mode 4 its index key.
    std::string conditionBuffer;
    // Mode 4: the fields of the table whose index key is written, one line
    // each ("NAME (Char/ 20)"); the name before the first blank is inserted.
    std::vector<std::string> indexedFields;

    // Verify (applying false) or OK (true) on the name and expression box
    // texts; the expression may come back with its date literals widened.
    // False keeps the editor open with the focus at focus().
    bool run(bool applying, const std::string& name, std::string& expression);
    EditorFocus focus() const { return focus_; }
    // After an applied calculation: the entry created or changed.
    FieldEntry* result() const { return result_; }
    expr::UdfEntry* resultFunction() const { return resultFunction_; }
    // True once a definition was applied to the report.
    bool modified() const { return modified_; }

private:
    bool fail(int code, int position, const std::string& insert);

    CKzComposite& model_;
    EditorMode mode_;
    CalcPrompts& prompts_;
    EditorFocus focus_ = EditorFocus::Expression;
    FieldEntry* result_ = nullptr;
    expr::UdfEntry* resultFunction_ = nullptr;
    bool modified_ = false;
};

}  // namespace kz::fields
