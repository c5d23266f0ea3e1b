#include "dialogs/sql/sql_commands.h"

#include <set>

#include "dialogs/sql/data_source_dialogs.h"
#include "dialogs/sql/join_dialogs.h"
#include "dialogs/sql/master_table_sql_dialog.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "dialogs/sql/sql_preference_dialogs.h"
#include "dialogs/sql/sql_preferences.h"
#include "dialogs/sql/table_list_dialog.h"
#include "document/report_caption.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dialogs/wait_cursor.h"
#include "platform/strings/message_text.h"
#include "services/settings_file.h"
#include "sql/sql_tables.h"
#include "sql/user_sql.h"

namespace kz::sqldlg {

namespace {

sql::SqlTables* sqlTablesOf(const CKzDoc* doc) {
    const CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    return model ? sql::SqlTables::of(*model) : nullptr;
}

bool readsUserStatement(const CKzDoc* doc) {
    const sql::SqlTables* tables = sqlTablesOf(doc);
    return doc && doc->reportOpen && tables && !tables->userStatement().empty();
}

bool reportHasTables(const CKzDoc& doc) {
    const CKzComposite* model = doc.RecordModel();
    return doc.reportOpen && model && model->tableCount > 0;
}

// The data source current before a new report's choice, made current again
// unless the new report was made: the open report goes on reading its own,
// and the one chosen keeps no entry the report would be written with.
class CurrentSourceKeeper {
public:
    explicit CurrentSourceKeeper(sql::SqlSession& session)
        : session_(session), previous_(session.GetCurrentDataSource()) {
        for (int i = 0; i < sql::SqlSession::kMaxConnections; ++i)
            if (const sql::DataSourceEntry* e = session.GetDataSourceEntry(i)) entriesBefore_.insert(e->name);
    }
    ~CurrentSourceKeeper() {
        if (kept_) return;
        const std::string chosen = session_.GetCurrentDataSource();
        if (chosen == previous_) return;
        session_.SetCurrentDataSource(session_.IsConnected(previous_) ? previous_ : std::string());
        if (!chosen.empty() && !entriesBefore_.count(chosen)) session_.RemoveDataSourceEntry(chosen);
    }
    CurrentSourceKeeper(const CurrentSourceKeeper&) = delete;
    CurrentSourceKeeper& operator=(const CurrentSourceKeeper&) = delete;
    // The new report was made when the outcome is Done: the chosen data
    // source then stays current.
    Outcome keepWhenDone(Outcome made) {
        if (made == Outcome::Done) kept_ = true;
        return made;
    }

private:
    sql::SqlSession& session_;
    std::string previous_;
    std::set<std::string> entriesBefore_;
    bool kept_ = false;
};

}  // namespace

bool chooseDataSource(QWidget* owner, CKzDoc& doc) {
    sql::SqlTables* tables = sqlTablesOf(&doc);
    if (!tables) return false;
    sql::SqlSession& session = tables->session();
    if (session.GetConnectionCount() == 0) {
        std::string chosen;
        const DataSourceListResult r = runDataSourceList(owner, session, false, &chosen);
        // The first data source connected is the one new reports read.
        if (r == DataSourceListResult::Connected && !session.current()) session.SetCurrentDataSource(chosen);
        return r == DataSourceListResult::Connected;
    }
    // The report's tables read the current data source: it stays current.
    const bool tablesOpen = reportHasTables(doc);
    return runConnectedDataSources(owner, session, !tablesOpen, dataSourcesInUse(session, tablesOpen));
}

bool chooseNewReportDataSource(QWidget* owner, CKzDoc& doc, const std::string& settingsFile) {
    sql::SqlTables* tables = sqlTablesOf(&doc);
    if (!tables) return false;
    sql::SqlSession& session = tables->session();
    const DataSourcePrefs prefs = readDataSourcePrefs(SettingsFile(settingsFile));
    if (prefs.newReportAlwaysUseSameDs) {
        // The default data source, connected when it is not.
        if (prefs.defaultDataSource.empty()) {
            showMessage(kMsgError, messageText(kStrNoDefaultDataSource));
            return false;
        }
        if (!session.IsConnected(prefs.defaultDataSource)) {
            setWaitCursor(true);
            const int connected = session.ConnectDataSource(prefs.defaultDataSource, true);
            setWaitCursor(false);
            if (connected != 1) return false;
        }
        session.SetCurrentDataSource(prefs.defaultDataSource);
    } else if (session.GetConnectionCount() == 0) {
        if (runDataSourceList(owner, session, true) != DataSourceListResult::Connected) return false;
    } else if (session.GetConnectionCount() > 1) {
        if (!runConnectedDataSources(owner, session, true, dataSourcesInUse(session, reportHasTables(doc))))
            return false;
    } else {
        session.SetCurrentDataSource(session.ConnectedNames().front());
    }
    return session.current() != nullptr;
}

bool chooseNewReportMaster(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, bool allowWithout,
                           std::string& table) {
    table.clear();
    if (!chooseNewReportDataSource(owner, doc, settingsFile)) return false;
    bool without = false;
    const auto connectOther = [owner, &doc] { return chooseDataSource(owner, doc); };
    if (runTableList(owner, sqlTablesOf(&doc)->session(), TableListMode::NewReportMaster, table, allowWithout, &without,
                     connectOther) != kTableChosen)
        return false;
    if (without) table.clear();
    return true;
}

Outcome makeNewSqlReport(CKzDoc& doc, doc::NewReportMode mode, const std::string& table, const std::string& statement,
                         bool saveAsked) {
    sql::SqlTables* tables = sqlTablesOf(&doc);
    if (!tables) return Outcome::Failed;
    // The open report is saved (or not) while its own statement is still
    // the one its file would get, and dropped before the new one is set;
    // the data source just chosen for the new one stays connected.
    if (doc.reportOpen) {
        if (!saveAsked)
            if (const Outcome kept = doc.SaveModified(); kept != Outcome::Done) return kept;
        doc.DropReport(true);
    }
    std::string error;
    if (!tables->SetUserStatement(statement, !statement.empty(), &error)) {
        showMessage(kMsgError, error);
        return Outcome::Failed;
    }
    std::string name = table;
    if (!statement.empty()) {
        // The statement's result table names the report's master table.
        sql::ParsedStatement parsed;
        sql::ParseStatementKind(statement, tables->session().caps().passExec, parsed);
        name = parsed.resultName;
    }
    const Outcome made = doc.NewReport(mode, name);
    if (made != Outcome::Done && !statement.empty()) {
        // The data source's own word on the statement.
        if (!tables->lastError().empty()) showMessage(kMsgError, tables->lastError());
        tables->SetUserStatement(std::string(), false, &error);
    }
    return made;
}

Outcome newSqlTableReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, doc::NewReportMode mode,
                          bool allowWithout) {
    sql::SqlTables* tables = sqlTablesOf(&doc);
    if (!tables) return Outcome::Failed;
    // The changed report is offered for saving first, while the data
    // source it reads is current, and before anything of the new one is
    // asked for.
    if (const Outcome kept = doc.SaveModified(); kept != Outcome::Done) return kept;
    CurrentSourceKeeper keeper(tables->session());
    std::string table;
    if (!chooseNewReportMaster(owner, doc, settingsFile, allowWithout, table)) return Outcome::Declined;
    return keeper.keepWhenDone(makeNewSqlReport(doc, mode, table, std::string(), true));
}

