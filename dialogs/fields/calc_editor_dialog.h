#pragma once
// The expression editor ("DCalcUDF"): composes a calculation, a user
// function, a total's condition, an index key or a parameter's validation
// from typed text, the Fields and Functions lists and the operator buttons,
// and checks and applies it through its CalcDefinition.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/fields/calc_definition.h"
#include "dialogs/fields/field_list.h"

class QDialog;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace kz {
class DataDictionaryUpkeep;
}

namespace kz::fields {

class FieldListControl;

// The preferences the editor reads and may change (Paste Function
// Arguments is written back).
struct EditorSettings {
    FieldListSettings lists;
    bool pasteArguments = true;
    // "Colored Totals/Groupings": reset levels shown in their band colours.
    bool coloredTotals = true;
    // The open report's file, near which Key Expression looks first.
    std::string reportPath;
    // The data dictionary whose field viewer a right click in a field list
    // starts, and which Add to Dict. feeds (null: none).
    DataDictionaryUpkeep* fieldViewer = nullptr;
    // The main window's status-bar prompt (an index key's field line is
    // shown there while it is selected); none by default.
    std::function<void(std::string_view)> status;
    // The designer's prompt for the field selected in the Fields list (-1:
    // none, the prompt cleared); none by default.
    std::function<void(int field)> fieldPrompt;
};

class CalcEditorDialog : public QObject {
    Q_OBJECT
public:
    // The definition says what is edited (its edited field or function and
    // condition buffer are read at start); null dialog() when the template
    // is missing.
    CalcEditorDialog(QWidget* parent, CalcDefinition& definition, EditorMode mode, EditorSettings& settings,
                     CKzComposite& model);
    ~CalcEditorDialog() override;

    QDialog* dialog() const { return dialog_.get(); }
    // Runs it modally: 1 after OK, 0 after Cancel, -1 without template.
    int exec();

    // The actions of the dialog's buttons, also for tests.
    void insertSelectedLine();
    // Key Expression: an index file asked for, its tag chosen, its key
    // expression inserted.
    void insertKeyExpression();
    void insertText(const std::string& text, bool function = false);
    bool verify();
    bool accept();
    // Puts the caret at an error's place in the expression box.
    void showErrorAt(int position);

private:
    void initialise();
    void fillFunctions();
    void showPrototype();
    // Help: the selected function's own topic while the Functions list
    // has the focus (F1 there), else the dialog's.
    void showHelp();
    void wire();

    CalcDefinition& definition_;
    EditorMode mode_;
    EditorSettings& settings_;
    CKzComposite& model_;
    std::unique_ptr<QDialog> dialog_;
    FieldList fields_;
    FieldListControl* fieldControl_ = nullptr;
    QPlainTextEdit* expression_ = nullptr;
    QListWidget* functions_ = nullptr;
    std::vector<int> functionHelp_;  // each Functions line's help topic (0: none)
    QListWidget* lastList_ = nullptr;
    bool fieldPromptShown_ = false;  // the Fields list wrote the status bar
};

// Runs the editor with the prompts of the designer (message boxes and the
// dependency confirmation dialog): 1 after OK, 0 after Cancel. A condition
// (modes 3 to 5) goes in and, after OK, comes back through condition;
// resultField gets the calculation made or changed.
// Runs the editor on a user function (null: a new one): 1 after OK, with
// the function made or changed in result.
int runUdfEditor(QWidget* parent, CKzComposite& model, EditorSettings& settings, expr::UdfEntry* edited,
                 expr::UdfEntry** result = nullptr);

int runCalcEditor(QWidget* parent, CKzComposite& model, EditorMode mode, EditorSettings& settings, FieldEntry* edited,
                  std::string* condition = nullptr, const FieldEntry* copied = nullptr,
                  FieldEntry** resultField = nullptr);

}  // namespace kz::fields
