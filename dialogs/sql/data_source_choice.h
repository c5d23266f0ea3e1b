#pragma once
// What the data-source dialogs decide, without a window: which data sources
// "DSlist" offers and what its OK does, and the state of the buttons of
// "CurConnect" (the data sources connected to the report's record model).
#include <set>
#include <string>
#include <vector>

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// The results of DSlist: a data source connected, the connection failed,
// or the user cancelled.
enum class DataSourceListResult : int { Connected = 0, Failed = 1, Cancelled = 2 };

// DSlist's entries: the machine's data sources that are not connected yet
// (count receives how many the machine has).
std::vector<std::string> dataSourceListEntries(const sql::SqlSession& session, int* count = nullptr);

// DSlist's OK: connects the data source (the driver's message shown when
// it fails); on success it becomes current when connectOnChoice is set.
DataSourceListResult connectChosenDataSource(sql::SqlSession& session, const std::string& name, bool connectOnChoice);

// The data sources a table of the report reads: the current one while the
// report has a table open.
std::set<std::string> dataSourcesInUse(const sql::SqlSession& session, bool reportHasTables);

// CurConnect's state after each change: the connected data sources, the
// selection and which buttons act.
struct ConnectedListState {
    std::vector<std::string> names;
    int selected = -1;
    bool disconnectEnabled = false;
    bool addEnabled = false;
    bool selectEnabled = false;  // button 1 while the select flag is set
    bool addIsDefault = false;   // "Add..." is the default button and has the focus
};

class ConnectedList {
public:
    // available: how many data sources the machine has.
    ConnectedList(sql::SqlSession& session, bool selectFlag, int available, std::set<std::string> inUse);

    const ConnectedListState& state() const { return state_; }
    // A selection in the list.
    void select(int row);
    // Button 1 (Select or Close): with the select flag the selected data
    // source becomes current.
    void accept();
    // Disconnects the selected data source; false when it may not go or
    // the driver refused.
    bool disconnectSelected();
    // After a data source was connected through Add...: the list again
    // with that one selected.
    void added(const std::string& name);

private:
    void refill(const std::string& selectName);
    bool mayDisconnect(int row) const;

    sql::SqlSession& session_;
    bool selectFlag_;
    int available_;
    std::set<std::string> inUse_;
    ConnectedListState state_;
};

}  // namespace kz::sqldlg
