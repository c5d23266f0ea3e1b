#include "dialogs/fields/total_definition.h"

#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
#include "expr/compile/code_analysis.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/expr_text_rename.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "model/query/query_analysis.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::fields {

namespace {

constexpr std::uint32_t kCountPicture = 0x3005;
constexpr std::size_t kMaxTotalName = 10;

// The first field a calculation's code reads, or null.
const FieldEntry* firstReferredField(const CKzComposite& model, const FieldEntry& calc) {
    const FieldEntry* found = nullptr;
    expr::walkCode(calc.code.data(), calc.code.size(), [&](const std::uint8_t* ip) {
        if (*ip == expr::OpEnd) return false;
        if (*ip != expr::OpPushField && *ip != expr::OpPushPreviousField) return true;
        found = model.GetFieldEntry(expr::readI32(ip + 1));
        return found == nullptr;
    });
    return found;
}

}  // namespace

bool isTotalDerived(const FieldEntry& f) { return isTotal(f) || (f.fieldFlags & kFfTotalDerived) != 0; }

const FieldEntry* derivedTotal(const CKzComposite& model, const FieldEntry& field) {
    const FieldEntry* f = &field;
    // A chain of calculations is at most as long as the field list; a
    // calculation that reads itself ends the walk there.
    for (std::size_t steps = 0; f && isCalculated(*f) && !isTotal(*f) && steps <= model.fields.size(); ++steps)
        f = firstReferredField(model, *f);
    return f && isTotal(*f) ? f : nullptr;
}

bool canPreprocessTotal(const CKzComposite& model, const FieldEntry& total, int reset, int accumulation) {
    if (!isTotal(total) || isReferenceCopy(total) || reset == kLevelPage || accumulation == kLevelPage) return false;
    const FieldEntry* t = &total;
    for (std::size_t steps = 0; t && isTotal(*t) && steps <= model.fields.size(); ++steps) {
        if (t->fieldFlags & kFfPageDepend) return false;
        t = model.GetFieldEntry(t->sourceIndex);
    }
    return true;
}

int sqlAccumulationOf(const CKzComposite& model, const FieldEntry& source) {
    if (isTotal(source)) return source.evalLevel;
    if (!isTotalDerived(source)) return kAccumulateEveryComposite;
    const FieldEntry* total = derivedTotal(model, source);
    return total ? total->evalLevel : kAccumulateEveryComposite;
}

bool isTotalSource(const FieldEntry& f, int kind, const FieldEntry* edited) {
    const bool anyType = kind == kCount || kind == kMinimum || kind == kMaximum;
    if (!anyType && !(f.fieldFlags & (kFfNumeric | kFfLogical))) return false;
    if (f.isMemo() || (f.fieldFlags & kFfPageDepend) || isReferenceCopy(f) || isMissingField(f)) return false;
    if (&f == edited) return false;
    return !(edited && (f.fieldFlags & kFfMarked));
}

int resetLevelOfLine(int line, bool pageLine) {
    if (line <= 0) return kLevelGrand;
    if (pageLine) return line == 1 ? kLevelPage : line - 2;
    return line - 1;
}

int resetLineOfLevel(int level, bool pageLine) {
    if (level == kLevelGrand) return 0;
    if (level == kLevelPage) return pageLine ? 1 : 0;
    return level + (pageLine ? 2 : 1);
}

int accumulationOfLine(int line, bool sql) {
    if (sql) ++line;  // no Automatic line
    if (line <= 0) return kAccumulateAutomatic;
    if (line == 1) return kAccumulateEveryComposite;
    if (line >= 10) return kLevelPage;
    return line - 2;
}

int accumulationLineOf(int accumulation, bool sql) {
    const int first = sql ? 1 : 0;
    if (accumulation == kAccumulateEveryComposite) return 1 - first;
    if (accumulation == kLevelPage) return 10 - first;
    if (accumulation >= 0 && accumulation < 8) return accumulation + 2 - first;
    return 0;  // Automatic, or the first line
}

TotalDefinition::TotalDefinition(CKzComposite& model, CalcPrompts& prompts) : model_(model), prompts_(prompts) {}

void TotalDefinition::setEdited(FieldEntry* edited) {
    edited_ = edited;
    expr::clearWorkMarks(model_);
    if (!edited) return;
    edited->fieldFlags |= kFfWorkMark;
    model_.MarkDependentFieldsAndTables(false);
}

void TotalDefinition::finish() { expr::clearWorkMarks(model_); }

bool TotalDefinition::refuse(unsigned textId, Focus focus, const std::string& insert) {
    focus_ = focus;
    prompts_.error(messageText(textId, {std::string_view(insert)}));
    return false;
}

