#pragma once
// What the expression editor puts into its expression box: a field's name
// as the compiler reads it back, a function from the Functions list with or
// without its argument names, and the box's own rule that an insertion
// never makes the expression longer than the compiler takes.
#include <cstddef>
#include <string>
#include <string_view>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// The longest expression the editor keeps (the compiler's buffer less its
// terminator).
constexpr std::size_t kMaxExpressionLength = 511;

// A field's name as an expression names it: characters the compiler reads
// as operators are escaped with a backslash, and a name that two open
// tables share is qualified with its table's alias ("ORD->NAME").
std::string fieldInsertText(const CKzComposite& model, const FieldEntry& entry);

// A line of the Functions list as inserted: the whole prototype with the
// argument names, or the name with empty parentheses.
std::string functionInsertText(std::string_view prototype, bool pasteArguments);

// What the Calc Expression insert dialog lists: calculations of the report
// (no reference copy or missing field) and totals that have a condition.
bool isCalcInsertChoice(const FieldEntry& entry);
// What it inserts for the chosen entry: a calculation's expression or a
// total's condition, without trailing blanks and cut to the longest
// expression.
std::string definitionInsertText(const FieldEntry& entry);

// The expression box's text and the selection it remembers while the focus
// is on a list or a button.
class ExpressionBox {
public:
    enum class Pasted { Text, FunctionWithArguments, FunctionWithoutArguments };

    void setText(std::string text);
    const std::string& text() const { return text_; }
    std::size_t selectionStart() const { return start_; }
    std::size_t selectionEnd() const { return end_; }
    void setSelection(std::size_t start, std::size_t end);

    // Replaces the selection; false (nothing changes) when the result would
    // be longer than kMaxExpressionLength. The selection then stands on the
    // first argument's name of a function pasted with its arguments,
    // between the parentheses of one pasted without, else after the text.
    bool insert(std::string_view inserted, Pasted pasted = Pasted::Text);

private:
    std::string text_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

}  // namespace kz::fields
