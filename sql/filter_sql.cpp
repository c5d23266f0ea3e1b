// Translating the report's query into a WHERE condition.
#include "sql/filter_sql.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "services/calendar.h"
#include "sql/date_literals.h"

namespace kz::sql {

namespace {

// Room for the engine's number tolerance: far above the few units in the
// last place (or the relative tolerance) the engine allows.
constexpr double kRelativeRoom = 1e-9;

std::string shortest(double v) {
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v);
    std::string s(b, r.ptr);
    if (s == "-0") s = "0";
    return s;
}

double room(double v) { return std::max(std::fabs(v), 1.0) * kRelativeRoom; }

class Translator {
public:
    Translator(const CKzComposite& model, const FilterSqlOptions& options) : m_(model), o_(options) {}

    // One condition as SQL; nothing when it stays with the engine.
    std::optional<std::string> condition(const QueryCondition& c) const {
        const FieldEntry* e = m_.GetFieldEntry(c.fieldId);
        if (!e || e->isDuplicate() || e->isMemo() || e->isTotal() || (e->useFlags & 0x100)) return std::nullopt;
        const bool calculation = (e->fieldFlags & (kFfCalculation | kFfUserDefined)) != 0;
        if (calculation ? !o_.translatedCalculations.count(e) : e->tableSlot >= kMaxTables || !m_.Slot(e->tableSlot))
            return std::nullopt;
        std::vector<QueryItem> values;
        QueryItemReader items(c.items);
        for (QueryItem it; items.next(it);) {
            if (it.lead == kQueryField) return std::nullopt;  // a field on the value side
            values.push_back(it);
        }
        const std::string column = filterColumnMarker(c.fieldId);
        if (c.op == 13) return column + " is null";
        if (c.op == 14) return column + " is not null";
        switch (e->valueType()) {
        case kFfNumeric: return number(column, c.op, values);
        case kFfDate: return date(column, c.op, values);
        case 0: return text(column, c.op, values);
        default: return std::nullopt;  // logicals, date-times, times
        }
    }

private:
    std::optional<std::string> number(const std::string& column, std::uint8_t op,
                                      const std::vector<QueryItem>& values) const {
        std::vector<double> v;
        for (const QueryItem& it : values) {
            if (it.lead != kQueryNumber) return std::nullopt;
            const double d = it.number();
            // The blank number compares as 0 in the engine and as nothing in SQL.
            if (isBlankNumber(d) || !std::isfinite(d)) return std::nullopt;
            v.push_back(d);
        }
        auto low = [&](double d) { return shortest(d - room(d)); };
        auto high = [&](double d) { return shortest(d + room(d)); };
        if ((op >= 1 && op <= 6 && v.size() != 1) || ((op == 7) && v.size() != 2)) return std::nullopt;
        switch (op) {
        case 1: return column + " between " + low(v[0]) + " and " + high(v[0]);
        case 3:
        case 4: return column + " >= " + low(v[0]);
        case 5:
        case 6: return column + " <= " + high(v[0]);
        case 7: return column + " between " + low(v[0]) + " and " + high(v[1]);
        default: return std::nullopt;
        }
    }

    std::optional<std::string> date(const std::string& column, std::uint8_t op,
                                    const std::vector<QueryItem>& values) const {
        if (o_.dateFormat.empty()) return std::nullopt;
        std::vector<std::string> v;
        for (const QueryItem& it : values) {
            if (it.lead != kQueryDate) return std::nullopt;
            const std::int32_t day = it.dateWord();
            // Blank and partial dates (patterns of today) stay with the engine.
            if (day == kQueryBlankDate || static_cast<std::uint32_t>(day) >= kFirstPartialDateWord) return std::nullopt;
            v.push_back(FormatDateLiteral(day, o_.dateFormat));
        }
        static const char* const kOps[] = {"", " = ", " <> ", " > ", " >= ", " < ", " <= "};
        if (op >= 1 && op <= 6 && v.size() == 1) return column + kOps[op] + v[0];
        if (op == 7 && v.size() == 2) return column + " between " + v[0] + " and " + v[1];
        if (op == 8 && v.size() == 2) return column + " not between " + v[0] + " and " + v[1];
        return std::nullopt;
    }

    std::optional<std::string> text(const std::string& column, std::uint8_t op,
                                    const std::vector<QueryItem>& values) const {
        if (op != 1 || values.size() != 1 || values[0].lead != kQueryText || !o_.defaultTextCompare)
            return std::nullopt;
        const bool fold = m_.compare.caseCombined != 0;
        if (fold && o_.foldPrefix.empty()) return std::nullopt;
        std::string literal = "'";
        const std::string_view t = values[0].text();
        if (t.empty()) return std::nullopt;
        for (const char ch : t) {
            // Only plain characters: the engine's value of a fetched text
            // turns breaks and tabs into blanks, so a blank could meet them.
            const auto u = static_cast<unsigned char>(ch);
            if (u <= 32 || u >= 127) return std::nullopt;
            const char c = fold && ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
            literal += c;
            if (c == '\'') literal += '\'';
        }
        literal += "'";
        if (fold) return o_.foldPrefix + column + o_.foldSuffix + " = " + literal;
        return column + " = " + literal;
    }

    const CKzComposite& m_;
    const FilterSqlOptions& o_;
};

}  // namespace

std::string filterColumnMarker(int field) { return "\x01" + std::to_string(field) + "\x02"; }

FilterSql FilterToSqlWhere(const CKzComposite& model, std::span<const std::uint8_t> code,
                           const FilterSqlOptions& options) {
    FilterSql out;
    if (code.empty() || code[0] == 0) return out;
    const Translator t(model, options);
    struct Part {
        QueryCondition c;
        std::optional<std::string> sql;
    };
    std::vector<Part> parts;
    bool anyOr = false;
    QueryCodeReader reader(code, static_cast<std::uint32_t>(model.fields.size()));
    for (QueryCondition c; reader.next(c);) {
        anyOr = anyOr || c.connective == 2;
        parts.push_back({c, t.condition(c)});
    }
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
    out.untranslated = !all;
    for (const Part& p : parts) {
        if (all) {
            if (p.c.connective != 0) out.text += p.c.connective == 2 ? " or " : " and ";
            out.text += std::string(static_cast<std::size_t>(p.c.openBrackets), '(') + *p.sql +
                        std::string(static_cast<std::size_t>(p.c.closeBrackets), ')');
        } else if (p.sql) {
            // Conditions joined by "and" only: brackets change nothing.
            if (!out.text.empty()) out.text += " and ";
            out.text += *p.sql;
        }
    }
    return out;
}

}  // namespace kz::sql
