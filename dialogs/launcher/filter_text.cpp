// Query rows to filter text and back.
#include "dialogs/launcher/filter_text.h"

namespace kz::launcher {
namespace {

// Turns query rows into one filter expression and such an expression back into rows. Building
// joins the rows with the connective; parsing cuts the text at each connective that stands outside
// quotes and parentheses, takes off a leading negation and reads what remains as a function call
// or a comparison. Both directions must agree on the form of the terms, so a new operator needs a
// branch in each. The parser works on views into the caller's text and copies only what goes into
// the rows.
constexpr std::string_view kConnective = " .AND. ";
// The blanks around it may double those of the connective; the parser trims them away again.
constexpr std::string_view kNegation = " Not ";

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Where the term at the start of the text ends: the first ".AND." outside
// quotes and parentheses; npos when the whole text is one term.
std::size_t connectiveAt(std::string_view s) {
    char quote = 0;
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            // Only the character that opened the quote closes it, so "it's" in double quotes is
            // one piece.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // The depth never falls below 0, so a stray closing parenthesis does not hide the
            // connectives after it.
            if (depth > 0) --depth;
        } else if (depth == 0 && s.compare(i, 5, ".AND.") == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Reads one term (without its negation) into the row; false when a
// function term lacks its comma.
bool readTerm(std::string_view term, FilterRow& row) {
    const std::size_t paren = term.find('(');
    const std::string_view head = paren == std::string_view::npos ? std::string_view() : term.substr(0, paren);
    const std::string_view inner = paren == std::string_view::npos ? std::string_view() : term.substr(paren + 1);
    if (head == "IsNull") {
        row.op = "IsNull";
        const std::string_view body = trimmed(inner);
        // Drops the last character, the closing parenthesis: "CITY)" gives CITY.
        row.field = std::string(body.substr(0, body.empty() ? 0 : body.size() - 1));
        return true;
    }
    if (head == "Like") {
        const std::string_view body = trimmed(inner);
        // The field comes last in a Like term, so the last comma separates it and the pattern may
        // hold commas: Like("A,B*",NAME) gives the value "A,B*" and the field NAME.
        const std::size_t comma = body.rfind(',');
        if (comma == std::string_view::npos) return false;
        row.op = "Like";
        row.value = std::string(body.substr(0, comma));
        const std::string_view field = body.substr(comma + 1);
        row.field = std::string(field.substr(0, field.empty() ? 0 : field.size() - 1));
        return true;
    }
    if (head == "InRange" || head == "InList") {
        // Here the field comes first, so the first comma counts and the others belong to the
        // value: InRange(AGE,18,30) gives AGE and 18,30.
        const std::size_t comma = inner.find(',');
        if (comma == std::string_view::npos) return false;
        row.op = std::string(head);
        row.field = std::string(inner.substr(0, comma));
        std::string_view value = inner.substr(comma + 1);
        const std::size_t tail = head == "InRange" ? 1 : 3;  // ")" or ")>0"
        value = value.substr(0, value.size() >= tail ? value.size() - tail : 0);
        row.value = std::string(trimmed(value));
        return true;
    }
    // A plain comparison is split at its first two blanks: "AGE >= 18" gives AGE, >= and 18.
    // Further blanks stay in the value.
    const std::size_t blank = term.find(' ');
    if (blank == std::string_view::npos) return true;  // no comparison: the row stays empty
    row.field = std::string(term.substr(0, blank));
    const std::string_view afterField = term.substr(blank + 1);
    const std::size_t next = afterField.find(' ');
    row.op = std::string(afterField.substr(0, next));
    row.value = next == std::string_view::npos ? std::string() : std::string(trimmed(afterField.substr(next + 1)));
    return true;
}

}  // namespace

std::string BuildFilterText(const std::vector<FilterRow>& rows) {
    std::string text;
    for (const FilterRow& row : rows) {
        if (row.field.empty()) continue;
        // Tests the text rather than the row's position, so that skipped rows leave no connective
        // at the start.
        if (!text.empty()) text += kConnective;
        if (row.negated) text += kNegation;
        if (row.op == "InRange") {
            text += "InRange(" + row.field + "," + row.value + ")";
        } else if (row.op == "InList") {
            text += "InList(" + row.field + "," + row.value + ")>0";
        } else if (row.op == "Like") {
            text += "Like(" + row.value + "," + row.field + ")";
        } else if (row.op == "IsNull") {
            text += "IsNull(" + row.field + ")";
        } else {
            text += row.field + " " + row.op + " " + row.value;
        }
    }
    return text;
}

ParsedFilter ParseFilterText(std::string_view text) {
    ParsedFilter parsed;
    std::string_view rest = trimmed(text);
    while (!rest.empty()) {
        FilterRow row;
        if (rest.size() > 3 && rest.substr(0, 4) == "Not ") {
            row.negated = true;
            // Takes off the three letters and lets the trim remove the blanks behind them.
            rest = trimmed(rest.substr(3));
        }
        const std::size_t at = connectiveAt(rest);
        std::string_view term = rest;
        if (at == std::string_view::npos) {
            rest = {};
        } else {
            term = trimmed(rest.substr(0, at));
            // Steps over the five characters of ".AND.", so each round shortens the rest and the
            // loop ends.
            rest = trimmed(rest.substr(at + 5));
        }
        if (!readTerm(term, row)) {
            // Parsing stops at the first bad term; the rows read before it stay in the result
            // beside the error.
            parsed.error = "Missing comma in " + std::string(term);
            return parsed;
        }
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

}  // namespace kz::launcher
