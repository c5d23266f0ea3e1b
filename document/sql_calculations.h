#pragma once
// Calculations the data source can work out, as SQL. A calculation whose
// compiled code uses only what the data source's templates (kqdsql.ini)
// translate gets an SQL text, which the statement uses wherever it names
// the calculation: its sort keys and the report's query. A field that is an
// SQL expression (SQLEXP) is selected and its value comes with each row.
// Anything else stays with the report engine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kz {
class CKzComposite;
}

namespace kz::sql {
class SqlTables;
class SqlTemplates;
enum class BuildMode;
}  // namespace kz::sql

namespace kz::doc {

// CalcToSql: the SQL text of compiled code whose value has the type bits
// resultType, its columns as the statement builder's markers; nullopt when
// a step of it does not translate, or would not give the engine's value.
std::optional<std::string> CalcToSql(const CKzComposite& model, const sql::SqlTables& tables,
                                     sql::SqlTemplates& templates, std::span<const std::uint8_t> code,
                                     std::uint32_t resultType);

// TranslateCalcsToSql: every calculation of a model that reads through a
// data source gets its SQL text, or loses the one it had, as its code and
// the server allow (each text tried on the report's tables first). A model
// with a user statement, or without a current connection, translates
// nothing.
void TranslateCalcsToSql(CKzComposite& model);

// The statement a run of the model would send, in the given form (the
// Show SQL dialog's, the listing's): the calculations translated first, as
// a run translates them. Empty for a model of table files.
std::string reportStatementText(CKzComposite& model, sql::BuildMode mode);

// The definition checks of a model that reads through a data source: a
// changed calculation must still translate where a join needs its SQL
// text (the translations made again on the report's tables), and the
// join pairs name its join columns.
void installSqlDefinitionChecks(CKzComposite& model);

}  // namespace kz::doc
