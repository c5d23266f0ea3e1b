/*
 * Carries the editor's name and expression texts through one field definition request. The run
 * method shortens the expression, deals with an empty one and widens date literals, then takes one
 * of two ways. Verify, and OK in the modes without a name, only check the request; OK on a
 * calculation or user function prepares it, asks about its dependents and applies it. An existing
 * definition has to be set as the edited one before run, and focus, result and modified tell
 * afterwards how it ended.
 */
#include "dialogs/fields/calc_definition.h"

#include "dialogs/fields/dependency_question.h"
#include "dialogs/fields/expression_insert.h"
#include "dialogs/fields/field_strings.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/udf.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"

namespace kz::fields {

std::uint8_t requestKind(EditorMode mode) {
    switch (mode) {
    case EditorMode::Calculation: return expr::DefCalculation;
    case EditorMode::UserFunction: return expr::DefUserFunction;
    case EditorMode::TotalCondition: return expr::DefTotalCondition;
    case EditorMode::IndexExpression: return expr::DefIndexExpression;
    case EditorMode::ParameterValidation: return expr::DefValidation;
    }
    return expr::DefCalculation;
}

CalcDefinition::CalcDefinition(CKzComposite& model, EditorMode mode, CalcPrompts& prompts)
    : model_(model), mode_(mode), prompts_(prompts) {}

// Returns false in every case, so that run can report an error and leave in one statement. The
// model's edition picks the wording of the message.
bool CalcDefinition::fail(int code, int position, const std::string& insert) {
    prompts_.expressionError(
        definitionErrorMessage(code, insert, expr::compileState(model_).sqlEdition ? Edition::Sql : Edition::Xbase),
        position);
    return false;
}

bool CalcDefinition::run(bool applying, const std::string& name, std::string& expression) {
    focus_ = EditorFocus::Expression;
    const bool handsBack = mode_ == EditorMode::TotalCondition || mode_ == EditorMode::ParameterValidation;
    // The caller's own string is cut, not a copy, so the editor notices the change and writes the
    // shorter text back into its box.
    if (expression.size() > kMaxExpressionLength) expression.resize(kMaxExpressionLength);
    if (expression.find_first_not_of(' ') == std::string::npos) {
        if (mode_ == EditorMode::TotalCondition) {
            // An empty condition is no condition: OK clears it, Verify
            // has nothing to check.
            if (applying) conditionBuffer.clear();
            return applying;
        }
        prompts_.error(stringTableString(kStrExpressionRequired));
        return false;
    }
    if (mode_ != EditorMode::IndexExpression && expression.find('{') != std::string::npos)
        expr::expandDateLiterals(model_, expression);

    expr::FieldDefinitionRequest req;
    req.kind = requestKind(mode_);
    req.expression = expression;
    const bool named = mode_ == EditorMode::Calculation || mode_ == EditorMode::UserFunction;
    if (named) {
        req.name = name;
        // Only OK insists on a name; Verify lets an unnamed definition through to the check, so an
        // expression can be tried out first.
        if (name.find_first_not_of(' ') == std::string::npos && applying) {
            focus_ = EditorFocus::Name;
            prompts_.error(stringTableString(mode_ == EditorMode::Calculation ? kStrFieldNameRequired
                                                                              : kStrUdfDeclarationRequired));
            return false;
        }
    }
    req.entry = mode_ == EditorMode::UserFunction ? nullptr : editedField;
    req.function = mode_ == EditorMode::UserFunction ? editedFunction : nullptr;

    // A condition, validation or index key has no named definition to apply, so even OK stops
    // after the check and leaves the text in conditionBuffer.
    if (!applying || !named) {
        if (const int code = expr::checkFieldDefinition(model_, req)) {
            if (req.status == expr::kDefConcernsName) focus_ = EditorFocus::Name;
            return fail(code, req.errorPosition, req.nameInError);
        }
        if (!applying)
            prompts_.information(stringTableString(kStrVerifyCaption), stringTableString(kStrExpressionOkay));
        else
            conditionBuffer = req.expression;
        return true;
    }

    int affected = 0;
    if (const int code = expr::prepareFieldDefinition(model_, req, affected)) {
        if (req.status == expr::kDefConcernsName) focus_ = EditorFocus::Name;
        return fail(code, req.errorPosition, req.nameInError);
    }
    if (affected > 0) {
        // For a new function declared as Twice(n), find gives 5 and the question names Twice;
        // without a parenthesis the whole text is used.
        const bool calc = mode_ == EditorMode::Calculation;
        // The question names the item alone: a function by its name, not
        // its whole declaration.
        const std::string item = calc             ? (editedField ? editedField->name : name)
                                 : editedFunction ? editedFunction->name
                                                  : name.substr(0, name.find('('));
        const int function = !calc && editedFunction ? editedFunction->id : -1;
        if (!prompts_.confirmDependents(dependencyQuestion(model_, calc ? kEditCalculation : kEditUserFunction, item,
                                                           calc ? editedField : nullptr, function))) {
            // A refused question has to undo the preparation: the work marks are cleared and the
            // request is cancelled, and modified_ stays as it was.
            expr::clearWorkMarks(model_);
            expr::cancelFieldDefinition(model_, req);
            return false;
        }
    }
    expr::applyFieldDefinition(model_, req);
    modified_ = true;
    // A new definition went in with a null entry or function, so both are read from the request
    // only after it was applied.
    result_ = req.entry;
    resultFunction_ = req.function;
    if (!handsBack && !named) conditionBuffer = req.expression;
    return true;
}

}  // namespace kz::fields
