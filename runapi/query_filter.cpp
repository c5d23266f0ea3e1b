/*
 * Turns the query stored in a report into the text of a filter expression, or into the reason why
 * that cannot be done. A trial compile comes first; then the stored code is read condition by
 * condition, with FieldNames supplying the field references and Literals the values. The finished
 * conditions, connectives and brackets are collected as tokens, which Joiner combines in the order
 * of evaluation of the edition. One condition that cannot be written refuses the whole query,
 * since a filter lacking it would select other records.
 */
#include "runapi/query_filter.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "model/query/query_compiler.h"
#include "model/query_code.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/message_text.h"
#include "run/pass/run_strings.h"
#include "services/calendar.h"
#include "services/date_text.h"

namespace kz::runapi {

namespace {

// Operators of the stored code.
enum : std::uint8_t {
    // The numbers come from the stored code, and kEqual to kLessEqual (1 to 6) also index kCompare
    // in conditionText, so the order must stay.
    kEqual = 1,
    kNotEqual,
    kGreater,
    kGreaterEqual,
    kLess,
    kLessEqual,
    kInRange,
    kNotInRange,
    kInList,
    kNotInList,
    kLike,
    kNotLike,
    kIsNull,
    kIsNotNull
};

struct StoredField {
    std::string name;
    int table = 0;  // 0 the master table, else the related table's slot; -1 report-level (calculations, totals)
};

// The report's fields by the number they were saved with, as the
// expression language names them.
class FieldNames {
public:
    // Walks the items in stream order, because a data field belongs to the table item last seen
    // before it, or to the master table when there was none. A duplicate is resolved against the
    // fields already added; one whose source has not appeared yet gets no entry, and a condition
    // on it is refused.
    explicit FieldNames(const doc::ReportContent& c) {
        aliases_[0] = c.alias;
        int table = 0;
        for (const doc::StreamItem& s : c.items) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, doc::DataFieldItem>) {
                        add(v.entry.field.number, {v.name, table});
                    } else if constexpr (std::is_same_v<T, doc::CalculationItem>) {
                        add(v.entry.field.number, {v.name, -1});
                    } else if constexpr (std::is_same_v<T, doc::TotalItem>) {
                        add(v.entry.field.number, {v.name, -1});
                    } else if constexpr (std::is_same_v<T, doc::DuplicateItem>) {
                        // A copy compares as the field it copies.
                        if (auto it = fields_.find(static_cast<std::uint32_t>(v.source)); it != fields_.end())
                            add(v.entry.field.number, it->second);
                    } else {
                        // The remaining kind of item is a related table: the data fields after it
                        // carry its slot.
                        table = v.table;
                        aliases_[table] = v.alias;
                    }
                },
                s.item);
        }
    }

    // One past the highest number, not the number of fields: fields 0, 2 and 7 give 8. It relies
    // on the map being ordered.
    std::uint32_t count() const { return fields_.empty() ? 0 : fields_.rbegin()->first + 1; }

    // The field's reference: its name (blanks escaped), after its table's
    // alias when another table has a field of that name.
    std::optional<std::string> reference(std::int32_t id) const {
        const auto it = fields_.find(static_cast<std::uint32_t>(id));
        if (id < 0 || it == fields_.end()) return std::nullopt;
        const StoredField& f = it->second;
        std::string out;
        // Calculations and totals (table -1) go by their bare name. They still count as a clash
        // for a table's field of the same name, which then gets its alias.
        if (f.table >= 0 && shared(f)) {
            const auto alias = aliases_.find(f.table);
            // Without an alias the name would be ambiguous, so the reference fails rather than
            // risk meaning another table's field.
            if (alias == aliases_.end() || alias->second.empty()) return std::nullopt;
            out = alias->second + "->";
        }
        for (char c : f.name) {
            if (c == ' ') out += '\\';
            out += c;
        }
        return out;
    }

