/*
 * Builds the contents of a dependency confirmation from an action number and the work marks found
 * in the model. A table indexed by action supplies the caption and, when no item is named, the
 * sentence for the heading. The heading goes to the model's ListFieldDependents, whose result
 * fills the rest of the question. The marks must be set before dependencyQuestion is called, since
 * it only reads and copies them.
 */
#include "dialogs/fields/dependency_question.h"

#include "dialogs/fields/field_strings.h"
#include "model/composite.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::fields {

namespace {

struct ActionTexts {
    unsigned caption;
    unsigned sentence;  // 0: the caption serves
};

// Indexed directly by DependencyAction, so the rows must follow the order of that enum; a new
// action needs its row here and a higher bound in both range checks.
constexpr ActionTexts kActions[] = {
    {kStrDeleteTotal, 0},
    {kStrEditCalculation, 0},
    {kStrEditRelation, kStrRelationChanged},
    {kStrDeleteRelation, kStrRelationRemoved},
    {kStrMasterTableCaption, kStrTableChanged},
    {kStrTextFileCaption, kStrTextFileRemoved},
    {kStrDeleteCalculation, 0},
    {kStrUserFunctionCaption, 0},
    {kStrUserFunctionCaption, 0},
    {kStrPurgeCalculations, kStrUnusedDeleted},
    {kStrEditParameter, 0},
    {kStrEditParameter, 0},
};

}  // namespace

CalcPrompts& noCalcPrompts() {
    static CalcPrompts none;
    return none;
}

std::string actionCaption(int action) {
    if (action < 0 || action > kEditParameterValidation) return {};
    return stringTableString(kActions[action].caption);
}

DependencyQuestion dependencyQuestion(CKzComposite& model, int action, std::string_view itemName,
                                      const FieldEntry* excluded, int excludedFunction) {
    DependencyQuestion q;
    q.action = action;
    q.caption = actionCaption(action);
    const bool change = action == kEditCalculation || action == kEditUserFunction;
    std::string what;
    if (!itemName.empty()) {
        what = change ? std::string(itemName) : messageText(kStrIsDeleted, {itemName});
    } else if (action >= 0 && action <= kEditParameterValidation) {
        // A purge without an item name uses its own sentence, while deleting a total has sentence
        // 0 and reuses the caption.
        const unsigned s = kActions[action].sentence;
        what = s ? stringTableString(s) : q.caption;
    }
    if (action == kPurgeAction || action == kDeleteUserFunction) {
        // What the purge removes, and the calculations that call a deleted
        // function, are marked as changed; the list shows the dependency
        // mark, so they carry it too.
        for (auto& up : model.fields)
            if (up->fieldFlags & kFfWorkMark) up->fieldFlags |= kFfMarked;
    }
    const std::string heading = messageText(change ? kStrUsersWillBeEdited : kStrRemovedWhen, {std::string_view(what)});
    DependentsList list = model.ListFieldDependents(heading, excluded, excludedFunction, false);
    q.heading = std::move(list.heading);
    q.lines = std::move(list.lines);
    q.chartTitles = std::move(list.chartTitles);
    return q;
}

}  // namespace kz::fields
