#pragma once
// What the Master Table dialog ("Database") decides: the Data Type buttons
// and the key types they stand for, the hint on the scope values, which
// parameters may give a scope bound, the widening of a date scope's year,
// and OK's sequence of checks and calls into the record model. Plain C++:
// the dialog only shows the controls and passes the user's choices in.
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
struct MasterTableRequest;
struct DateTimeTextSettings;
}  // namespace kz

namespace kz::data {

class ContainerModeSession;

// The Data Type buttons in their order (the button id less the first id).
enum MasterDataType : int { kTypeNumeric = 0, kTypeDate = 1, kTypeCharacter = 2, kTypeDateTime = 3 };

// The key type bit of a Data Type button.
std::uint32_t keyTypeOfDataType(int dataType);
// The button the key types' low four bits name; current for any other value.
int dataTypeOfKeyTypes(std::uint32_t types, int current);

// The hint under the scope values: the data type's when the index is
// typed, record numbers without one; the order appended.
std::string masterScopeHint(bool typed, int dataType, bool descending, const std::string& datePicture);

// Whether a parameter field may give a scope bound of an index of the key
// type (none: numeric parameters only, for record numbers).
bool scopeParameterFits(const FieldEntry& field, std::uint32_t keyType);

// Whether a field of the master table, or an entry that depends on one,
// links a related table (of any relation type): the table cannot then be
// cleared. The field marks are left cleared.
bool masterTableLinked(CKzComposite& model);

// A date scope text of five characters or more gets a four-digit year
// (by the date order); true when it changed.
bool widenScopeYear(std::string& text, const DateTimeTextSettings& settings, int currentYear);

// OK's answer: accepted (the change made), or the dialog stays with the
// focus on the input a refusal concerns (a MasterLocus; kStayOnOk after
// the user declined to lose fields, kStayOnHelp for another refusal).
struct MasterOkResult {
    bool accepted = false;
    int focus = 0;
};
constexpr int kStayOnOk = -1;
constexpr int kStayOnHelp = -2;

// OK: the table and index files must exist (made full paths), an empty
// alias of a table becomes the default one, a date scope's year is
// widened, the key type follows the data type (none without an index);
// then the record model checks the request, the user confirms the fields
// that a new table would lose, and the change is applied, the sorted
// records dropped when they changed and the report marked modified with
// the old alias renamed in the export specifications. Every refusal
// leaves the model as it was; the old table is opened again in the
// container mode the dialog found (`found`, when the dialog may have
// switched it).
MasterOkResult masterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request, int dataType,
                             const std::string& oldAlias, fields::CalcPrompts& prompts,
                             ContainerModeSession* found = nullptr);

// The OK steps both editions share once the request is ready: the record
// model checks it (a refusal shown, followed by detail when there is one,
// the focus on the input it concerns), and the user confirms the fields a
// new table would lose (kept: the begun change undone). Nothing: checked
// and confirmed, for applyMasterTableChange; else the dialog's answer.
std::optional<MasterOkResult> checkMasterTableChange(CKzComposite& model, MasterTableRequest& request,
                                                     fields::CalcPrompts& prompts, const std::string* detail = nullptr,
                                                     ContainerModeSession* found = nullptr);
// Makes a checked change: the sorted records dropped when the records
// changed (the record model's apply has told the data dictionary of the
// master table's key), the report refreshed as below.
void applyMasterTableChange(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request, const std::string& oldAlias);

// After a table was replaced or related: the report is modified, the
// layout order rebuilt and an alias that changed renamed in the export
// specifications.
void refreshAfterTableChange(CKzDoc& doc, CKzComposite& model, const std::string& oldAlias,
                             const std::string& newAlias);

}  // namespace kz::data
