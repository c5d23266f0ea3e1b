#pragma once
// Three small dialogs of the SQL designer: "DLogPrefs" (which data source
// new and opened reports use), "DShowSQL" (the statement the report would
// send) and "DLimitResult" (the most rows a run fetches).
class QWidget;

namespace kz {
class CKzComposite;
class CKzDoc;
class SettingsFile;
}  // namespace kz

namespace kz::sql {
class SqlSession;
class SqlTables;
}  // namespace kz::sql

namespace kz::sqldlg {

// The Data Source dialog over the owner: OK writes the three settings.
bool runDataSourcePrefs(QWidget* owner, const sql::SqlSession& session, const SettingsFile& ini);

// Show SQL: the statement in its display form as a run of the report
// would send it (its calculations translated, only the columns it reads);
// nothing is shown when the report has none. False when it was not shown.
bool showSqlStatement(QWidget* owner, const CKzDoc& doc, CKzComposite& model);

// Limit Result: true when OK set a limit (0: none).
bool runLimitResult(QWidget* owner, sql::SqlTables& tables, CKzDoc* doc = nullptr);

}  // namespace kz::sqldlg
