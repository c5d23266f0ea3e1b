#pragma once
// The SQL designer's Master Table dialog (template "SqlDatabase", the SQL
// form of "Database"): the master table chosen from the current data
// source's table list, its alias, or no master table. The record model
// checks and makes the change at OK. A report built on a user statement
// never shows it: its statement editor stands in its place.
class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::sql {
class SqlSession;
class SqlTables;
}  // namespace kz::sql

namespace kz::sqldlg {

// Runs it over the owner: true after OK (the change made), false after
// Cancel or without template.
bool runSqlMasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlSession& session);

// View/Change SQL: the statement editor with the report's statement, shown
// again after a refused change until one is made (true) or the user
// cancels (false, the report as it was).
bool runSqlStatementChange(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables);

}  // namespace kz::sqldlg