Outcome newUserSqlReport(QWidget* owner, CKzDoc& doc, const std::string& settingsFile, doc::NewReportMode mode) {
    sql::SqlTables* tables = sqlTablesOf(&doc);
    if (!tables) return Outcome::Declined;
    if (const Outcome kept = doc.SaveModified(); kept != Outcome::Done) return kept;
    CurrentSourceKeeper keeper(tables->session());
    if (!chooseNewReportDataSource(owner, doc, settingsFile)) return Outcome::Declined;
    // The statement editor again, with what was typed, until the statement
    // describes its result or the user cancels.
    std::string statement;
    for (;;) {
        if (runStatementEditor(owner, statement) != kTableChosen) return Outcome::Declined;
        const Outcome made = makeNewSqlReport(doc, mode, std::string(), statement, true);
        if (made != Outcome::Failed) return keeper.keepWhenDone(made);
    }
}

bool SqlCommands::handles(int id) const {
    switch (id) {
    case kCmdMasterTable:
    case kCmdJoins:
    case kCmdShowSql:
    case kCmdLimitResult:
    case kCmdDataSourceConnections:
    case kCmdDataSourcePrefs: return true;
    // Sort Order is the report's own command, but not on a statement.
    case kCmdSortOrder: return readsUserStatement(document_());
    default: return false;
    }
}

