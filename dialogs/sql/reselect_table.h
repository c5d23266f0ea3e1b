#pragma once
// The designer's answer when a report being read names a table its data
// source cannot open: the table list ("ListTables") of the current data
// source in its master or join form, or, for a report built on a user SQL
// statement, the statement editor.
#include <optional>
#include <string>

class QWidget;

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// ReselectTable: the table (or statement) chosen in place of name; nothing
// after Cancel or when nothing was chosen.
std::optional<std::string> reselectTable(QWidget* owner, sql::SqlSession& session, const std::string& name, bool master,
                                         bool statement);

}  // namespace kz::sqldlg
