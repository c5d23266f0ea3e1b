#pragma once
// The designer's answer when a report being read names a table its data
// source cannot open: another data source (the connected ones, to which
// more can be added), then the table list ("ListTables") of the current
// data source in its master or join form, or, for a report built on a user
// SQL statement, the statement editor.
#include <optional>
#include <string>

#include "sql/table_chooser.h"

class QWidget;

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// ReselectTable: the table (or statement) chosen in place of name; nothing
// after Cancel or when nothing was chosen.
std::optional<std::string> reselectTable(QWidget* owner, sql::SqlSession& session, const std::string& name, bool master,
                                         bool statement);

// ChooseDataSource while a report is read: "CurConnect" over the connected
// data sources (its Add... connects another), or "DSlist" when none is
// connected; the one chosen becomes current.
sql::DataSourceChoice chooseReadDataSource(QWidget* owner, sql::SqlSession& session);

}  // namespace kz::sqldlg
