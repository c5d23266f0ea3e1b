#pragma once
// What the record model asks of the expression language: renumbering the
// field references in compiled code, the user functions' call stacks, the
// evaluation order, finding and renaming the users of a field. The
// language's state in a model implements it and is installed on the
// language's first use (expr/run/work_area.h); until then, and in a model
// the language never touches, every operation does nothing and succeeds.
#include <string>
#include <vector>

namespace kz {

class CKzComposite;
struct FieldEntry;

// The identity of no user-defined function (ids are 0 and up).
inline constexpr int kNoFunction = -1;

class ExpressionServices {
public:
    virtual ~ExpressionServices() = default;

    // Entry `deletedIndex` leaves the field list (it is still in it): the
    // field references of compiled code are renumbered.
    virtual void renumberCodeRefs(CKzComposite& /*model*/, int /*deletedIndex*/) {}
    // The user functions' call stacks for a pass; false when memory is short.
    virtual bool allocUdfCallStacks(CKzComposite& /*model*/) { return true; }
    virtual void freeUdfCallStacks(CKzComposite& /*model*/) {}
    // Before a pass: whether memo values must be wide (the wide-memo switch).
    virtual void checkWideMemoFields(CKzComposite& /*model*/) {}
    // Builds the evaluation chains of the field list again.
    virtual void buildEvaluationOrder(CKzComposite& /*model*/) {}
    // Before a pass: the date order of date texts.
    virtual void updateDateOrder(CKzComposite& /*model*/) {}
    // Frees the scope's key texts (the model's tables are cleared).
    virtual void freeScopeTexts(CKzComposite& /*model*/) {}

    // The first calculation or total whose code refers to the field (or to
    // a field of the table) and is not yet marked; null when none.
    virtual FieldEntry* findFieldUser(CKzComposite& /*model*/, int /*fieldIndex*/) { return nullptr; }
    virtual FieldEntry* findTableUser(CKzComposite& /*model*/, int /*tableSlot*/) { return nullptr; }
    // Renames a field (by its entry's index) to newName in every expression.
    virtual void renameInExpressions(CKzComposite& /*model*/, int /*fieldIndex*/, const std::string& /*newName*/) {}
    // Names of the user-defined functions marked handled (0x20), leaving
    // out the function whose id is excludedFunction (kNoFunction: none).
    virtual std::vector<std::string> markedFunctionNames(CKzComposite& /*model*/, int /*excludedFunction*/) {
        return {};
    }
    // Clears the work marks (0x10, 0x20) of every user-defined function.
    virtual void clearFunctionMarks(CKzComposite& /*model*/) {}
};

// The services of a model the language has not touched.
ExpressionServices& noExpressionServices();

}  // namespace kz
