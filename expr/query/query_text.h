#pragma once
// The report's query in plain words: one sentence per query line ("and
// (orders->AMOUNT is greater than 100)") and the whole query after "Include
// all records where ", as the QUERY() function and the specification
// listing show it.
#include <cstddef>
#include <string>

#include "expr/query/query_lines.h"

namespace kz::expr {

// DescribeQueryLine: connective, opening brackets, the field (with its
// table's alias when more than one table is open), " is " and the
// operator, the compared field or the value text (two quotes for an empty
// text value), closing brackets. A field that no longer exists is "???".
std::string DescribeQueryLine(const CKzComposite& model, const QueryLine& line);

// GetQueryText: "Include all records where " and the description of every
// condition, one blank apart. False (and an empty text) when the report has
// no query, the code does not decode, or the whole text is longer than
// `limit` bytes (never a cut text).
bool GetQueryText(const CKzComposite& model, const QueryEnvironment& env, std::size_t limit, std::string& out);

}  // namespace kz::expr