private:
    void add(std::uint32_t number, StoredField f) { fields_[number] = std::move(f); }
    // The comparison ignores case. A duplicate carries the table of its source, so the two do not
    // force an alias on each other.
    bool shared(const StoredField& f) const {
        for (const auto& [n, other] : fields_)
            if (&other != &f && other.table != f.table && codepage::equalNoCase(other.name, f.name)) return true;
        return false;
    }

    std::map<std::uint32_t, StoredField> fields_;
    std::map<int, std::string> aliases_;
};

// One condition's value items as literals of the language.
class Literals {
public:
    // Keeps a reference to names, which must outlive this object, but its own copy of order, which
    // must therefore be filled in beforehand.
    Literals(const FieldNames& names, const DateOrder& order, bool sql) : names_(names), order_(order), sql_(sql) {}

    // Sets why when it returns nothing; conditionText passes that reason on unchanged.
    std::optional<std::string> of(const QueryItem& item, std::string& why) const {
        switch (item.lead) {
        case kQueryField: {
            auto ref = names_.reference(item.fieldId());
            if (!ref) why = "compares with a field the report does not hold";
            return ref;
        }
        case kQueryText:
        case kQueryMemo: return quoted(item.text(), sql_, why);
        case kQueryNumber: return number(item.number(), why);
        case kQueryLogical: return std::string(item.logical() ? ".T." : ".F.");
        case kQueryDate: return date(item.dateWord(), why);
        default: why = "compares times, which a filter cannot write"; return std::nullopt;
        }
    }

private:
    // The SQL edition's texts go in apostrophes, as its users write them.
    static std::optional<std::string> quoted(std::string_view text, bool sql, std::string& why) {
        // Nothing is escaped: the first pair whose characters do not occur in the text is used. In
        // the Xbase edition 5" pipe becomes '5" pipe', and a text holding both " and ' goes into
        // square brackets.
        const std::pair<char, char> quotes[3] = {sql ? std::pair{'\'', '\''} : std::pair{'"', '"'},
                                                 sql ? std::pair{'"', '"'} : std::pair{'\'', '\''},
                                                 {'[', ']'}};
        for (const auto& [open, close] : quotes) {
            if (text.find(open) == std::string_view::npos && text.find(close) == std::string_view::npos)
                return std::string(1, open) + std::string(text) + std::string(1, close);
        }
        why = "holds a text with every kind of quote";
        return std::nullopt;
    }

    static std::optional<std::string> number(double v, std::string& why) {
        if (isBlankNumber(v)) {
            why = "compares with an empty number";
            return std::nullopt;
        }
        char buf[400];
        // The fixed format avoids an exponent and gives the fewest digits that read back as the
        // same value. A double of the largest or smallest size takes somewhat over 300 characters,
        // hence the large buffer.
        const auto r = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v, std::chars_format::fixed);
        if (r.ec != std::errc()) {
            why = "holds a number out of range";
            return std::nullopt;
        }
        const std::string digits(buf, r.ptr);
        // The brackets keep the minus sign apart from the operator before it: -5 gives (-5), as in
        // (F > (-5)).
        return v < 0 ? "(-" + digits + ")" : digits;
    }

    std::optional<std::string> date(std::int32_t word, std::string& why) const {
        if (word == kQueryBlankDate) return std::string("{}");
        if (static_cast<std::uint32_t>(word) >= kFirstPartialDateWord) {
            why = "compares with a partial date";
            return std::nullopt;
        }
        const DateRecord d = dateOfDay(word);
        // The report's date order, the year whole: read back the same.
        std::string out = "{";
        // With the order month, day, year and the separator /, 5 March 2024 becomes {03/05/2024}.
        for (int i = 0; i < 3; ++i) {
            if (i) out += order_.separator;
            char part[16];
            const char o = order_.order[i];
            if (o == 'y')
                std::snprintf(part, sizeof part, "%04d", d.year);
            else
                std::snprintf(part, sizeof part, "%02d", o == 'd' ? d.day : d.month);
            out += part;
        }
        return out + "}";
    }

    const FieldNames& names_;
    DateOrder order_;
    bool sql_;
};

