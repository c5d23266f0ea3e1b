/*
 * Holds the rules behind the calculation and total lists without touching a widget: which entries
 * belong, how a definition reads in words, which buttons can act, and how delete and comment
 * change the model. Descriptions are built from string table words and model lookups, fieldRef()
 * and levelText() supplying the parts that describeTotal() joins. Deletion works through the
 * model's work marks, which are set, extended to the dependents, and then either purged or
 * cleared.
 */
#include "dialogs/fields/definition_list.h"

#include "dialogs/fields/dependency_question.h"
#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/single_table_calc.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "services/collation.h"

namespace kz::fields {

namespace {

enum DescriptionTexts : unsigned {
    kStrGrandWord = 129,
    kStrPageWord = 130,
    kStrReportWord = 131,
    kStrGroupWord = 132,
    kStrEveryWord = 133,
    kStrPreprocessedWord = 134,
    kStrRunningWord = 135,
    kStrCountWord = 136,  // then Sum, Average, Minimum, Maximum, Std Deviation, Variance
    kStrConditionalWord = 319,
};

constexpr std::size_t kMaxComment = 100;

// A table alias appears only when the report has several tables and the field is not calculated:
// ORDERS->AMOUNT for a data field, but MARGIN() for a calculation.
std::string fieldRef(const CKzComposite& model, const FieldEntry& f) {
    std::string out;
    if (model.tableCount > 1 && !isCalculated(f) && f.tableSlot < kMaxTables)
        if (const TableSlot* t = model.Slot(f.tableSlot)) out = t->alias + "->";
    out += f.name;
    if (isCalculated(f) || isTotal(f)) out += "()";
    return out;
}

// A reset or accumulation level: grand, page, report, or a group named by
// its grouping field (or "Group n").
std::string levelText(const CKzComposite& model, int level, bool accumulation) {
    // Codes 252 to 255 are fixed levels; lower ones are zero-based groups. 255 reads as the report
    // for an accumulation and as grand for a reset.
    switch (level) {
    case 252: return stringTableString(kStrAutomatic);
    case 253: return stringTableString(kStrEveryWord);
    case 254: return stringTableString(kStrPageWord);
    case 255: return stringTableString(accumulation ? kStrReportWord : kStrGrandWord);
    default: break;
    }
    // Only group levels get this far, so the model's host has to be set for them.
    const ReportOrder order = model.host->reportOrder();
    const int field = level >= 0 && level < kMaxGroups ? order.groups[std::size_t(level)].field : -1;
    if (const FieldEntry* g = field >= 0 ? model.GetFieldEntry(field) : nullptr) return fieldRef(model, *g);
    // Reached when the group has no field to name it; level 2 reads as group 3.
    return stringTableString(kStrGroupWord) + " " + std::to_string(level + 1);
}

}  // namespace

FieldFilter definitionListFilter(DefinitionKind kind) {
    // The kind is captured by value, so the filter can outlive this call.
    return [kind](const FieldEntry& e) {
        if (isReferenceCopy(e) || isMissingField(e) || isDictionaryCalculation(e) || isParameter(e)) return false;
        return kind == DefinitionKind::Totals ? isTotal(e) : isPlainCalculation(e);
    };
}

// Looser than definitionListFilter(): copies, missing fields and dictionary calculations are not
// excluded, so a list can be empty while this answers true.
bool hasDefinitionsOfKind(const CKzComposite& model, DefinitionKind kind) {
    for (const auto& up : model.fields)
        if (kind == DefinitionKind::Totals ? isTotal(*up) : isCalculated(*up) && !isTotal(*up)) return true;
    return false;
}

std::string describeTotal(const CKzComposite& model, const FieldEntry& total) {
    const FieldEntry* source = model.GetFieldEntry(total.sourceIndex);
    // A duplicate is followed one step to the field it stands for, so the description names that
    // one.
    if (source && source->isDuplicate()) source = model.GetFieldEntry(source->sourceIndex);
    if (!source) return {};
    // The words for the kinds lie in a row from kStrCountWord: kind 1 takes string 137, Sum, and
    // any kind above 6 reads as the last, 142.
    std::string out = stringTableString(kStrCountWord + std::min<unsigned>(total.totalKind, 6)) + "(" +
                      fieldRef(model, *source) + ", " + levelText(model, total.totalLevel, false) + ", " +
                      levelText(model, total.evalLevel, true) + ", " +
                      stringTableString((total.kindFlags & kKfPreTotal) ? kStrPreprocessedWord : kStrRunningWord);
    if (!total.totalCondText.empty()) out += ", " + stringTableString(kStrConditionalWord);
    return out + ")";
}

// IIF(A,B, C) becomes IIF(A, B, C), and a comma at the very end gets a blank too. Quotes are not
// looked at, so a comma inside a literal is spaced as well: the result is for display, not for
// compiling.
std::string spaceAfterCommas(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ',' && (i + 1 >= text.size() || text[i + 1] != ' ')) out += ' ';
    }
    return out;
}

