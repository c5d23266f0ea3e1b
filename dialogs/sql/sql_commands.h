#pragma once
// The SQL designer's own commands as a command target, by their menu ids:
// File > Data Source Connections, Database > Master Table, Joins, Show SQL
// and Limit Result, Options > Data Source; and Sort Order's state on a
// report built on a user statement (greyed: the statement sorts). A command
// acts when the record model reads through the SQL layer and no run or
// preview holds the report. File > New User-SQL is the frame's, beside
// File > New (newUserSqlReport).
#include <functional>
#include <string>

#include "dialogs/fields/layout_host.h"
#include "document/outcome.h"
#include "platform/dialogs/command_target.h"

class QWidget;

namespace kz {
class CKzDoc;
namespace doc {
enum class NewReportMode;
}
}  // namespace kz

namespace kz::sqldlg {

enum SqlCommand : int {
    kCmdMasterTable = 30600,
    kCmdJoins = 30610,
    kCmdSortOrder = 30620,
    kCmdShowSql = 30650,
    kCmdLimitResult = 30660,
    kCmdNewUserSql = 32002,
    kCmdDataSourceConnections = 32005,
    kCmdDataSourcePrefs = 32023,
};

class SqlCommands : public CommandTarget {
public:
    // document answers the program's document (null: none); the owner is
    // the window the dialogs open over; the layout is shown again after a
    // change of the report's tables; settingsFile is the designer's INI.
    SqlCommands(std::function<CKzDoc*()> document, QWidget* owner, std::string settingsFile,
                fields::LayoutHost& layout = fields::noLayoutHost())
        : document_(std::move(document)), owner_(owner), settingsFile_(std::move(settingsFile)), layout_(layout) {}

    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

    // The frame's caption: the current data source, the report's title and
    // the program's, each followed by " - " ("KzOrders - orders.kqd - K&Z SQL").
    std::string windowTitle(const std::string& programTitle) const;
    // The text of a menu entry that follows the report (Master Table reads
    // "S&QL select..." for a report on a user statement); empty: its own.
    std::string menuText(int id) const;

private:
    std::function<CKzDoc*()> document_;
    QWidget* owner_;
    std::string settingsFile_;
    fields::LayoutHost& layout_;
};

// ChooseDataSource: with no connection the machine's data sources are
// listed and the one connected becomes current when none is; else the
// connected ones, from which one is chosen unless the report's tables
// read the current one. False when the user cancelled.
bool chooseDataSource(QWidget* owner, CKzDoc& doc);

// ChooseReportDataSource for a new report: the one connected data
// source, else the one the user connects or chooses, becomes current; with
// NewReportAlwaysUseSameDS set in the settings file, the default data
// source without asking. False when the user cancelled or the data source
// could not be reached.
bool chooseNewReportDataSource(QWidget* owner, CKzDoc& doc, const std::string& settingsFile);

// ChooseMasterTable for a new report: the data source as above, then its
// tables listed. table receives the one chosen (empty when allowWithout
// let the report be made without one). False when the user cancelled.
bool chooseNewReportMaster(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, bool allowWithout,
                           std::string& table);

// The new report itself, on a table (statement empty) or on a user
// statement: the open report is first saved or not as the user answers
// (unless saveAsked: the caller asked already) and closed. A statement
// that fails to describe its result shows the data source's message;
// nothing of it stays.
Outcome makeNewSqlReport(CKzDoc& doc, doc::NewReportMode mode, const std::string& table, const std::string& statement,
                         bool saveAsked = false);

// File > New on a table: the changed report offered for saving first (a
// refusal ends it), then the data source and its table as for
// chooseNewReportMaster, then the report made. The data source chosen
// stays current only when the report is made: a Cancel anywhere leaves the
// open report reading the data source it read.
Outcome newSqlTableReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, doc::NewReportMode mode,
                          bool allowWithout);

// File > New User-SQL: the save question first, the data source as for a
// new report, then the statement editor, shown again with the text typed
// until the statement gives a report or the user cancels (Declined; the
// data source current before is current again).
Outcome newUserSqlReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, doc::NewReportMode mode);

}  // namespace kz::sqldlg
