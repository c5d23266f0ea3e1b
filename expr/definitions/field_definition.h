#pragma once
// Field definition changes: every calculation, total condition, index
// expression, parameter and parameter validation is defined through a
// two-phase transaction over the field dictionary. Prepare checks the
// name, compiles, makes every check and counts the definitions the change
// would invalidate; then apply completes it or cancel restores exactly the
// state before prepare.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

// What a definition request defines.
enum DefinitionKind : std::uint8_t {
    DefCalculation = 1,
    DefUserFunction = 2,
    DefTotalCondition = 8,
    DefIndexExpression = 16,
    DefParameter = 32,
    DefValidation = 64,
};

// Status bits of a request.
constexpr std::int32_t kDefStatusDelete = 0x01;  // in: delete the user function
constexpr std::int32_t kDefStatusResort = 0x10;  // out of apply: sort the records again
// Out of prepare on an error: what the error concerns.
constexpr std::int32_t kDefConcernsMemory = 0;
constexpr std::int32_t kDefConcernsName = 1;
constexpr std::int32_t kDefConcernsExpression = 2;

struct UdfEntry;
class FunctionLibrary;
class UdfLibraryManager;
struct LibraryTime;

// One definition request: what is defined, its name and expression, the
// entry or user function it changes, and what the checks found.
struct FieldDefinitionRequest {
    std::uint8_t kind = DefCalculation;
    std::int32_t status = 0;
    std::int32_t errorPosition = 0;
    std::string name;             // kinds 1, 16, 32
    std::string expression;       // trailing blanks are cut in place
    FieldEntry* entry = nullptr;  // being redefined; apply returns a new one here
    // A user function (kind 2): being redefined or deleted; apply returns a
    // new one here. Its declaration is in name, its body in expression.
    UdfEntry* function = nullptr;
    std::string nameInError;  // what a message's "%s" shows
};

// The report's uses of a field that the definition checks ask about; the
// sort, group, query and band-line code fills them. Unset: not used, except
// isSortOrGroupField (the model's sort and group order) and isUsedByQuery
// (the model's stored query code).
struct FieldUseQueries {
    std::function<bool(int fieldIndex)> isSortOrGroupField;
    std::function<bool(int fieldIndex)> isUsedByQuery;
    std::function<bool()> bandLineConditionsPass;
    // Whether changing the field would break a query on running totals.
    std::function<bool(int fieldIndex)> breaksRunningTotalQuery;
    // SQL edition: whether the field is a join column of some related
    // table (the joins name up to five column pairs each).
    std::function<bool(int fieldIndex)> isJoinColumn;
    // SQL edition: whether a calculation's new code translates into SQL.
    std::function<bool(const std::vector<std::uint8_t>& code, const FieldEntry& entry)> translatesToSql;
};
// The record model's use queries (unset until the report fills them).
FieldUseQueries& fieldUseQueries(CKzComposite& model);

// Where applied changes of user functions are kept: the user library the
// designer opened for the change, and its manager. Unset: the functions
// change in memory only. A failure is shown as a warning and keeps the
// function as it is in the library's place.
struct UdfStore {
    FunctionLibrary* library = nullptr;
    UdfLibraryManager* manager = nullptr;
    std::function<LibraryTime()> now;  // the local time of writing
};
// The record model's user function store.
UdfStore& udfStore(CKzComposite& model);

// The validation slot of a parameter (the field entry holds the other two).
struct ValidationSlot {
    std::string text;
    std::vector<std::uint8_t> code;
    std::uint32_t type = 0;
};
// The validation slot of a parameter entry; nullptr when it has none,
// unless create makes one.
ValidationSlot* validationSlot(CKzComposite& model, const FieldEntry* entry, bool create = false);
// Forgets the validation slot of an entry that is being deleted.
void dropValidationSlot(CKzComposite& model, const FieldEntry* entry);

// The two phases of a definition. Prepare checks and compiles the request
// and counts in affected the definitions it would invalidate: 0 or a
// definition error code (the request says where). Apply completes a
// prepared change; cancel restores the state before prepare.
int prepareFieldDefinition(CKzComposite& model, FieldDefinitionRequest& request, int& affected);
void applyFieldDefinition(CKzComposite& model, FieldDefinitionRequest& request);
void cancelFieldDefinition(CKzComposite& model, FieldDefinitionRequest& request);
// Compiles without storing anything: 0 or a code.
int checkFieldDefinition(CKzComposite& model, FieldDefinitionRequest& request);

// A value the user typed for a run-time parameter becomes the parameter's
// constant: the code is built from the value directly (never compiled from
// text the user wrote) and the stored text is a literal that reads back as
// the same constant. 0, kErrInvalidArgument (not a value of the parameter's
// type) or kErrInvalidDate (not a valid date or time).
int setParameterValue(CKzComposite& model, FieldEntry& parameter, std::string_view typed);
// The literal text of a character constant: quoted with a delimiter the
// text does not hold, or joined from quoted pieces when it holds all three.
std::string quoteTextLiteral(std::string_view text);

// Checks a new name of a report field: 0, kErrInvalidFieldName (not a
// valid name, or a plain logical word such as YES) or kErrFieldNameUsed
// (already used).
int checkFieldName(CKzComposite& model, std::string_view name, const FieldEntry* renamed);
// Compiles a field's stored text again: 0 when it still compiles to the
// same value type, else a definition error code; with store the new code
// replaces the old.
int recompileField(CKzComposite& model, FieldEntry& entry, bool store);
// The same for a user function's stored declaration and body: 0 when they
// still compile to the same value type; with store the new code, flags and
// padded body replace the old.
int recompileUdf(CKzComposite& model, UdfEntry& function, bool store);
// False when a related table is linked through a field whose type is memo,
// logical, page-number or record-number related; true when every link is
// valid.
bool linkFieldsAreValid(CKzComposite& model);
// The key type ('N', 'D' or 'C') given to the link of a table slot when
// its link field changed type through a definition; 0 when none was given.
char linkKeyType(CKzComposite& model, int table);
// The first calculation or total that cannot be ordered because it takes
// part in a circle of references, or nullptr.
FieldEntry* findCircularDefinition(CKzComposite& model, const FieldEntry* preferAfter = nullptr);

}  // namespace kz::expr
