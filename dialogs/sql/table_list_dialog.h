#pragma once
// The table list dialog "ListTables" (caption "SQL Select"): the tables and
// views of the current data source with an owner filter, or, for a report
// built on a user SQL statement, the statement itself; and the notice
// "NoTables" shown when a data source yields no table names.
#include <functional>
#include <string>

#include "dialogs/sql/table_list.h"

class QWidget;

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// The answers of the table list: a table (or statement) chosen, cancelled
// or failed, or ended by a button of the no-tables notice.
enum TableListResult : int { kTablesCancelled = 0, kTableChosen = 1, kNoTablesCancel = 2 };

// ShowTableList over the owner. name: in, the table to preselect; out, the
// qualified table chosen. In NewReportMaster mode with allowWithoutMaster
// the check box lets a report be made without one: then withoutMaster is
// set and name stays. connectOther answers the notice's Connect... (the
// data-source dialogs); true lists the tables again.
int runTableList(QWidget* owner, sql::SqlSession& session, TableListMode mode, std::string& name,
                 bool allowWithoutMaster = false, bool* withoutMaster = nullptr,
                 const std::function<bool()>& connectOther = {});

// The same dialog in its statement form: the report's user SQL statement
// (at most 10240 characters) edited; an empty one is refused.
int runStatementEditor(QWidget* owner, std::string& statement);

}  // namespace kz::sqldlg
