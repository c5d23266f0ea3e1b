#pragma once
// The data-source dialogs of the SQL designer: "DSlist", the machine's data
// sources from which one is connected, and "CurConnect", the data sources
// connected to the report's record model, from which one is chosen, added
// or disconnected.
#include <set>
#include <string>

#include "dialogs/sql/data_source_choice.h"

class QWidget;

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// DSlist over the owner. With connectOnChoice and exactly one data source
// offered, that one is connected without showing the dialog; a connected
// data source becomes current only with connectOnChoice. chosen receives
// the connected name (empty otherwise), count the machine's data sources.
DataSourceListResult runDataSourceList(QWidget* owner, sql::SqlSession& session, bool connectOnChoice,
                                       std::string* chosen = nullptr, int* count = nullptr);

// CurConnect over the owner: true after its first button (Select or
// Close), false after Cancel or without template. With selectFlag the
// chosen data source becomes current.
bool runConnectedDataSources(QWidget* owner, sql::SqlSession& session, bool selectFlag,
                             const std::set<std::string>& inUse);

// The ODBC data-source administrator: a program of the driver manager's
// tools; empty when the machine has none.
std::string odbcAdministratorProgram();

}  // namespace kz::sqldlg
