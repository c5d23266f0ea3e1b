/*
 * Moves the totals of one reset level to another, all or none. editResetLevels gathers them, has
 * resetChangeRefusal judge each one, and writes the new level only once every one has passed. The
 * evaluation order is rebuilt after the last change.
 */
#include "dialogs/fields/edit_reset.h"

#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/total_definition.h"
#include "document/kz_doc.h"
#include "expr/definitions/definition_errors.h"
#include "model/composite.h"
#include "model/query/query_analysis.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::fields {

std::string resetChangeRefusal(const CKzDoc& doc, CKzComposite& model, const FieldEntry& total, int level) {
    // Without its source entry the total cannot be checked further, and the move is not refused.
    const FieldEntry* source = model.GetFieldEntry(total.sourceIndex);
    if (!source) return {};
    if (level == kLevelPage && doc.BandLinesUseField(model.GetFieldIndex(&total)))
        return stringTableString(kStrPageTotalLinePrinting);
    if (!model.IsTotalAvailableAtLevel(level, *source))
        return messageText(kStrResetInconsistent, {std::string_view(source->name)});
    // Pre-totals, and counts or sums going to the grand level, are accepted here without the
    // running total check of the query.
    if ((total.kindFlags & kKfPreTotal) ||
        (level == kLevelGrand && (total.totalKind == kCount || total.totalKind == kSum)))
        return {};
    if (CheckRunningTotalQuery(model, total, model.query.code.bytes()))
        return definitionErrorText(kErrRunningTotalChange);
    return {};
}

ResetResult editResetLevels(const CKzDoc& doc, CKzComposite& model, int from, int to, CalcPrompts& prompts) {
    std::vector<FieldEntry*> moving;
    for (auto& up : model.fields)
        if (isTotal(*up) && !isReferenceCopy(*up) && up->totalLevel == from) moving.push_back(up.get());
    for (FieldEntry* t : moving) {
        const std::string why = resetChangeRefusal(doc, model, *t, to);
        if (!why.empty()) {
            prompts.error(t->name + ": " + why);
            return ResetResult::Refused;
        }
    }
    // Tested after the refusals, so moving a level onto itself can still report Refused.
    if (moving.empty() || from == to) return ResetResult::Nothing;
    for (FieldEntry* t : moving) {
        t->totalLevel = std::uint8_t(to);
        model.IsFieldInUse(*t);
    }
    model.BuildEvaluationOrder();
    return ResetResult::Moved;
}

}  // namespace kz::fields
