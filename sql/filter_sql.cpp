// Translating the report's query into a WHERE condition.
#include "sql/filter_sql.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "services/calendar.h"
#include "sql/date_literals.h"
#include "sql/number_literal.h"

namespace kz::sql {

namespace {

// Room for the engine's number tolerance: far above the few units in the
// last place (or the relative tolerance) the engine allows.
constexpr double kRelativeRoom = 1e-9;

// The room grows with the value but never falls below that of 1: 1000 gets 0.000001, while 0.5 and
// 0 both get 0.000000001. Without the floor, a comparison with 0 would have no room.
double room(double v) { return std::max(std::fabs(v), 1.0) * kRelativeRoom; }

// A condition's value: a constant of the query, or the value of a
// parameter field, sent beside the statement.
struct Value {
    std::uint8_t lead = 0;  // kQueryNumber, kQueryDate, kQueryText (others: not translated)
    double number = 0;
    std::int32_t day = 0;
    std::string text;
    // Set for a parameter's value. It becomes a marker only if the options also ask for binding;
    // otherwise it is written as a literal.
    bool bound = false;
};

// One condition's SQL and the values of its "?" markers, in order.
struct Piece {
    std::string sql;
    // Must keep the order in which the markers stand in sql, since nothing else links a value to
    // its "?".
    std::vector<qe::BoundValue> bound;
};

// Translates one condition at a time and keeps no state between calls. An empty result means
// "leave this to the engine" and is not an error, so each helper returns it as soon as a value or
// operator does not fit.
class Translator {
public:
    Translator(const CKzComposite& model, const FilterSqlOptions& options) : m_(model), o_(options) {}

    // One condition as SQL; nothing when it stays with the engine.
    std::optional<Piece> condition(const QueryCondition& c) const {
        const FieldEntry* e = m_.GetFieldEntry(c.fieldId);
        if (!e || e->isDuplicate() || e->isMemo() || e->isTotal() || (e->useFlags & 0x100)) return std::nullopt;
        const bool calculation = (e->fieldFlags & (kFfCalculation | kFfUserDefined)) != 0;
        // A calculated field has no table column to name, so it passes only when the options list
        // it as translated. Other fields need a table slot that is in range and filled; the range
        // is tested first so that Slot is not asked for an index past the end.
        if (calculation ? !o_.translatedCalculations.count(e) : e->tableSlot >= kMaxTables || !m_.Slot(e->tableSlot))
            return std::nullopt;
        std::vector<Value> values;
        QueryItemReader items(c.items);
        for (QueryItem it; items.next(it);) {
            Value v;
            v.lead = it.lead;
            if (it.lead == kQueryField) {
                // A field on the value side: only a parameter's value, sent
                // beside the statement.
                const auto found = o_.parameters.find(it.fieldId());
                if (found == o_.parameters.end()) return std::nullopt;
                const ParameterValue& p = found->second;
                // The parameter's own lead replaces the field lead, so the type checks in number,
                // date and text treat it just like a constant of that type.
                v.lead = p.lead;
                v.number = p.number;
                v.day = p.day;
                v.text = p.text;
                v.bound = true;
            } else if (it.lead == kQueryNumber) {
                v.number = it.number();
            } else if (it.lead == kQueryDate) {
                v.day = it.dateWord();
            } else if (it.lead == kQueryText) {
                v.text = std::string(it.text());
            }
            values.push_back(std::move(v));
        }
        const std::string column = filterColumnMarker(c.fieldId);
        Piece piece;
        std::optional<std::string> sql;
        // The null tests come before the switch on value type, so they also work for types that
        // have no comparison here, such as logicals.
        if (c.op == 13) {
            sql = column + " is null";
        } else if (c.op == 14) {
            sql = column + " is not null";
        } else {
            switch (e->valueType()) {
            case kFfNumeric: sql = number(column, c.op, values, piece.bound); break;
            case kFfDate: sql = date(column, c.op, values, piece.bound); break;
            case 0: sql = text(column, c.op, values, piece.bound); break;
            default: break;  // logicals, date-times, times
            }
        }
        if (!sql) return std::nullopt;
        piece.sql = std::move(*sql);
        return piece;
    }

private:
    // A value as SQL: its literal, or a marker whose value goes beside.
    std::string place(const Value& v, std::string literal, qe::BoundValue bound,
                      std::vector<qe::BoundValue>& out) const {
        // The literal and the bound value are both prepared by the caller, and just one of them is
        // used. Adding the value at the moment the "?" is returned keeps the two in step, provided
        // calls are made in the order of the text.
        if (!v.bound || !o_.bindParameters) return literal;
        out.push_back(std::move(bound));
        return "?";
    }
    static qe::BoundValue boundNumber(double d) {
        qe::BoundValue b;
        b.kind = qe::BoundValue::Kind::Number;
        b.number = d;
        return b;
    }