bool TotalDefinition::apply(const TotalChoice& c) {
    focus_ = Focus::None;
    FieldEntry* source = model_.GetFieldEntry(c.source);
    if (!source) return refuse(kStrSelectAField, Focus::Field);
    if (source->fieldFlags & kFfPageDepend) return refuse(kStrCannotTotalPageNumber, Focus::Field);
    if (source->isDuplicate())
        if (FieldEntry* original = model_.GetFieldEntry(source->sourceIndex)) source = original;

    std::string name = c.name.substr(0, std::min(c.name.size(), kMaxTotalName));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return refuse(kStrFieldNameRequired, Focus::Name);
    if (const int code = expr::checkFieldName(model_, name, edited_))
        return refuse(code == kErrFieldNameUsed ? kStrFieldNameUsed : kStrNotValidFieldName, Focus::Name);

    if (!model_.IsTotalAvailableAtLevel(c.resetLevel, *source))
        return refuse(kStrResetInconsistent, Focus::Field, source->name);
    if (edited_ && !c.preprocessed && !(c.resetLevel == kLevelGrand && (c.kind == kCount || c.kind == kSum)) &&
        CheckRunningTotalQuery(model_, *edited_, model_.query.code.bytes())) {
        focus_ = Focus::None;
        prompts_.error(definitionErrorText(kErrRunningTotalChange));
        return false;
    }
    const int accumulation =
        sql && sqlAccumulationOf(model_, *source) == kAccumulateEndOfReport ? kAccumulateEndOfReport : c.accumulation;
    if (accumulation == kLevelPage && (edited_ || !sql) &&
        !(edited_ ? isTotalDerived(*edited_) : isTotalDerived(*source)))
        return refuse(kStrInvalidFrequency, Focus::Accumulation);
    // Every composite cannot be kept over a total that itself totals a
    // total: there is no composite record to count it at.
    if (accumulation == kAccumulateEveryComposite && isTotalDerived(*source))
        if (const FieldEntry* from = derivedTotal(model_, *source); from && (from->fieldFlags & kFfTotalDerived))
            return refuse(kStrInvalidFrequency, Focus::Accumulation);

    // A new total is made only once every check above passed; a condition
    // that does not compile takes it away again.
    FieldEntry* total = edited_;
    const bool made = total == nullptr;
    if (made) {
        total = model_.AddFieldEntry();
        if (!total) return refuse(kStrInsufficientMemory, Focus::None);
        total->fieldFlags = kFfUserDefined;
        total->kindFlags = kKfTotal;
    }
    const FieldEntry* oldSource = model_.GetFieldEntry(total->sourceIndex);
    const bool kindFamilyChanged = (total->totalKind == kCount) != (c.kind == kCount);
    const bool sourceTypeChanged = !oldSource || oldSource->valueType() != source->valueType();
    const bool minMax = c.kind == kMinimum || c.kind == kMaximum;
    const std::uint32_t type = minMax ? source->valueType() : std::uint32_t(kFfNumeric);
    // A format the user chose is kept while the value keeps its nature: a
    // Sum turned Average over the same field still prints as before. A
    // kind whose value takes another type (a Maximum over a logical field
    // after its Sum) cannot keep a format made for the old type.
    const bool valueTypeChanged = total->valueType() != type;
    if (made || kindFamilyChanged || sourceTypeChanged || valueTypeChanged) {
        total->fieldFlags = (total->fieldFlags & ~std::uint32_t(kFfTypeMask)) | type;
        if (c.kind == kCount || (!minMax && (source->fieldFlags & kFfLogical))) {
            total->picture = kCountPicture;
            total->decimals = 0;
            total->displayWidth = 3;
        } else {
            total->picture = source->picture;
            total->decimals = source->decimals;
            total->displayWidth = source->displayWidth;
            // A sum needs one more place than its addends, within the
            // widest number the output shows.
            if (c.kind == kSum && source->displayWidth < 20 - source->decimals) ++total->displayWidth;
        }
    }
    const std::string oldName = total->name;
    total->name = name;
    total->totalKind = std::uint8_t(c.kind);
    total->sourceIndex = model_.GetFieldIndex(source);
    total->totalLevel = std::uint8_t(c.resetLevel);
    total->evalLevel = std::uint8_t(accumulation);
    total->tableSlot = source->tableSlot;
    // Totals computed before the run must be computed again when one
    // changes how it is computed.
    const bool wasPreprocessed = !made && (total->kindFlags & kKfPreTotal) != 0;
    if (c.preprocessed != wasPreprocessed) model_.engine.preTotalsChanged = 1;
    if (c.preprocessed)
        total->kindFlags |= kKfPreTotal;
    else
        total->kindFlags &= std::uint8_t(~kKfPreTotal);
    if (isTotalDerived(*source))
        total->fieldFlags |= kFfTotalDerived;
    else
        total->fieldFlags &= ~std::uint32_t(kFfTotalDerived);

    std::string condition = c.condition;
    while (!condition.empty() && condition.back() == ' ') condition.pop_back();
    if (condition.empty()) {
        total->totalCondText.clear();
        total->totalCondCode.clear();
    } else {
        expr::FieldDefinitionRequest req;
        req.kind = expr::DefTotalCondition;
        req.expression = condition;
        req.entry = total;
        int affected = 0;
        if (const int code = expr::prepareFieldDefinition(model_, req, affected)) {
            if (made) model_.DeleteFieldEntry(total, 1);
            focus_ = Focus::Condition;
            prompts_.error(stringTableString(kStrTotalConditionError) + ": " +
                           definitionErrorMessage(code, req.nameInError));
            return false;
        }
        expr::applyFieldDefinition(model_, req);
    }
    const int index = model_.GetFieldIndex(total);
    if (!made && oldName != name) {
        expr::renameInExpressions(model_, expr::RenameField, index, -1, oldName, name);
        model_.RefreshDuplicateNames();
    }
    // Its placements elsewhere on the layout show it the same way.
    if (!made)
        for (auto& up : model_.fields)
            if (up->isDuplicate() && up->sourceIndex == index) {
                up->tableSlot = total->tableSlot;
                up->picture = total->picture;
                up->decimals = total->decimals;
                up->displayWidth = total->displayWidth;
            }
    model_.BuildEvaluationOrder();
    // What the new or changed total does to the sort, the groups and the
    // query is told now (the total stays: the user mends the rest).
    model_.ValidateTotalsAndQuery(
        [this](std::string_view message) {
            prompts_.error(message);
            return 1;
        },
        true);
    model_.IsFieldInUse(*total);
    result_ = total;
    return true;
}

}  // namespace kz::fields
