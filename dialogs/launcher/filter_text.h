#pragma once
// An item's run-time query as rows of field, Not, operator and value, and
// as the one text the item keeps (RI_FILTER): an expression of the report
// writer's language, terms joined by " .AND. ", a negated term preceded by
// " Not ". BuildFilterText and ParseFilterText are one pair: every text
// built reads back to the rows it was built from.
//
// So that the pair holds, the reader takes apart what the writer makes
// rather than what merely looks alike: a connective inside a quoted value
// or inside a function's parentheses does not end a term, "Not" negates
// only when a blank follows it (a field may be called Notes), and the
// field of a Like term is what follows its last comma (the pattern may
// hold commas, a field name never does).
#include <string>
#include <string_view>
#include <vector>

namespace kz::launcher {

struct FilterRow {
    std::string field;  // empty: no field chosen
    bool negated = false;
    std::string op;     // "=", ">", ">=", "<", "<=", "<>", "InRange", "InList", "Like", "IsNull" or empty
    std::string value;  // as typed; not used with "IsNull"
    bool operator==(const FilterRow&) const = default;
};

// BuildFilterText: rows without a field are passed over.
std::string BuildFilterText(const std::vector<FilterRow>& rows);

struct ParsedFilter {
    std::vector<FilterRow> rows;  // the rows read, up to a failure
    std::string error;            // empty when the whole text was read
};
// ParseFilterText: the rows of a filter text (trimmed first); an empty
// text gives no rows. An "InRange", "InList" or "Like" term without a comma
// stops the reading with an error.
ParsedFilter ParseFilterText(std::string_view text);

}  // namespace kz::launcher
