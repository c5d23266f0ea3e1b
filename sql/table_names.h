#pragma once
// How a stored table name becomes the name a statement uses, for the data
// sources whose names need rewriting: SQL Server's database prefix (and the
// connection's default database), Btrieve's quoted file names and its
// TABLENAME clause, and the extension rules of UseFileExt. Pure functions
// of the name and the connection's few facts.
#include <optional>
#include <string>

#include "sql/select_builder.h"

namespace kz::sql {

// The name a statement writes for a table that is not file-based (before
// quoting). On SQL Server a name in another database than the master
// table's keeps its database part; otherwise a database part goes, as does
// an extension when UseFileExt is off (keeping a closing quote). On
// Btrieve a name ending in a quote whose first quote is not at its start
// gets that quote moved to the front ("dir\"t"" reads "\"dir\t\"").
std::string statementTableName(const std::string& stored, DbmsKind kind, const std::string& masterName,
                               const std::string& quote, bool useFileExt);

// Btrieve's "(TABLENAME='t')" form of a stored name: the directory part
// before the clause (up to its last "\" or ":") and the table between
// identifier quotes; nullopt when the name holds no such clause. The table
// is then file-based.
std::optional<std::string> btrieveTableNameClause(const std::string& stored, const std::string& quote);

// SQL Server with UseDefaultDatabase: a name of three parts or more takes
// the connection's current qualifier as its database part. False (name
// unchanged) without a qualifier or with fewer than two dots.
bool applyDefaultDatabase(std::string& name, const std::string& qualifier);

// RequoteIdentifier: a stored table name saved with the quote character
// stored: when it ends with that character, it and the one that opens the
// quoted part (its last earlier occurrence) become the connection's quote
// (removed when the connection has none). A name without an opening quote
// is left as it was.
std::string requoteIdentifier(const std::string& name, char stored, const std::string& quote);

// The part of a table's name its default alias is made from: with
// qualified (a data source that names owners), the table's own name after
// its owner and database parts ("db.owner.table", "owner.table"); then
// without identifier quotes ('"' or '`'), so that '"owner"."Order"' gives
// "Order". A name with a path separator is a file's and stays whole.
std::string tableAliasBase(const std::string& name, bool qualified);

// A table's name in its parts, without identifier quotes ('"' or '`'):
// the table's own name after its owner and database parts, and the owner
// (empty when the name has none).
struct QualifiedTableName {
    std::string owner;
    std::string table;
};
QualifiedTableName splitTableName(const std::string& name);

}  // namespace kz::sql
