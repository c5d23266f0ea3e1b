#pragma once
// The dependency confirmation's contents, built from the work marks the
// caller left in the field dictionary: which action, what it does to the
// item, and every marked definition that goes with it or must be edited.
#include <string_view>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// The actions of the confirmation (its initialisation argument).
enum DependencyAction : int {
    kDelTotal = 0,
    kEditCalculation = 1,
    kEditRelation = 2,
    kDeleteRelation = 3,
    kChangeMaster = 4,
    kRemoveTextFile = 5,
    kDeleteCalculation = 6,
    kDeleteUserFunction = 7,
    kEditUserFunction = 8,
    kPurgeAction = 9,
    kEditParameter = 10,
    kEditParameterValidation = 11,
};

// The caption of an action ("" above 11).
std::string actionCaption(int action);

// Builds the question. itemName is the field or user function concerned
// (empty: none); excluded is the changed entry and excludedFunction the
// changed user function (by id, -1 none), both left out of the list.
// Changes (1, 8) list the definitions that use the item; every other action
// lists what will be removed with it.
DependencyQuestion dependencyQuestion(CKzComposite& model, int action, std::string_view itemName,
                                      const FieldEntry* excluded = nullptr, int excludedFunction = -1);

}  // namespace kz::fields