    std::optional<std::string> number(const std::string& column, std::uint8_t op, const std::vector<Value>& values,
                                      std::vector<qe::BoundValue>& bound) const {
        for (const Value& it : values) {
            if (it.lead != kQueryNumber) return std::nullopt;
            // The blank number compares as 0 in the engine and as nothing in SQL.
            if (isBlankNumber(it.number) || !std::isfinite(it.number)) return std::nullopt;
        }
        // Operators 1 to 6 take one value and 7 takes two; this guards the indexing below.
        if ((op >= 1 && op <= 6 && values.size() != 1) || ((op == 7) && values.size() != 2)) return std::nullopt;
        auto low = [&](const Value& v) {
            const double d = v.number - room(v.number);
            return place(v, shortestNumber(d), boundNumber(d), bound);
        };
        auto high = [&](const Value& v) {
            const double d = v.number + room(v.number);
            return place(v, shortestNumber(d), boundNumber(d), bound);
        };
        switch (op) {
        // Equality becomes a narrow range: 5 gives between 4.999999995 and 5.000000005.
        case 1: {
            // The lower end gets its own statement because C++ does not fix the order in which the
            // operands of + are evaluated. With both calls in one expression, the upper value
            // could be bound first and the markers would be swapped.
            const std::string from = low(values[0]);
            return column + " between " + from + " and " + high(values[0]);
        }
        // The strict and the inclusive form share one condition, since the room already moves the
        // edge: "greater than 100" becomes >= 99.9999999.
        case 3:
        case 4: return column + " >= " + low(values[0]);
        case 5:
        case 6: return column + " <= " + high(values[0]);
        case 7: {
            const std::string from = low(values[0]);
            return column + " between " + from + " and " + high(values[1]);
        }
        // Operators 2 and 8 end here too, although date accepts them: only conditions that can be
        // widened by the room are written for numbers.
        default: return std::nullopt;
        }
    }

    std::optional<std::string> date(const std::string& column, std::uint8_t op, const std::vector<Value>& values,
                                    std::vector<qe::BoundValue>& bound) const {
        std::vector<std::string> v;
        for (const Value& it : values) {
            if (it.lead != kQueryDate) return std::nullopt;
            // Blank and partial dates (patterns of today) stay with the engine.
            if (it.day == kQueryBlankDate || static_cast<std::uint32_t>(it.day) >= kFirstPartialDateWord)
                return std::nullopt;
            const bool marker = it.bound && o_.bindParameters;
            // A literal needs the data source's template, but a marker does not, so bound dates
            // still translate when DateFormat is empty.
            if (!marker && o_.dateFormat.empty()) return std::nullopt;
            qe::BoundValue b;
            b.kind = qe::BoundValue::Kind::Date;
            // The bound text has a fixed year-month-day form, whatever the data source's own
            // template says.
            b.text = FormatDateLiteral(it.day, "%yyyy-%mm-%dd");
            v.push_back(place(it, marker ? std::string() : FormatDateLiteral(it.day, o_.dateFormat), b, bound));
        }
        // Indexed by the operator code, so the order matters: 3 gives " > ". Dates are whole days
        // and need no room, which is why strict and unequal comparisons can be passed on as they
        // are.
        static const char* const kOps[] = {"", " = ", " <> ", " > ", " >= ", " < ", " <= "};
        if (op >= 1 && op <= 6 && v.size() == 1) return column + kOps[op] + v[0];
        if (op == 7 && v.size() == 2) return column + " between " + v[0] + " and " + v[1];
        if (op == 8 && v.size() == 2) return column + " not between " + v[0] + " and " + v[1];
        return std::nullopt;
    }

