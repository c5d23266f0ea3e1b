#pragma once
// The Calculated Fields and Total Fields lists: which entries they hold,
// what the text under the list shows for the selected one, which buttons
// can act, and the Delete and Comment commands.
#include <string>
#include <string_view>

#include "dialogs/fields/calc_prompts.h"
#include "dialogs/fields/field_list.h"

namespace kz::fields {

enum class DefinitionKind { Totals = 0, Calculations = 1 };

// Plain calculations or totals of the report: no reference copy, missing
// field, dictionary calculation or parameter.
FieldFilter definitionListFilter(DefinitionKind kind);
// Whether the report has any definition of the kind (parameters count as
// calculations here), so that an empty list opens the editor at once.
bool hasDefinitionsOfKind(const CKzComposite& model, DefinitionKind kind);

// A total in words: kind and source, reset, accumulation, processing and
// whether it is conditional ("Sum(AMOUNT, Grand, Automatic, Running)").
std::string describeTotal(const CKzComposite& model, const FieldEntry& total);
// The text under the list: a calculation's expression, a total's
// description and condition, with a blank after every comma.
std::string definitionText(const CKzComposite& model, const FieldEntry* entry);
// A blank after every comma not already followed by one.
std::string spaceAfterCommas(std::string_view text);

struct ListButtons {
    bool edit = false, remove = false, copy = false, comment = false, editReset = false, addToDictionary = false;
};
ListButtons definitionListButtons(DefinitionKind kind, const FieldList& list, const CKzComposite& model,
                                  bool dictionaryInUse);

enum class DeleteResult { Deleted, Refused, Blocked };
// Deletes a calculation or total with everything that depends on it, after
// the user confirmed the dependents (asked only when there are any). A
// dependent that links a related table blocks the delete (its message
// shown).
DeleteResult deleteCalcOrTotal(CKzComposite& model, FieldEntry& entry, CalcPrompts& prompts);

// A field's comment (at most 100 characters; empty removes it). True when
// the report changed: added, removed, or changed other than in letter case.
bool setFieldComment(FieldEntry& entry, std::string_view text);

}  // namespace kz::fields