bool SqlCommands::canAct(int id) const {
    const CKzDoc* doc = document_();
    if (!doc || doc->runActive || doc->previewOpen) return false;
    sql::SqlTables* tables = sqlTablesOf(doc);
    if (!tables) return false;
    switch (id) {
    case kCmdDataSourceConnections: {
        // Greyed while both new and opened reports use a fixed data source.
        const DataSourcePrefs prefs = readDataSourcePrefs(SettingsFile(settingsFile_));
        return !(prefs.newReportAlwaysUseSameDs && prefs.readReportAlwaysUseSameDs);
    }
    case kCmdDataSourcePrefs: return true;
    case kCmdShowSql:
    case kCmdLimitResult: return doc->reportOpen && tables->session().current();
    // A report on a user statement changes it in its own editor.
    case kCmdMasterTable: return doc->reportOpen && tables->session().current();
    // Joins hang on a master table; a statement joins in its own text.
    case kCmdJoins:
        return doc->reportOpen && tables->userStatement().empty() && tables->session().current() &&
               doc->RecordModel()->Slot(0);
    default: return false;
    }
}

std::string SqlCommands::windowTitle(const std::string& programTitle) const {
    const CKzDoc* doc = document_();
    std::string title;
    if (const sql::SqlTables* tables = sqlTablesOf(doc))
        if (const std::string source = const_cast<sql::SqlTables*>(tables)->session().GetCurrentDataSource();
            !source.empty())
            title = source + " - ";
    return title + (doc ? doc::captionText(*doc, programTitle) : programTitle);
}

std::string SqlCommands::menuText(int id) const {
    if (id != kCmdMasterTable) return {};
    const sql::SqlTables* tables = sqlTablesOf(document_());
    const bool statement = tables && !tables->userStatement().empty();
    return messageText(statement ? kStrSqlSelectMenu : kStrMasterTableMenu);
}

void SqlCommands::act(int id) {
    CKzDoc* doc = document_();
    if (!doc || !canAct(id)) return;
    switch (id) {
    case kCmdDataSourceConnections: chooseDataSource(owner_, *doc); break;
    case kCmdMasterTable: {
        sql::SqlTables& tables = *sqlTablesOf(doc);
        const bool changed = tables.userStatement().empty()
                                 ? runSqlMasterTableDialog(owner_, *doc, *doc->RecordModel(), tables.session())
                                 : runSqlStatementChange(owner_, *doc, *doc->RecordModel(), tables);
        if (changed) layout_.definitionsChanged();
        break;
    }
    case kCmdJoins:
        if (runJoinsDialog(owner_, *doc, *doc->RecordModel(), *sqlTablesOf(doc))) layout_.definitionsChanged();
        break;
    case kCmdShowSql: showSqlStatement(owner_, *doc, *doc->RecordModel()); break;
    case kCmdLimitResult: runLimitResult(owner_, *sqlTablesOf(doc), doc); break;
    case kCmdDataSourcePrefs:
        runDataSourcePrefs(owner_, sqlTablesOf(doc)->session(), SettingsFile(settingsFile_));
        break;
    default: break;
    }
}

}  // namespace kz::sqldlg
