/*
 * Turns the designer's choosers into plain results for the reading of a report. One function gives
 * a replacement table or statement, the other settles which data source is current.
 */
#include "dialogs/sql/reselect_table.h"

#include "dialogs/sql/data_source_dialogs.h"
#include "dialogs/sql/table_list.h"
#include "dialogs/sql/table_list_dialog.h"
#include "sql/sql_session.h"

namespace kz::sqldlg {

std::optional<std::string> reselectTable(QWidget* owner, sql::SqlSession& session, const std::string& name, bool master,
                                         bool statement) {
    // The chooser starts from the old name and edits this copy. Confirming it unchanged returns
    // the same name, which is not treated as a cancel.
    std::string chosen = name;
    const int result =
        statement ? runStatementEditor(owner, chosen)
                  : runTableList(owner, session, master ? TableListMode::Master : TableListMode::EditJoin, chosen);
    if (result != kTableChosen || chosen.empty()) return std::nullopt;
    return chosen;
}

sql::DataSourceChoice chooseReadDataSource(QWidget* owner, sql::SqlSession& session) {
    if (session.GetConnectionCount() == 0) {
        switch (runDataSourceList(owner, session, true)) {
        case DataSourceListResult::Connected: break;
        case DataSourceListResult::Failed: return sql::DataSourceChoice::Failed;
        case DataSourceListResult::Cancelled: return sql::DataSourceChoice::Cancelled;
        }
    } else if (!runConnectedDataSources(owner, session, true, {})) {
        return sql::DataSourceChoice::Cancelled;
    }
    // A confirmed dialog is not enough: without a current data source there is nothing to read
    // from, so that counts as Failed.
    return session.current() ? sql::DataSourceChoice::Chosen : sql::DataSourceChoice::Failed;
}

}  // namespace kz::sqldlg