// The condition as an expression, bracketed whole.
std::optional<std::string> conditionText(const QueryCondition& c, const FieldNames& names, const Literals& literals,
                                         std::string& why) {
    const auto subject = names.reference(c.fieldId);
    if (!subject) {
        why = "names a field the report does not hold";
        return std::nullopt;
    }
    const std::string& f = *subject;
    // The null tests take no value, so they are answered before the value items are read.
    if (c.op == kIsNull) return "ISNULL(" + f + ")";
    if (c.op == kIsNotNull) return "(.NOT. ISNULL(" + f + "))";
    std::vector<std::string> values;
    QueryItemReader items(c.items);
    QueryItem item;
    while (items.next(item)) {
        auto v = literals.of(item, why);
        if (!v) return std::nullopt;
        values.push_back(std::move(*v));
    }
    // Guards the access to values by index. Values beyond those an operator uses are ignored,
    // except in lists, which take them all.
    auto need = [&](std::size_t n) {
        if (values.size() >= n) return true;
        why = "lacks its value";
        return false;
    };
    // The first entry is a filler because the operators start at 1: kGreaterEqual is 4 and picks
    // >=.
    static constexpr const char* kCompare[] = {"", " = ", " <> ", " > ", " >= ", " < ", " <= "};
    switch (c.op) {
    case kEqual:
    case kNotEqual:
    case kGreater:
    case kGreaterEqual:
    case kLess:
    case kLessEqual:
        if (!need(1)) return std::nullopt;
        return "(" + f + kCompare[c.op] + values[0] + ")";
    case kInRange:
    case kNotInRange: {
        if (!need(2)) return std::nullopt;
        // Both bounds belong to the range: 10 and 20 give (F >= 10 .AND. F <= 20). They are not
        // sorted, so 20 and 10 would match nothing.
        const std::string range = "(" + f + " >= " + values[0] + " .AND. " + f + " <= " + values[1] + ")";
        return c.op == kInRange ? range : "(.NOT. " + range + ")";
    }
    case kInList:
    case kNotInList: {
        if (!need(1)) return std::nullopt;
        std::string list = "(";
        // The values A and B give (F = "A" .OR. F = "B"); the outer brackets let .NOT. apply to
        // the whole list.
        for (std::size_t i = 0; i < values.size(); ++i) list += (i ? " .OR. " : "") + f + " = " + values[i];
        list += ")";
        return c.op == kInList ? list : "(.NOT. " + list + ")";
    }
    // LIKE takes the pattern first and the field second.
    case kLike: return need(1) ? std::optional("LIKE(" + values[0] + "," + f + ")") : std::nullopt;
    case kNotLike: return need(1) ? std::optional("(.NOT. LIKE(" + values[0] + "," + f + "))") : std::nullopt;
    default: why = "holds an operator a filter cannot write"; return std::nullopt;
    }
}

// The conditions, connectives and brackets in their order, joined as the
// query joins them: left to right with and and or alike (Xbase), and
// before or (SQL).
class Joiner {
public:
    struct Token {
        enum Kind { Open, Close, And, Or, Condition } kind;
        std::string text;
    };
    Joiner(std::vector<Token> tokens, bool sql) : tokens_(std::move(tokens)), sql_(sql) {}

    // Tokens left over after the outermost sequence, such as a surplus closing bracket, make the
    // query fail instead of being dropped.
    std::optional<std::string> run() {
        auto s = sequence(false);
        if (!s || pos_ != tokens_.size()) return std::nullopt;
        return s;
    }
    // The brackets nest deeper than the viewer's query compiler follows.
    bool tooDeep() const { return tooDeep_; }

private:
    bool at(Token::Kind k) const { return pos_ < tokens_.size() && tokens_[pos_].kind == k; }

    // Reads one operand, a condition or a bracketed sequence. The stored brackets are not copied,
    // since conditions and joins already bring their own: ((A)) comes out as A.
    std::optional<std::string> primary() {
        if (at(Token::Open)) {
            // Each bracket is one call deeper: a query from a file may nest
            // them as deep as its length allows.
            if (depth_ >= kMaxQueryBracketDepth) {
                tooDeep_ = true;
                return std::nullopt;
            }
            ++pos_;
            ++depth_;
            auto inner = sequence(false);
            --depth_;
            if (!inner || !at(Token::Close)) return std::nullopt;
            ++pos_;
            return inner;
        }
        if (!at(Token::Condition)) return std::nullopt;
        return tokens_[pos_++].text;
    }

