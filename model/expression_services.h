#pragma once
// What the record model asks of the expression language: renumbering the
// field references in compiled code, the user functions' call stacks,
// analysing and running compiled code, finding and renaming the users of a
// field. The language's state in a model implements it and is installed on
// the language's first use (expr/run/work_area.h); until then, and in a
// model the language never touches, every operation does nothing and
// succeeds (code evaluates to nothing and refers to nothing).
#include <cstdint>
#include <string>
#include <vector>

namespace kz {

class CKzComposite;
struct FieldEntry;

// The identity of no user-defined function (ids are 0 and up).
inline constexpr int kNoFunction = -1;

// What the analysis of a compiled code tells the evaluation order: the
// table class of the expression (a table slot; 252, 254 or 255), the field
// it derives from (the referenced total of the highest level, -1 none) and
// its dependency attributes (fieldFlags bits 0x1, 0x40, 0x400, 0x800).
struct CodeFacts {
    int tableClass = 255;
    int sourceIndex = -1;
    std::uint32_t attributes = 0;
    std::uint32_t resultType = 0;  // the result's type bits (fieldFlags kFfTypeMask)
};

// The operands of a compiled code that name fields and tables.
struct CodeReferences {
    std::vector<int> fields;          // plain field references
    std::vector<int> previousFields;  // references to a field's previous value
    std::vector<int> tables;          // table references (table numbers)
};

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
    // Runs compiled code into dest (at most width characters of a text, 0
    // for the longest); state gets the result's state bits (bit 0 blank)
    // and borrowed 1 when the result is a memo whose text belongs to
    // another entry. Answers 0 or an error kind (8 stack overflow, 16
    // another fatal error).
    virtual int evaluateCode(CKzComposite& /*model*/, const std::uint8_t* /*code*/, std::uint8_t* /*dest*/,
                             int /*width*/, std::uint32_t* state, int* borrowed) {
        if (state) *state = 0;
        if (borrowed) *borrowed = 0;
        return 0;
    }
    // The same for an entry's code, whose length is known: the translation
    // kept from the last run of the code is found by one compare of its
    // bytes, not a compare byte by byte up to its end instruction.
    virtual int evaluateCode(CKzComposite& model, const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width,
                             std::uint32_t* state, int* borrowed) {
        return evaluateCode(model, code.data(), dest, width, state, borrowed);
    }
    // Analyses an entry's compiled code (its expression, or a total's
    // condition), recomputing the entry's own use and kind bits that the
    // analysis owns; entry may be null for a code of no entry.
    virtual CodeFacts analyzeCode(CKzComposite& /*model*/, const std::vector<std::uint8_t>& /*code*/,
                                  FieldEntry* /*entry*/) {
        return {};
    }
    // The fields and tables a compiled code names.
    virtual CodeReferences codeReferences(const std::vector<std::uint8_t>& /*code*/) { return {}; }
    // Spreads the used mark (fieldFlags 0x8000) from the report's objects,
    // groups, sorts and query through every calculation they depend on,
    // until nothing changes.
    virtual void propagateUsedFields(CKzComposite& /*model*/) {}
    // Compiles a filter text (the viewer's control-file filter) into code:
    // 0, or a compile error code (then code is empty); typeFlags gets the
    // result's type and attribute bits.
    virtual int compileFilter(CKzComposite& /*model*/, const std::string& /*text*/, std::vector<std::uint8_t>& code,
                              std::uint32_t& typeFlags) {
        code.clear();
        typeFlags = 0;
        return 1;
    }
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
    // Compiles a calculation again from its stored text, storing the new
    // code: 0, or nonzero when it no longer compiles (the code is empty).
    virtual int recompileCalculation(CKzComposite& /*model*/, FieldEntry& /*entry*/) { return 0; }
    // A table's alias changed (the slot holds the new one): every
    // expression naming the table through the old alias is rewritten.
    virtual void renameTableAlias(CKzComposite& /*model*/, int /*table*/, const std::string& /*oldAlias*/,
                                  const std::string& /*newAlias*/) {}
    // The alias of the report's text file; empty when none is attached.
    virtual std::string attachedTextFileAlias(CKzComposite& /*model*/) { return {}; }
    // Checks a calculation's result width again after its fields changed.
    virtual void validateExpressionWidth(CKzComposite& /*model*/, FieldEntry& /*entry*/) {}
    // The master scope's texts as the report stores and shows them (0 low,
    // 1 high; empty: none).
    virtual std::string storedScopeText(CKzComposite& /*model*/, int /*which*/) { return {}; }
    virtual void setStoredScopeText(CKzComposite& /*model*/, int /*which*/, const std::string& /*text*/) {}
    // Clears the work marks (0x10, 0x20) of every user-defined function.
    virtual void clearFunctionMarks(CKzComposite& /*model*/) {}
};

// The services of a model the language has not touched.
ExpressionServices& noExpressionServices();

}  // namespace kz
