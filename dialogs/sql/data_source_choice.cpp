/*
 * Works out which data sources can be offered, connects the chosen one and keeps the button state
 * for the connected list. The SQL session holds the connections; ConnectedList copies their names
 * into state_ through refill and derives the selection and the enabled buttons from them. After
 * each change to the connections, refill has to run before the state is shown.
 */
#include "dialogs/sql/data_source_choice.h"

#include <algorithm>

#include "platform/dialogs/wait_cursor.h"
#include "sql/sql_session.h"

namespace kz::sqldlg {

// count receives all the machine's data sources, connected or not: with three known and one
// connected, count is 3 and two names are returned.
std::vector<std::string> dataSourceListEntries(const sql::SqlSession& session, int* count) {
    const std::vector<std::string> all = session.dataSourceNames();
    if (count) *count = static_cast<int>(all.size());
    std::vector<std::string> out;
    for (const std::string& name : all)
        if (!session.IsConnected(name)) out.push_back(name);
    return out;
}

DataSourceListResult connectChosenDataSource(sql::SqlSession& session, const std::string& name, bool connectOnChoice) {
    if (name.empty()) return DataSourceListResult::Failed;
    setWaitCursor(true);
    const int connected = session.ConnectDataSource(name, true);
    // Restored before the result is looked at, so a failed connection does not leave the wait
    // cursor on.
    setWaitCursor(false);
    if (connected != 1) return DataSourceListResult::Failed;
    if (connectOnChoice) session.SetCurrentDataSource(name);
    return DataSourceListResult::Connected;
}

std::set<std::string> dataSourcesInUse(const sql::SqlSession& session, bool reportHasTables) {
    std::set<std::string> out;
    if (reportHasTables && session.current()) out.insert(session.GetCurrentDataSource());
    return out;
}

ConnectedList::ConnectedList(sql::SqlSession& session, bool selectFlag, int available, std::set<std::string> inUse)
    : session_(session), selectFlag_(selectFlag), available_(available), inUse_(std::move(inUse)) {
    refill(session_.GetCurrentDataSource());
    const int connected = static_cast<int>(state_.names.size());
    // With the select flag, Add is the default only while fewer than two are connected and more
    // are available: 1 of 3 makes it so, 2 of 3 does not.
    state_.addIsDefault = !selectFlag_ || (connected < 2 && connected < available_);
    state_.addEnabled = connected < available_;
    if (!state_.addEnabled) state_.addIsDefault = false;
}

// A name that is not connected selects row 0, or -1 when the list is empty.
void ConnectedList::refill(const std::string& selectName) {
    state_.names = session_.ConnectedNames();
    const auto at = std::find(state_.names.begin(), state_.names.end(), selectName);
    state_.selected =
        at != state_.names.end() ? static_cast<int>(at - state_.names.begin()) : (state_.names.empty() ? -1 : 0);
    // mayDisconnect reads state_.names, so names and selection must be set first.
    state_.disconnectEnabled = mayDisconnect(state_.selected);
    state_.selectEnabled = !selectFlag_ || !state_.names.empty();
    state_.addEnabled = static_cast<int>(state_.names.size()) < available_;
}

bool ConnectedList::mayDisconnect(int row) const {
    if (row < 0 || row >= static_cast<int>(state_.names.size())) return false;
    const std::string& name = state_.names[static_cast<std::size_t>(row)];
    // The current data source and those the report's tables read stay.
    return name != session_.GetCurrentDataSource() && inUse_.count(name) == 0;
}

void ConnectedList::select(int row) {
    if (row < 0 || row >= static_cast<int>(state_.names.size())) return;
    state_.selected = row;
    state_.disconnectEnabled = mayDisconnect(row);
}

void ConnectedList::accept() {
    if (!selectFlag_ || state_.selected < 0) return;
    session_.SetCurrentDataSource(state_.names[static_cast<std::size_t>(state_.selected)]);
}

// The rule is tested here again, whatever the button showed; a refusal by the session leaves the
// state unchanged.
bool ConnectedList::disconnectSelected() {
    if (!mayDisconnect(state_.selected)) return false;
    const std::string name = state_.names[static_cast<std::size_t>(state_.selected)];
    if (!session_.DisconnectDataSource(name)) return false;
    refill(std::string());
    if (state_.names.empty()) state_.selectEnabled = !selectFlag_;
    return true;
}

// The session must already hold the connection, because refill takes the names from there.
void ConnectedList::added(const std::string& name) {
    refill(name);
    state_.disconnectEnabled = mayDisconnect(state_.selected);
}

}  // namespace kz::sqldlg
