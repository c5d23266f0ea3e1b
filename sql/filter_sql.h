#pragma once
// The report's query as a WHERE condition for the data source, where the
// data source compares as the report engine does. The engine still tests
// every row it is given, so a condition left out here only lets more rows
// come; what a condition written here keeps is never less than what the
// engine keeps:
// - numbers compare with room for the engine's tolerance, written in their
//   shortest exact form; "<>" and "not between" stay with the engine;
// - a text is compared for equality only, and only a plain one (printable
//   characters without blanks, quotes doubled by this layer), folded by
//   the LOWER template when the report ignores case;
// - dates through the data source's DateFormat template;
// - "is null" and "is not null" as they stand;
// - text ordering, patterns, lists, logicals, date-times and times, and
//   fields that are neither plain columns nor calculations with an SQL
//   text stay with the engine;
// - a query joined by "and" loses only what does not translate; one that
//   uses "or" goes whole or not at all;
// - a parameter field on the value side is compared as its value would be
//   as a constant, but the value goes beside the statement for a "?"
//   marker: whatever it holds, it never becomes statement text.
// Columns are written as markers ("\x01" index "\x02") that the SELECT
// builder replaces by the qualified column.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/qelib/odbc_layer.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::sql {

// A parameter field's value as the query compares with it: a number
// (kQueryNumber), a date (kQueryDate) or a text (kQueryText).
struct ParameterValue {
    std::uint8_t lead = 0;
    double number = 0;
    std::int32_t day = 0;
    std::string text;
};

struct FilterSqlOptions {
    std::string foldPrefix, foldSuffix;  // the LOWER template's halves; empty: none
    std::string dateFormat;              // DateFormat template (%yyyy %yy %mm %dd); empty: dates stay
    bool defaultTextCompare = true;      // texts compare byte for byte (no sort-order table)
    // Calculations with an SQL text: their marker stands for that text.
    std::set<const FieldEntry*> translatedCalculations;
    // The parameter fields the query may send, by field index; a field on
    // the value side that is not here stays with the engine. With
    // bindParameters each value is a "?" marker with its value in
    // FilterSql::parameters; without (a statement only shown), its literal.
    std::map<int, ParameterValue> parameters;
    bool bindParameters = true;
};

struct FilterSql {
    std::string text;                        // empty: nothing for the data source
    bool untranslated = false;               // a part of the query stays with the engine
    std::vector<qe::BoundValue> parameters;  // the values of the text's "?" markers, in order
};

// The column marker of field index i.
std::string filterColumnMarker(int field);

// FilterToSqlWhere: the query code (the record model's form) as SQL.
FilterSql FilterToSqlWhere(const CKzComposite& model, std::span<const std::uint8_t> code,
                           const FilterSqlOptions& options);

}  // namespace kz::sql
