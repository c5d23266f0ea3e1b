#include "dialogs/fields/total_definition.h"

#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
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

bool isTotalDerived(const FieldEntry& f) { return isTotal(f) || (f.fieldFlags & kFfTotalDerived) != 0; }

}  // namespace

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

int accumulationOfLine(int line) {
    if (line <= 0) return kAccumulateAutomatic;
    if (line == 1) return kAccumulateEveryComposite;
    if (line == 10) return kLevelPage;
    return line - 2;
}

int accumulationLineOf(int accumulation) {
    if (accumulation == kAccumulateAutomatic) return 0;
    if (accumulation == kAccumulateEveryComposite) return 1;
    if (accumulation == kLevelPage) return 10;
    return accumulation >= 0 && accumulation < 8 ? accumulation + 2 : 0;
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
    if (c.accumulation == kLevelPage && !(edited_ ? isTotalDerived(*edited_) : isTotalDerived(*source)))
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
    if (made || kindFamilyChanged || sourceTypeChanged || total->totalKind != c.kind) {
        const bool minMax = c.kind == kMinimum || c.kind == kMaximum;
        const std::uint32_t type = minMax ? source->valueType() : std::uint32_t(kFfNumeric);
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
    total->evalLevel = std::uint8_t(c.accumulation);
    total->tableSlot = source->tableSlot;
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
    if (!made && oldName != name) {
        expr::renameInExpressions(model_, expr::RenameField, model_.GetFieldIndex(total), -1, oldName, name);
        model_.RefreshDuplicateNames();
    }
    model_.BuildEvaluationOrder();
    result_ = total;
    return true;
}

}  // namespace kz::fields
