/*
 * Decides what a query condition may be made of and turns the editor's plain input into a checked
 * query line, without touching a widget. The candidate tests filter the subject and compared-to
 * lists, and both ask isQueryableTotal about fields that stand on totals. The operator and layout
 * functions map a value type and operator to codes, control groups and prompts. At OK,
 * storeQueryLine writes the line step by step, takes the value text from comparedFieldText or from
 * the typed values, and leaves the final verdict to the expression parser. Nothing is kept between
 * calls.
 */
#include "dialogs/data/query_editor.h"

#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/codepage/codepage.h"

namespace kz::data {

namespace {

constexpr unsigned kStrSelectAField = 631, kStrOnlyLeftBrackets = 760, kStrOnlyRightBrackets = 761;
// Prompts of the value controls, by type and operator.
constexpr unsigned kStrPromptLogical = 2654, kStrPromptDateRange = 2655, kStrPromptDateList = 2656,
                   kStrPromptDate = 2657, kStrPromptDateTimeRange = 2658, kStrPromptDateTimeList = 2659,
                   kStrPromptDateTime = 2660, kStrPromptNumberRange = 2661, kStrPromptNumberList = 2662,
                   kStrPromptNumber = 2663, kStrPromptTextRange = 2664, kStrPromptTextList = 2665,
                   kStrPromptText = 2666;
// Prompts of the value box.
constexpr unsigned kStrValueNumber = 242, kStrValueDate = 243, kStrValueText = 244, kStrValueLogical = 249,
                   kStrValueTime = 819, kStrValueDateTime = 820;
// The longest bracket text read from its box.
constexpr std::size_t kBracketTextMax = 20;

bool isList(int op) { return op == expr::kQueryInList || op == expr::kQueryNotInList; }
bool isRange(int op) { return op == expr::kQueryInRange || op == expr::kQueryNotInRange; }
bool isNullTest(int op) { return op == expr::kQueryIsNull || op == expr::kQueryIsNotNull; }

// The total a field stands on: the entry itself or the one its sources
// lead to; null when they lead nowhere.
const FieldEntry* totalBehind(const CKzComposite& model, const FieldEntry& e) {
    // Follows sourceIndex from entry to entry. The guard allows fields.size() + 1 steps, so a
    // chain that loops back on itself ends in null instead of running for ever; with 3 fields the
    // body runs at most 4 times.
    const FieldEntry* at = &e;
    for (std::size_t guard = 0; at && guard <= model.fields.size(); ++guard) {
        if (at->isTotal()) return at;
        at = at->sourceIndex >= 0 ? model.GetFieldEntry(at->sourceIndex) : nullptr;
    }
    return nullptr;
}

// Empty text passes too, so a box without brackets counts as zero of them.
bool onlyOf(const std::string& text, char c) { return text.find_first_not_of(c) == std::string::npos; }

}  // namespace

bool isQueryableTotal(const CKzComposite& model, const FieldEntry& e, int totalLevel) {
    if (e.fieldFlags & (kFfDuplicate | kFfRecordNumberDepend | kFfPageDepend)) return false;
    if (e.useFlags & 0x8) return false;
    // A field that is neither a total nor derived from one needs no level check. The others are
    // judged by the total they stand on, and a chain that finds none refuses the field.
    if (!(e.fieldFlags & kFfTotalDerived) && !e.isTotal()) return true;
    const FieldEntry* total = totalBehind(model, e);
    // With no group level the total must have level 255 and a kind of at most 1. With a level of,
    // say, 2 the field must carry kKfPreTotal and its total must have exactly level 2.
    if (totalLevel < 0) return total && total->totalLevel == 255 && total->totalKind <= 1;
    return (e.kindFlags & kKfPreTotal) && total && total->totalLevel == totalLevel;
}

bool isOfferedToQueries(const FieldEntry& e, const QueryEditorContext& context) {
    // The report dictionary's FILTR_HIDE mark.
    constexpr std::uint32_t kOptNoViewerQuery = 0x2;
    return !context.viewer || !(e.optionFlags & kOptNoViewerQuery);
}

bool isQueryFieldCandidate(const CKzComposite& model, const FieldEntry& e, int totalLevel) {
    if (e.fieldFlags & (kFfDuplicate | kFfRecordNumberDepend | kFfPageDepend)) return false;
    // The 0x100 bit is checked here and in isComparedFieldCandidate but not in isQueryableTotal,
    // which alone would still accept such a field.
    if (e.useFlags & (0x8 | 0x100)) return false;
    return isQueryableTotal(model, e, totalLevel);
}

bool isComparedFieldCandidate(const CKzComposite& model, const FieldEntry& e, const FieldEntry& subject, int op,
                              const QueryEditorContext& context) {
    // Identity is by address, so both references must come from the same model for a field to be
    // kept from being compared with itself.
    if (&e == &subject || !isOfferedToQueries(e, context)) return false;
    // Memo fields are refused as the compared side whatever the subject is, so a memo subject
    // depends on the text-field rule at the end.
    if (e.fieldFlags & (kFfMemo | kFfDuplicate | kFfRecordNumberDepend | kFfPageDepend)) return false;
    if (!isQueryableTotal(model, e, context.totalLevel)) return false;
    if (e.useFlags & (0x8 | 0x100)) return false;
    if (e.valueType() == subject.valueType()) return true;
    // A memo is compared with a text field (and, in the SQL edition, matched
    // against one).
    const bool memoOps = op == expr::kQueryEqual || op == expr::kQueryNotEqual ||
                         (context.sqlEdition && (op == expr::kQueryLike || op == expr::kQueryNotLike));
    return subject.valueType() == kFfMemo && e.valueType() == 0 && memoOps;
}

std::vector<int> queryOperatorsFor(QueryValueType type, bool sqlEdition) {
    // The numbers are operator codes in list order; the dialog also adds them to a string base, so
    // a new code needs its text there. In the SQL edition text fields get 1 to 14, memos lack 3 to
    // 8, 13 and 14, and the default types lack 11 and 12.
    switch (type) {
    case QueryValueType::Logical: return {1, 2};
    case QueryValueType::Memo:
        return sqlEdition ? std::vector<int>{1, 2, 9, 10, 11, 12} : std::vector<int>{1, 2, 9, 10};
    case QueryValueType::Character:
        if (sqlEdition) return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        [[fallthrough]];
    default:
        if (sqlEdition) return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
        return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
}

QueryValueLayout queryValueLayout(QueryValueType type, int op, bool sqlEdition) {
    // The null tests take no value, so the empty layout hides every group and clears the prompt.
    if (sqlEdition && isNullTest(op)) return {};
    QueryValueLayout l;
    l.groups = kShowComparedTo;
    // The compared-to list goes with a single value. Ranges and lists leave it out, which agrees
    // with storeQueryLine ignoring a compared field for them.
    const unsigned single = kShowField | kShowOr;
    switch (type) {
    case QueryValueType::Logical:
        l.groups |= kShowValueLabel | kShowTrueFalse | single;
        l.prompt = kStrPromptLogical;
        l.focus = QueryFocus::TrueButton;
        return l;
    case QueryValueType::Date:
    case QueryValueType::DateTime: {
        const bool dt = type == QueryValueType::DateTime;
        if (isRange(op)) {
            l.groups |= kShowFromTo | kShowFromToDates | (dt ? kShowFromToTimes : 0u);
            l.prompt = dt ? kStrPromptDateTimeRange : kStrPromptDateRange;
        } else if (isList(op)) {
            l.groups |= kShowEntryDate | kShowList | (dt ? kShowEntryTime : 0u);
            l.prompt = dt ? kStrPromptDateTimeList : kStrPromptDateList;
        } else {
            l.groups |= single | kShowValueLabel | kShowValueDate | (dt ? kShowValueTime : 0u);
            l.prompt = dt ? kStrPromptDateTime : kStrPromptDate;
            l.focus = QueryFocus::Month;
        }
        return l;
    }
    default: {
        // Text, memo and the remaining types share the boxes with numbers; only the prompt
        // differs.
        const bool numeric = type == QueryValueType::Numeric;
        if (isRange(op)) {
            l.groups |= kShowFromTo | kShowFromToBoxes;
            l.prompt = numeric ? kStrPromptNumberRange : kStrPromptTextRange;
        } else if (isList(op)) {
            l.groups |= kShowEntryBox | kShowList;
            l.prompt = numeric ? kStrPromptNumberList : kStrPromptTextList;
        } else {
            l.groups |= kShowValueBox | single;
            l.prompt = numeric ? kStrPromptNumber : kStrPromptText;
            l.focus = QueryFocus::ValueBox;
        }
        return l;
    }
    }
}

unsigned queryValuePrompt(std::optional<QueryValueType> type) {
    if (!type) return kStrValueText;
    switch (*type) {
    case QueryValueType::Numeric: return kStrValueNumber;
    case QueryValueType::Logical: return kStrValueLogical;
    case QueryValueType::Date: return kStrValueDate;
    case QueryValueType::DateTime: return kStrValueDateTime;
    case QueryValueType::Time: return kStrValueTime;
    default: return kStrValueText;
    }
}

bool needsTableQualifier(const CKzComposite& model, const FieldEntry& e) {
    if (e.tableSlot >= 128) return false;
    int tables = 0;
    // Counts the slots in use. With fewer than two the name stays bare even if another entry
    // shares it.
    for (int slot = 0; slot < kMaxTables; ++slot) tables += model.Slot(slot) != nullptr;
    if (tables < 2) return false;
    for (const auto& other : model.fields)
        if (other.get() != &e && !other->isDuplicate() && codepage::equalNoCase(other->name, e.name)) return true;
    return false;
}

std::string comparedFieldText(const CKzComposite& model, const FieldEntry& e, bool sqlEdition) {
    std::string name;
    if (needsTableQualifier(model, e))
        if (const TableSlot* slot = model.Slot(e.tableSlot)) name = sqlEdition ? slot->path + "." : slot->alias + "->";
    // The value text is read by the expression language, which takes a
    // blank inside a name when it is escaped.
    for (const char c : e.name) {
        if (c == ' ') name += '\\';
        name += c;
    }
    return name;
}

QueryOkResult storeQueryLine(CKzComposite& model, const expr::QueryEnvironment& env, const QueryEditorContext& context,
                             const QueryEditorInput& input, expr::QueryLine& line) {
    // A refusal does not undo the steps before it: a wrong closing bracket returns with the new
    // opening count already in the line.
    QueryOkResult r;
    const FieldEntry* subject = input.subjectField >= 0 ? model.GetFieldEntry(input.subjectField) : nullptr;
    if (!subject) {
        r.message = kStrSelectAField;
        r.focus = QueryOkFocus::Subject;
        return r;
    }
    // The cut keeps both counts within the byte they are stored in. "((" gives 2, an empty box 0.
    const std::string open = input.openBrackets.substr(0, kBracketTextMax);
    const std::string close = input.closeBrackets.substr(0, kBracketTextMax);
    if (!onlyOf(open, '(')) {
        r.message = kStrOnlyLeftBrackets;
        r.focus = QueryOkFocus::OpenBrackets;
        return r;
    }
    line.openBrackets = static_cast<std::uint8_t>(open.size());
    if (!onlyOf(close, ')')) {
        r.message = kStrOnlyRightBrackets;
        r.focus = QueryOkFocus::CloseBrackets;
        return r;
    }
    line.closeBrackets = static_cast<std::uint8_t>(close.size());
    line.fieldId = input.subjectField;
    // 0 is no connective, 1 "and", 2 "or"; the dialog reads 2 back as its second list item.
    line.connective = !input.connectiveAllowed ? 0 : input.orChosen ? 2 : 1;
    line.op = static_cast<std::uint8_t>(input.op > 0 ? input.op : 0);

    const QueryValueType type = queryValueTypeOf(subject->fieldFlags);
    // A leftover choice is ignored for operators that take no single value, and an index that
    // finds no entry falls back to the typed values.
    const FieldEntry* compared =
        input.comparedField >= 0 && !isList(input.op) && !isRange(input.op) && !isNullTest(input.op)
            ? model.GetFieldEntry(input.comparedField)
            : nullptr;
    if (isNullTest(input.op)) {
        line.valueText.clear();
        // -2 marks a line that is not compared with a field; the dialog loads typed values back
        // for this mark.
        line.comparedField = -2;
    } else if (compared) {
        line.valueText = comparedFieldText(model, *compared, context.sqlEdition);
        line.comparedField = input.comparedField;
    } else {
        QueryValueText text = buildQueryValueText(type, input.op, input.values, context.clock);
        // The line keeps its previous value text and compared field here, and the focus result
        // stays at Stay.
        if (text.refused) {
            r.message = text.refused->message;
            return r;
        }
        line.valueText = std::move(text.text);
        line.comparedField = -2;
    }

    expr::QueryStatus status = expr::QueryStatus::Valid;
    int position = -1;
    // Brackets, operator and value text must be in the line by now, since the parser reads them
    // from it. A false result is not yet a refusal: a warning status still accepts the line, while
    // an error hands back its position in the value text.
    if (expr::ParseQueryCondition(model, env, line, status, position)) {
        r.accepted = true;
        return r;
    }
    r.message = expr::queryStatusTextId(status);
    if (expr::isQueryWarning(status)) {
        r.accepted = true;
        r.warning = true;
        return r;
    }
    r.errorPosition = position;
    r.focus = isNullTest(input.op) ? QueryOkFocus::Subject : QueryOkFocus::ValueBox;
    return r;
}

}  // namespace kz::data
