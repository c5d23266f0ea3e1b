// Parsing user statements: kinds, parameters, the false condition and the
// checks on text from outside.
#include "sql/user_sql.h"

#include <algorithm>
#include <cctype>

namespace kz::sql {

namespace {

// Reads user-written SQL by scanning text rather than with a grammar. ParseStatementKind takes
// words from the front to find the kind, the result name and where the runnable text begins.
// SubstituteParameters and AddFalseCondition each build a new string and leave their input as it
// was. The checks at the end share one walker that skips quoted text, and SubstituteParameters
// also uses the fragment check on its replacement values. Nothing is kept between calls: positions
// are passed by reference and advance as text is consumed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters of b as a
    // has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The next white-space separated word from pos (at most 200 characters
// kept), and where it began.
std::string_view nextWord(std::string_view text, std::size_t& pos, std::size_t* begin = nullptr) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) ++pos;
    // At the end of the text the word is empty and begin is text.size(), so callers test the word
    // and not the position.
    if (begin) *begin = start;
    // Only the returned view is cut at 200. pos already stands after the whole word, so the next
    // call does not pick up the rest of a long one.
    return text.substr(start, std::min<std::size_t>(pos - start, 200));
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// ParseNameList: "(" names separated by commas ")" from pos.
UserSqlError parseNameList(std::string_view text, std::size_t& pos, std::vector<std::string>& names) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] != '(') return UserSqlError::InvalidNameList;
    // The first ")" ends the list, so a name cannot contain one.
    const std::size_t close = text.find(')', pos);
    if (close == std::string_view::npos) return UserSqlError::InvalidNameList;
    std::string_view list = text.substr(pos + 1, close - pos - 1);
    for (;;) {
        const std::size_t comma = list.find(',');
        // With no comma left, npos makes substr take the whole remainder as the last name. Empty
        // pieces are kept: "(a, ,b)" gives "a", "" and "b".
        names.push_back(trimmed(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    pos = close + 1;
    return UserSqlError::Ok;
}

// Where keyword word (letters, then any white space) stands in text at or
// after from, compared without regard to case; npos when it does not.
std::size_t findKeyword(std::string_view text, std::string_view word, std::size_t from) {
    // The strict "<" leaves room for the blank that has to follow, so text[i + word.size()] is
    // always readable. A keyword that ends the text is therefore not found.
    for (std::size_t i = from; i + word.size() < text.size(); ++i) {
        if (equalsNoCase(text.substr(i, word.size()), word) && isBlank(text[i + word.size()])) return i;
    }
    return std::string_view::npos;
}

// A keyword pair such as "order" + "by": the first followed by white
// space, then the second after it.
std::size_t findKeywordPair(std::string_view text, std::string_view first, std::size_t from, std::size_t limit) {
    // limit bounds only where the first word may begin. A first word without "by" after it does
    // not end the search, which goes on one character later.
    for (std::size_t at = findKeyword(text, first, from); at != std::string_view::npos && at < limit;
         at = findKeyword(text, first, at + 1)) {
        std::size_t p = at + first.size();
        while (p < text.size() && isBlank(text[p])) ++p;
        // For "order by x" at is 0 and p stops at 6; "by" matches and text[8] is the blank, so 0,
        // the place of "order", is returned.
        if (p + 2 < text.size() && equalsNoCase(text.substr(p, 2), "by") && isBlank(text[p + 2])) return at;
    }
    return std::string_view::npos;
}

}  // namespace

std::string userSqlErrorText(UserSqlError code, std::string_view name) {
    switch (code) {
    case UserSqlError::Ok: return {};
    case UserSqlError::InvalidNameList: return "Invalid REPORTVIEW name list";
    case UserSqlError::EmptyStatement: return "Empty statement";
    case UserSqlError::MissingReportView: return "Missing REPORTVIEW after DEFINE";
    case UserSqlError::MissingViewName: return "Missing REPORTVIEW name";
    case UserSqlError::MissingAs: return "Missing AS";
    case UserSqlError::MissingSelect: return "Missing SELECT";
    case UserSqlError::MissingResultName: return "Missing result table field name";
    case UserSqlError::DuplicateResultName: return "Duplicate result table field name: '" + std::string(name) + "'";
    case UserSqlError::MissingProcedure: return "Missing stored procedure name";
    }
    // Reached only for a value that is none of the enumerators.
    return {};
}

UserSqlError ParseStatementKind(std::string_view text, bool passExec, ParsedStatement& out) {
    // Starting from a fresh result clears what an earlier call left. On an error the fields filled
    // so far stay set, so callers must look at the code before using out.
    out = ParsedStatement{};
    std::size_t pos = 0, begin = 0;
    const std::string_view first = nextWord(text, pos, &begin);
    if (first.empty()) return UserSqlError::EmptyStatement;
    if (equalsNoCase(first, "select")) {
        out.kind = StatementKind::Select;
        out.start = begin;
        return UserSqlError::Ok;
    }
    if (equalsNoCase(first, "define")) {
        out.kind = StatementKind::Define;
        if (!equalsNoCase(nextWord(text, pos), "reportview")) return UserSqlError::MissingReportView;
        // The name ends at a blank or at the name list's bracket.
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        const std::size_t nameStart = pos;
        while (pos < text.size() && !isBlank(text[pos]) && text[pos] != '(') ++pos;
        if (pos == nameStart) return UserSqlError::MissingViewName;
        // The stored name is cut to 32 characters, but pos is past the full name, so the list is
        // still read from the right place.
        out.resultName = std::string(text.substr(nameStart, std::min<std::size_t>(pos - nameStart, 32)));
        // The list is not optional: without a "(" after the name this returns InvalidNameList
        // before AS is looked for.
        if (const UserSqlError e = parseNameList(text, pos, out.resultFields); e != UserSqlError::Ok) return e;
        if (!equalsNoCase(nextWord(text, pos), "as")) return UserSqlError::MissingAs;
        std::size_t selectAt = 0;
        if (!equalsNoCase(nextWord(text, pos, &selectAt), "select")) return UserSqlError::MissingSelect;
        // The define prefix is left out of what runs. In "define reportview v (a) as select x from
        // t" start is 27, the "s" of select.
        out.start = selectAt;
        return UserSqlError::Ok;
    }
    if (equalsNoCase(first, "exec")) {
        out.kind = StatementKind::Exec;
        std::size_t procAt = 0;
        const std::string_view procedure = nextWord(text, pos, &procAt);
        if (procedure.empty()) return UserSqlError::MissingProcedure;
        out.resultName = std::string(procedure.substr(0, 32));
        // For "exec p 1" start is 0 when passExec is set and 5, at "p 1", when it is not.
        out.start = passExec ? begin : procAt;
        return UserSqlError::Ok;
    }
    // An unknown first word is no error here: kind stays Other, and the caller decides whether to
    // accept it.
    out.start = begin;
    return UserSqlError::Ok;
}

Substitution SubstituteParameters(std::string_view statement, std::string_view replacements) {
    Substitution result;
    auto fail = [&](int code, std::string_view why) {
        result.text.reset();
        result.code = code;
        result.message = "SELECT parameter substitution: " + std::string(why);
        return result;
    };
    constexpr std::string_view kOpen = "<<", kClose = ">>";
    constexpr std::size_t kMaxItems = 100;

    // The items of the replacement list (none: every parameter its default).
    std::vector<std::optional<std::string>> items;
    // A list of only spaces and tabs counts as no list, which also turns off the two count checks
    // below.
    const bool haveList = replacements.find_first_not_of(" \t") != std::string_view::npos;
    if (haveList) {
        std::size_t i = 0;
        for (;;) {
            while (i < replacements.size() && (replacements[i] == ' ' || replacements[i] == '\t')) ++i;
            int errorCode = 0;
            std::optional<std::string> value;
            if (i < replacements.size() && replacements[i] == '<') {
                if (replacements.substr(i, 2) != kOpen) {
                    // A single "<" gives 3034 when it is the last character, as the line ended
                    // within the delimiter, and 3033 when something else follows it.
                    errorCode = i + 1 < replacements.size() ? 3033 : 3034;
                } else {
                    const std::size_t close = replacements.find(kClose, i + 2);
                    if (close == std::string_view::npos) {
                        errorCode = 3034;
                    } else {
                        // "<<>>" sets an empty string, which replaces the parameter with nothing.
                        // An empty item leaves value unset, and the parameter then keeps its inner
                        // text.
                        value = std::string(replacements.substr(i + 2, close - i - 2));
                        i = close + 2;
                        while (i < replacements.size() && (replacements[i] == ' ' || replacements[i] == '\t')) ++i;
                    }
                }
            }
            if (!errorCode && i < replacements.size() && replacements[i] != ',') errorCode = 3033;
            if (errorCode) {
                // Only an error in the first item fails at once. A later one ends the list, and
                // the items already read go to the count checks: "<<a>>,x" against two parameters
                // ends as 3039.
                if (items.empty())
                    return fail(errorCode,
                                errorCode == 3033 ? "non-whitespace found between commas" : "unexpected end of line");
                break;
            }
            if (value) {
                std::string why;
                // The value is put into the statement as written, so it is checked before it is
                // accepted. The reason given by the check becomes the message.
                if (!isOutsideFragmentSafe(*value, &why)) return fail(3033, why);
            }
            items.push_back(std::move(value));
            // i stands on a comma or at the end here. A trailing comma still yields one more item:
            // "<<a>>," makes two, the second empty.
            if (items.size() >= kMaxItems || i >= replacements.size()) break;
            ++i;  // the comma: another item follows, empty when the list ends here
        }
    }

    // The parameters of the statement.
    std::size_t count = 0;
    // An opening "<<" with no ">>" is counted once and ends the count; the replacing loop below
    // reports it as 3037.
    for (std::size_t at = statement.find(kOpen); at != std::string_view::npos;
         at = statement.find(kOpen, statement.find(kClose, at + 2) == std::string_view::npos
                                        ? statement.size()
                                        : statement.find(kClose, at + 2) + 2))
        ++count;
    if (haveList && items.size() > count) return fail(3036, "too many replacement parameters on RI_REPLACE line");
    // Items stop at 100, so with a list a statement of more than 100 parameters always ends here.
    if (haveList && items.size() < count) return fail(3039, "too few replacement parameters on RI_REPLACE line");

    std::string out;
    out.reserve(statement.size());
    std::size_t pos = 0, index = 0;
    // With the list "<<5>>,", "a = <<1>> and b = <<2>>" becomes "a = 5 and b = 2".
    for (;;) {
        const std::size_t open = statement.find(kOpen, pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = statement.find(kClose, open + 2);
        if (close == std::string_view::npos) return fail(3037, "unmatched parameter delimiters");
        out.append(statement.substr(pos, open - pos));
        const std::string_view inner = statement.substr(open + 2, close - open - 2);
        if (!haveList && index >= kMaxItems) {
            out.append(statement.substr(open, close + 2 - open));  // past the first 100: as written
        } else if (haveList && index < items.size() && items[index]) {
            out += *items[index];
        } else {
            out.append(inner);
        }
        ++index;
        // The search goes on in the original statement, not in out, so a "<<" inside an inserted
        // value is not taken for a parameter.
        pos = close + 2;
    }
    out.append(statement.substr(pos));
    result.text = std::move(out);
    return result;
}

std::string AddFalseCondition(std::string_view statement) {
    std::string out;
    std::size_t pos = 0;
    // Each turn handles one part up to the next "union", so every part gets its own condition.
    while (pos < statement.size()) {
        const std::size_t select = findKeyword(statement, "select", pos);
        if (select == std::string_view::npos) {
            out.append(statement.substr(pos));
            break;
        }
        const std::size_t afterSelect = select + 6;
        const std::size_t unionAt = findKeyword(statement, "union", afterSelect);
        const std::size_t partEnd = unionAt == std::string_view::npos ? statement.size() : unionAt;
        std::size_t conditionEnd = partEnd;
        // The added condition has to stand before ORDER BY or GROUP BY. A pair that is not found
        // gives npos, the largest value, which std::min ignores.
        conditionEnd = std::min(conditionEnd, findKeywordPair(statement, "order", afterSelect, partEnd));
        conditionEnd = std::min(conditionEnd, findKeywordPair(statement, "group", afterSelect, partEnd));
        const std::size_t where = findKeyword(statement, "where", afterSelect);
        // A "where" at or past conditionEnd is not this part's condition; it may belong to the
        // part after the union.
        if (where != std::string_view::npos && where < conditionEnd) {
            const std::size_t condStart = where + 6;  // "where" and its white-space character
            out.append(statement.substr(pos, condStart - pos));
            // The brackets around the old condition keep an OR inside it from undoing the false
            // one: "a = 1 or b = 2" becomes "( 1 = 2 ) and ( a = 1 or b = 2 )".
            out += " ( 1 = 2 ) and ( ";
            out.append(statement.substr(condStart, conditionEnd - condStart));
            out += " ) ";
        } else {
            out.append(statement.substr(pos, conditionEnd - pos));
            out += " where 1 = 2 ";
        }
        out.append(statement.substr(conditionEnd, partEnd - conditionEnd));
        if (unionAt == std::string_view::npos) break;
        // Six characters are "union" and the blank after it. An "all" that follows is copied with
        // the next part, since copying starts at pos and not at its select.
        out.append(statement.substr(unionAt, 6));
        pos = unionAt + 6;
    }
    return out;
}

namespace {

// Walks the text outside quotes ('...' and "..."): calls at(i) for every
// character outside them; false when a quote is left open.
template <typename F>
bool outsideQuotes(std::string_view text, F at) {
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside a quote only the same mark ends it, so the apostrophe in "it's" between double
        // quotes is plain text.
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        // A callback that returns false ends the walk early, and the result is then true although
        // the rest was not read. Callers keep their own record of why they stopped.
        if (!at(i)) return true;
    }
    return quote == 0;
}

}  // namespace

bool isOutsideFragmentSafe(std::string_view text, std::string* error) {
    // Kept apart from error, which may be null, because an empty why is also what lets the walk go
    // on.
    std::string why;
    const bool closed = outsideQuotes(text, [&](std::size_t i) {
        const char c = text[i];
        // At the last character substr gives a single one, which matches none of the pairs.
        const std::string_view two = text.substr(i, 2);
        if (c == ';')
            why = "a statement separator (;) is not allowed here";
        else if (two == "--" || two == "/*" || two == "*/")
            why = "a comment is not allowed here";
        return why.empty();
    });
    if (why.empty() && !closed) why = "a quote is not closed";
    // error is written only on refusal; on success it keeps what it held.
    if (!why.empty() && error) *error = why;
    return why.empty();
}

bool isOutsideConditionSafe(std::string_view text, std::string* error) {
    if (!isOutsideFragmentSafe(text, error)) return false;
    long depth = 0;
    // The result can be ignored: the fragment check above has already refused an open quote.
    outsideQuotes(text, [&](std::size_t i) {
        if (text[i] == '(') ++depth;
        // Stopping at the first unopened ")" leaves depth at -1, so "a) or (b" is refused although
        // its brackets are equal in number.
        if (text[i] == ')' && --depth < 0) return false;
        return true;
    });
    if (depth == 0) return true;
    if (error) *error = "the brackets do not balance";
    return false;
}

bool isReportStatementAllowed(std::string_view text, bool allowExec, std::string* error) {
    ParsedStatement parsed;
    // allowExec here only affects parsed.start, which is not used below; whether an exec may run
    // is decided by the test on kind.
    const UserSqlError e = ParseStatementKind(text, allowExec, parsed);
    auto refuse = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (e != UserSqlError::Ok) return refuse(userSqlErrorText(e));
    if (parsed.kind == StatementKind::Other) return refuse("Only SELECT statements can be run from a report");
    if (parsed.kind == StatementKind::Exec && !allowExec)
        return refuse("Stored procedures are not run unless the setting allows them");
    // One statement: a ";" may only close it.
    std::string_view body = text;
    while (!body.empty() && (isBlank(body.back()) || body.back() == ';')) body.remove_suffix(1);
    std::string why;
    const bool closed = outsideQuotes(body, [&](std::size_t i) {
        if (body[i] == ';') why = "Only one statement can be run from a report";
        return why.empty();
    });
    if (why.empty() && !closed) why = "a quote is not closed";
    if (!why.empty()) return refuse(why);
    return true;
}

}  // namespace kz::sql
