/*
 * Produces the text that the expression editor inserts and applies it to the remembered selection.
 * The free functions turn a field, a function prototype or an existing definition into text;
 * ExpressionBox::insert then replaces the selected range and picks the next one. The box keeps
 * start_ <= end_ <= text_.size(), which the length sum and the replacement rely on.
 */
#include "dialogs/fields/expression_insert.h"

#include <algorithm>
#include <cctype>

#include "dialogs/fields/field_kinds.h"
#include "model/composite.h"
#include "services/collation.h"

namespace kz::fields {

namespace {

// The characters the tokenizer would read as operators or literals.
constexpr std::string_view kEscaped = " +-/*^%(),=#<>$!\"'[{";

bool sharesNameWithAnotherTable(const CKzComposite& model, const FieldEntry& entry) {
    for (const auto& up : model.fields) {
        const FieldEntry& e = *up;
        if (&e != &entry && !isReferenceCopy(e) && strCompareNoCase(e.name.c_str(), entry.name.c_str()) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::string fieldInsertText(const CKzComposite& model, const FieldEntry& entry) {
    std::string out;
    if (model.tableCount > 1 && entry.tableSlot < kMaxTables && sharesNameWithAnotherTable(model, entry))
        if (const TableSlot* t = model.Slot(entry.tableSlot)) out = t->alias + "->";
    for (char c : entry.name) {
        if (kEscaped.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string functionInsertText(std::string_view prototype, bool pasteArguments) {
    if (pasteArguments) return std::string(prototype);
    const std::size_t open = prototype.find('(');
    if (open == std::string_view::npos) return std::string(prototype);
    return std::string(prototype.substr(0, open + 1)) + ")";
}

bool isCalcInsertChoice(const FieldEntry& entry) {
    if (isReferenceCopy(entry)) return false;
    if (isTotal(entry)) return !entry.totalCondText.empty();
    return isCalculated(entry) && !isMissingField(entry);
}

std::string definitionInsertText(const FieldEntry& entry) {
    std::string text = isTotal(entry) ? entry.totalCondText : entry.exprText;
    if (text.size() > kMaxExpressionLength + 1) text.resize(kMaxExpressionLength + 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void ExpressionBox::setText(std::string text) {
    text_ = std::move(text);
    start_ = end_ = text_.size();
}

void ExpressionBox::setSelection(std::size_t start, std::size_t end) {
    start_ = std::min(start, text_.size());
    // Clamped against the new start_, so a reversed range such as 8 to 3 in a longer text becomes
    // an empty selection at 8.
    end_ = std::clamp(end, start_, text_.size());
}

bool ExpressionBox::insert(std::string_view inserted, Pasted pasted) {
    // The replaced characters do not count: 500 characters with 10 selected take 21 more (511) but
    // not 22.
    if (text_.size() - (end_ - start_) + inserted.size() > kMaxExpressionLength) return false;
    text_.replace(start_, end_ - start_, inserted);
    const std::size_t at = start_;
    start_ = end_ = at + inserted.size();
    if (pasted == Pasted::FunctionWithoutArguments && start_ > at) {
        start_ = end_ = start_ - 1;
    } else if (pasted == Pasted::FunctionWithArguments) {
        const std::size_t open = inserted.find('(');
        if (open != std::string_view::npos) {
            // For LEFT(text,n) inserted at 0, open is 4 and stop runs to 9, which selects text;
            // with empty parentheses the selection is empty between them.
            std::size_t stop = open + 1;
            while (stop < inserted.size() &&
                   (std::isalpha(static_cast<unsigned char>(inserted[stop])) || inserted[stop] == ' '))
                ++stop;
            start_ = at + open + 1;
            end_ = at + stop;
        }
    }
    return true;
}

}  // namespace kz::fields