    // andOnly: the SQL edition's run of conditions joined by and.
    std::optional<std::string> sequence(bool andOnly) {
        // For A or B and C, Xbase reads single operands and gives ((A .OR. B) .AND. C). The SQL
        // edition reads a whole run of ands on each side of an or and gives (A .OR. (B .AND. C)).
        auto left = sql_ && !andOnly ? sequence(true) : primary();
        while (left && (at(Token::And) || (at(Token::Or) && !andOnly))) {
            const bool orJoin = at(Token::Or);
            ++pos_;
            auto right = sql_ && !andOnly && orJoin ? sequence(true) : primary();
            if (!right) return std::nullopt;
            left = "(" + *left + (orJoin ? " .OR. " : " .AND. ") + *right + ")";
        }
        return left;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    bool sql_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

QueryFilter queryFilterOf(const doc::ReportContent& content) {
    QueryFilter out;
    // No query is a success with an empty filter text, not an error.
    if (content.queryCode.empty()) {
        out.ok = true;
        return out;
    }
    // What the viewer refuses to compile, it refuses to run: the filter
    // is refused in the viewer's words.
    const std::string tooComplex = messageText(run::kStrQueryTooComplex);
    QueryCompileOptions compile;
    compile.sqlEdition = content.sqlEdition;
    std::vector<std::uint8_t> compiled;
    // The compiled code is not used further. Errors other than TooComplex do not stop here; the
    // steps below find their own reasons for refusing.
    if (CompileQuery(content.queryCode, compile, compiled) == QueryCompileError::TooComplex) {
        out.error = tooComplex;
        return out;
    }
    // The conversion changes the code in place, so it works on a copy and leaves the report's
    // content alone.
    std::vector<std::uint8_t> code = content.queryCode;
    ConvertQuerySpaceDots(code, static_cast<unsigned char>(content.spaceDot));
    const FieldNames names(content);
    DateOrder order;
    updateDateOrder(content.formats.shortDate, order);
    const Literals literals(names, order, content.sqlEdition);

    std::vector<Joiner::Token> tokens;
    QueryCodeReader reader(code, names.count());
    QueryCondition c;
    std::string why;
    int number = 0;
    while (reader.next(c)) {
        ++number;
        // The connective stands before the opening brackets of its condition. A and (B or C) gives
        // the tokens A, And, Open, B, Or, C, Close.
        if (c.connective != 0) tokens.push_back({c.connective == 2 ? Joiner::Token::Or : Joiner::Token::And, {}});
        for (int i = 0; i < c.openBrackets; ++i) tokens.push_back({Joiner::Token::Open, {}});
        auto text = conditionText(c, names, literals, why);
        if (!text) {
            out.error =
                "The report's query cannot be written as a filter: condition " + std::to_string(number) + " " + why;
            return out;
        }
        tokens.push_back({Joiner::Token::Condition, std::move(*text)});
        for (int i = 0; i < c.closeBrackets; ++i) tokens.push_back({Joiner::Token::Close, {}});
    }
    // The loop also ends when the reader meets code it cannot follow, so the conditions collected
    // so far count only after this test.
    if (reader.malformed() || tokens.empty()) {
        out.error = "The report's query cannot be read";
        return out;
    }
    Joiner joiner(std::move(tokens), content.sqlEdition);
    auto text = joiner.run();
    if (!text) {
        // Both failures come back from run() as no text; tooDeep() tells them apart.
        out.error = joiner.tooDeep() ? tooComplex
                                     : "The report's query cannot be written as a filter: its brackets do not pair";
        return out;
    }
    out.ok = true;
    out.text = std::move(*text);
    return out;
}

}  // namespace kz::runapi
