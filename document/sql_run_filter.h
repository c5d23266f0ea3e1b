#pragma once
// A viewer run's own filter (RI_FILTER, compiled into the record model's
// control filter entry) as a WHERE condition for the data source, as far as
// the data source compares as the engine does. The engine still tests every
// row it is given, so a part left out here only lets more rows come; what
// the condition keeps is never less than what the filter keeps:
// - a comparison of a plain column with a number or a date constant: a
//   number with room for the engine's tolerance ("=" a narrow range, "#"
//   stays with the engine), a date through the DateFormat template; a NULL
//   column is always let through (the engine reads it as a blank value);
// - .AND. loses only the sides that do not translate, .OR. goes whole or
//   not at all, .NOT., texts, calculations, functions and the rest stay
//   with the engine.
// Columns are written as the SELECT builder's markers.
#include <string>

namespace kz {
class CKzComposite;
}

namespace kz::doc {

// The control filter of the model as SQL; empty when no part translates
// (or the model has no control filter). dateFormat: the data source's
// DateFormat template (empty: dates stay with the engine).
std::string RunFilterToSqlWhere(const CKzComposite& model, const std::string& dateFormat);

}  // namespace kz::doc