    std::optional<std::string> text(const std::string& column, std::uint8_t op, const std::vector<Value>& values,
                                    std::vector<qe::BoundValue>& bound) const {
        if (op != 1 || values.size() != 1 || values[0].lead != kQueryText || !o_.defaultTextCompare)
            return std::nullopt;
        // When case is ignored, both sides must be folded: the value here, the column by the
        // prefix and suffix from the options. Without a prefix the column cannot be folded, and
        // the condition stays with the engine.
        const bool fold = m_.compare.caseCombined != 0;
        if (fold && o_.foldPrefix.empty()) return std::nullopt;
        const std::string& t = values[0].text;
        if (t.empty()) return std::nullopt;
        std::string plain;
        for (const char ch : t) {
            // Only plain characters: the engine's value of a fetched text
            // turns breaks and tabs into blanks, so a blank could meet them.
            const auto u = static_cast<unsigned char>(ch);
            if (u <= 32 || u >= 127) return std::nullopt;
            plain += fold && ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
        std::string literal = "'";
        for (const char c : plain) {
            literal += c;
            // Quotes are doubled in the literal only: a folded O'Neil is written as 'o''neil',
            // while the bound text keeps the single quote.
            if (c == '\'') literal += '\'';
        }
        literal += "'";
        qe::BoundValue b;
        b.kind = qe::BoundValue::Kind::Text;
        b.text = plain;
        const std::string value = place(values[0], literal, std::move(b), bound);
        if (fold) return o_.foldPrefix + column + o_.foldSuffix + " = " + value;
        return column + " = " + value;
    }

    // Both are references, so the model and the options must outlive the translator.
    const CKzComposite& m_;
    const FilterSqlOptions& o_;
};

}  // namespace

// Stands in the SQL in place of a column name: field 12 gives the byte 1, the digits "12" and the
// byte 2. The control bytes cannot be confused with a text literal, which admits only codes 33 to
// 126.
std::string filterColumnMarker(int field) { return "\x01" + std::to_string(field) + "\x02"; }

FilterSql FilterToSqlWhere(const CKzComposite& model, std::span<const std::uint8_t> code,
                           const FilterSqlOptions& options) {
    FilterSql out;
    // No query at all: the text stays empty and untranslated keeps its initial value.
    if (code.empty() || code[0] == 0) return out;
    const Translator t(model, options);
    struct Part {
        QueryCondition c;
        std::optional<Piece> sql;
    };
    // All conditions are gathered before any text is written, because a single "or" or a single
    // failure later in the query changes how the earlier ones may be used.
    std::vector<Part> parts;
    bool anyOr = false;
    QueryCodeReader reader(code, static_cast<std::uint32_t>(model.fields.size()));
    for (QueryCondition c; reader.next(c);) {
        anyOr = anyOr || c.connective == 2;
        parts.push_back({c, t.condition(c)});
    }
    // A damaged code gives no condition at all, even if its first conditions were translated.
    if (reader.malformed() || parts.empty()) {
        out.untranslated = true;
        return out;
    }
    bool all = true;
    for (const Part& p : parts) all = all && p.sql.has_value();
    if (anyOr && !all) {
        // Leaving out a member of an "or" would drop rows it keeps.
        out.untranslated = true;
        return out;
    }
    // Tells the caller that the text covers only part of the query. With A and B and C, where B
    // has no SQL, the result is "A and C" with this flag set.
    out.untranslated = !all;
    for (const Part& p : parts) {
        if (all) {
            // Connective 0 adds no joining word; 2 is "or", and other values are written as "and".
            if (p.c.connective != 0) out.text += p.c.connective == 2 ? " or " : " and ";
            out.text += std::string(static_cast<std::size_t>(p.c.openBrackets), '(') + p.sql->sql +
                        std::string(static_cast<std::size_t>(p.c.closeBrackets), ')');
        } else if (p.sql) {
            // Conditions joined by "and" only: brackets change nothing.
            if (!out.text.empty()) out.text += " and ";
            out.text += p.sql->sql;
        } else {
            continue;
        }
        // Runs for just the pieces whose text was added, in the same order, so the nth parameter
        // belongs to the nth "?" of the whole condition.
        out.parameters.insert(out.parameters.end(), p.sql->bound.begin(), p.sql->bound.end());
    }
    return out;
}

}  // namespace kz::sql
