#pragma once
// The SQL edition's own built-in functions, evaluated by the report engine:
// ISNULL(field) tests the NULL mark a fetched value carries, LIKE(pattern,
// string) matches with wildcards, SQLEXP(text) gives its text's length (the
// column's value comes from the data source) and KZ(expression) leaves its
// argument as it is.
namespace kz::doc {

// Installs the four routines into the expression language's table.
void installSqlBuiltins();

}  // namespace kz::doc