std::string definitionText(const CKzComposite& model, const FieldEntry* entry) {
    if (!entry) return {};
    std::string text;
    if (isTotal(*entry)) {
        text = describeTotal(model, *entry);
        // Trimmed in a copy, so a condition of blanks alone adds no prefix and the entry stays as
        // it was.
        std::string condition = entry->totalCondText;
        while (!condition.empty() && condition.back() == ' ') condition.pop_back();
        if (!condition.empty()) text += " " + stringTableString(kStrConditionPrefix) + condition;
    } else {
        text = entry->exprText;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return spaceAfterCommas(text);
}

ListButtons definitionListButtons(DefinitionKind kind, const FieldList& list, const CKzComposite& model,
                                  bool dictionaryInUse) {
    ListButtons b;
    const bool any = !list.lines().empty();
    const bool field = any && !list.noFieldSelected();
    b.edit = b.remove = b.copy = b.comment = field;
    // Edit Reset works on all totals of a level, so it needs lines in the list but no selection.
    if (kind == DefinitionKind::Totals) b.editReset = any;
    if (kind == DefinitionKind::Calculations)
        b.addToDictionary = dictionaryInUse && field && isSingleTableCalc(model, list.selectedField());
    return b;
}

DeleteResult deleteCalcOrTotal(CKzComposite& model, FieldEntry& entry, CalcPrompts& prompts) {
    // Marks left from earlier work would be purged along with this entry, so they go first.
    model.ClearFieldMarks();
    entry.fieldFlags |= kFfWorkMark;
    if (const EngineError e = model.MarkDependentFieldsCheckLinks(); e != EngineError::Ok) {
        prompts.error(model.GetEngineErrorText(e));
        model.ClearFieldMarks();
        return DeleteResult::Blocked;
    }
    // The entry itself is counted, so 1 means no dependents; a calculation used by two totals
    // gives 3 and brings up the question.
    if (model.CountMarkedFields() > 1) {
        const int action = isTotal(entry) ? kDelTotal : kDeleteCalculation;
        if (!prompts.confirmDependents(dependencyQuestion(model, action, entry.name, &entry))) {
            model.ClearFieldMarks();
            return DeleteResult::Refused;
        }
    }
    // The entry is among the marked fields, so the caller's reference is dead after this.
    model.PurgeMarkedFields();
    return DeleteResult::Deleted;
}

bool setFieldComment(FieldEntry& entry, std::string_view text) {
    std::string next(text.substr(0, kMaxComment));
    while (!next.empty() && next.back() == ' ') next.pop_back();
    const std::string old = entry.description.str();
    // Only the answer ignores letter case: going from Net to NET returns false, yet the new
    // spelling is stored below.
    const bool changed = old.empty() != next.empty() || strCompareNoCase(old.c_str(), next.c_str()) != 0;
    entry.description = next;
    return changed;
}

}  // namespace kz::fields
