#pragma once
// The SQL designer's Master Table dialog (template "SqlDatabase", the SQL
// form of "Database"): the master table chosen from the current data
// source's table list, its alias, or no master table. The record model
// checks and makes the change at OK.
class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// Runs it over the owner: true after OK (the change made), false after
// Cancel or without template.
bool runSqlMasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlSession& session);

}  // namespace kz::sqldlg
