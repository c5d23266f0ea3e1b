#pragma once
// The Calculations dialogs' prompts in the designer: message boxes, the
// error's place selected in the open expression editor, and the dependency
// confirmation dialog ("DDelCon").
#include "dialogs/fields/calc_prompts.h"

class QWidget;

namespace kz::fields {

class CalcEditorDialog;

// Shows the dependency confirmation over the owner: true after OK.
bool runDependencyDialog(QWidget* owner, const DependencyQuestion& question);

class QtCalcPrompts : public CalcPrompts {
public:
    explicit QtCalcPrompts(QWidget* owner) : owner_(owner) {}
    // The editor whose expression box shows an error's place.
    void setEditor(CalcEditorDialog* editor) { editor_ = editor; }

    void error(std::string_view message) override;
    void information(std::string_view caption, std::string_view message) override;
    void expressionError(std::string_view message, int position) override;
    bool confirmDependents(const DependencyQuestion& question) override;

private:
    QWidget* owner_;
    CalcEditorDialog* editor_ = nullptr;
};

}  // namespace kz::fields
