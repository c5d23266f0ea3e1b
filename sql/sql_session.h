#pragma once
// The SQL edition's connection layer: up to 100 open ODBC connections, one
// of them current; each probed for the DBMS's capabilities and matched to a
// platform section of kqdsql.ini; the logon values the next connection
// uses; and the one statement a connection runs at a time. Every
// capability question goes to the current connection and answers the
// "none" value when no connection is current.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qelib/odbc_layer.h"
#include "sql/driver_text.h"
#include "sql/logon_prompt.h"
#include "sql/secret_text.h"
#include "sql/select_builder.h"

namespace kz::sql {

// DbmsFlags and DbmsOptions of a connection, as read from the driver and
// its platform section.
struct DbmsCapabilities {
    DbmsKind kind = DbmsKind::None;
    int outerJoinSetting = 0;  // DataSourceOuterJoinStyle: 0, 1 or 2
    bool driverOuterJoins = false;
    int identifierCase = 4;  // SQL_IDENTIFIER_CASE, 1 to 4
    bool expressionsInOrderBy = false;
    bool alwaysQualifyColList = false;
    bool alwaysUseTableAlias = false;
    bool alwaysQualifySortList = false;
    bool addWhereFalse = true;
    bool alwaysEngineEval = false;
    bool supportsOwnerNames = false;
    bool useFileExt = true;
    bool supportsMaxRows = true;
    bool modifySelect = true;
    bool likeWithExpression = true;
    bool dbAnsi = true;
    bool utf8 = true;            // DataSourceUtf8: the driver's text is UTF-8 (the drivers here)
    bool nullsSortHigh = false;  // DataSourceNullsSortHigh
    bool selectSortFields = false;
    // DataSourceTypedExpressions: the driver describes the type of an
    // expression's column (some describe every expression as text).
    bool typedExpressions = true;
    bool passExec = true;
    bool listSystemTables = true;
};

// What EnsureDataSourceExists did.
enum class DataSourceSetup { Exists, Made, Declined, Failed };

// DataSourceConnection: one open connection.
struct DataSourceConnection {
    std::string name;  // at most 32 characters; "Default" without one
    std::string dbmsName, dbmsVersion, driverName;
    std::string platformSection;  // the kqdsql.ini section that matched; empty: none
    std::string connectString;    // as completed by the driver, without user and password
    std::string connectSuffix;
    std::string procVerb;
    std::string currentQualifier;  // SQL Server's current database, with UseDefaultDatabase
    std::string driverDescription;
    std::string quote;  // identifier quote; empty: none
    // The LOWER template's text before and after its argument (empty
    // unless the data source lets the select be modified).
    std::string foldPrefix, foldSuffix;
    std::string qualifierSeparator;
    std::uint32_t maxCharLiteral = 0;
    DbmsCapabilities caps;
    std::unique_ptr<qe::Connection> link;
    std::unique_ptr<qe::Statement> statement;
};

// Settings of the SQL edition (section Database and Special of its INI).
struct SqlSettings {
    bool alwaysSelect = false;
    bool alwaysLocalLog = false;
    int queryTimeout = 0;
    bool asciiEditor = true;
    bool charRaw = false;
    bool allowExec = false;  // exec statements from report files
    bool useDefaultDatabase = false;
    // A report's date field met by a date-time column: 0 becomes a date
    // field, 3 stays date-time, 2 asks, 1 asks (no report stores an answer).
    int datetimeCompatibility = 1;
    bool errorOnMissingDictionaryExtensions = true;  // ErrorOnMissingQEDDE
    // AlwaysKZ: calculations are always worked out by the report engine.
    bool alwaysKz = false;
    // TestJoin: the report's statement is tried once after a join change.
    bool testJoin = false;
};

// DataSourceEntry: a data source the report uses and its database; a
// table slot names its data source by the entry's index.
struct DataSourceEntry {
    std::string name;  // at most 32 characters
    std::string database;
};

// What a text-file data source's odbc.ini section says about its data
// dictionary extensions, which the report's column names need.
enum class TextFileCheck { NotTextFile, Ready, ExtensionsOff };
TextFileCheck checkTextFileDataSource(std::string_view driverName, std::string_view fileType,
                                      std::string_view dictionaryExtensions);

// The SQL settings of the edition's INI file (kqd.ini): sections Database
// and Special. Database/AllowExec lets report files run stored procedures.
SqlSettings readSqlSettings(std::string_view iniFile);

class SqlSession {
public:
    static constexpr int kMaxConnections = 100;
    explicit SqlSession(std::filesystem::path supportFile = defaultSupportFile());
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // kqdsql.ini: $KZ_KQDSQL_INI, else beside the program, else the
    // profile folder's copy.
    static std::filesystem::path defaultSupportFile();
    const std::filesystem::path& supportFile() const { return supportFile_; }

    SqlSettings settings;
    // The OEM page of data sources whose text is OEM (0: the ANSI page's own).
    int oemCodePage = 0;
    // The current connection's text charset (ANSI without one).
    DriverCharset charset() const;
    std::string toAnsi(std::string_view driverText) const {
        return driverTextToAnsi(driverText, charset(), oemCodePage);
    }

    // While set, a statement the driver refuses still counts as executed
    // (its error is still reported).
    bool suppressStatementStatus = false;

    // ---- data sources and connections
    std::vector<std::string> dataSourceNames() const;
    // ConnectDataSource: 1 connected (or already connected with the same
    // suffix), 0 failed (the error shown when showErrors), -1 the user
    // cancelled the logon prompt. A given connect string comes from the
    // program, never from outside input. A data source that refuses the
    // connection for want of a user name or password is asked for them
    // through the logon prompt and tried again, until it connects or the
    // user cancels; the logon given is kept in memory for the data source.
    int ConnectDataSource(std::string_view name, bool showErrors, const std::string* connectString = nullptr);
    bool DisconnectDataSource(std::string_view name);
    void DisconnectAll();
    bool IsConnected(std::string_view name) const;
    // IsConnectedWithSuffix: connected with the connect suffix now set
    // (a connection made with another one reads what that one named).
    bool IsConnectedWithSuffix(std::string_view name) const;
    // The names of the open connections, in the order they were made.
    std::vector<std::string> ConnectedNames() const;
    int GetConnectionCount() const { return static_cast<int>(connections_.size()); }
    // SetCurrentDataSource: the named connection becomes current (an
    // unknown name keeps the current one); an empty name clears it.
    void SetCurrentDataSource(std::string_view name);
    const DataSourceConnection* current() const { return current_; }
    DataSourceConnection* current() { return current_; }
    std::string GetCurrentDataSource() const { return current_ ? current_->name : std::string(); }
    std::string GetConnectStringWithoutLogon() const;

    // ConnectOtherDatabase: a connection under connectionName to another
    // database of the current data source (its connect string with the
    // database term's value replaced); null after a reported failure.
    DataSourceConnection* ConnectOtherDatabase(std::string_view database, std::string_view connectionName);
    // The platform's word for a database in connect strings
    // (DataSourceDBTerm) and whether tables of several databases join.
    std::string GetDatabaseTerm() const;
    // The DateFormat template for date literals, read as the calculations'
    // templates are (whole, however long); empty: none.
    std::string DateFormatTemplate() const { return ReadSqlFunctionText("DateFormat"); }
    // ReadSqlFunctionText: the template of an operator or function key
    // for the current connection (sql/sql_templates.h); empty: none.
    std::string ReadSqlFunctionText(std::string_view key) const;
    bool JoinAcrossDirectories() const;

    // ---- data-source entries (at most 100; an index stays with its entry)
    const DataSourceEntry* GetDataSourceEntry(int index) const;
    DataSourceEntry* FindDataSourceEntry(std::string_view name);
    // The entry's index; -1 when the name has none.
    int FindConnection(std::string_view name) const;
    void RemoveDataSourceEntry(std::string_view name);
    void FreeDataSourceEntries();
    // The current connection's database (SQL_DATABASE_NAME); false when
    // the driver cannot say.
    bool GetDatabaseName(std::string& out) const;
    // A data source's database: its entry's, else asked of the data source
    // (connected for the question, and disconnected again unless keep).
    bool GetDataSourceDatabase(std::string_view name, std::string& out, bool keep);

    // ---- ODBC data-source set-up (the user's odbc.ini)
    // EnsureDataSourceExists: Exists when the data source exists or when
    // there is nothing to make it from; else asks, and Made, Declined (the
    // user cancelled: nothing written) or Failed (the error shown). The
    // driver must be an installed one; attributes that name libraries or
    // files of the driver manager, and passwords, are never written; the
    // connect-string keys a driver reads under another name in odbc.ini
    // are written under that name.
    DataSourceSetup EnsureDataSourceExists(std::string_view name, std::string_view attributes, std::string_view driver);
    // A data source made by EnsureDataSourceExists that does not connect:
    // removed again, so that the question comes back.
    bool RemoveMadeDataSource(std::string_view name);
    // ConfigureDataSource: the driver's own set-up of the data source.
    bool ConfigureDataSource(std::string_view name);
    // The driver (its odbcinst.ini name) of a data source: its entry in
    // "ODBC Data Sources" or its section's Driver key, else the Default
    // driver; empty when none.
    std::string GetDataSourceDriver(std::string_view name) const;

    // ---- logon values for the next connection
    // The prompt asked when a data source wants a logon (none by default).
    void setLogonPrompt(LogonPrompt& prompt) { logonPrompt_ = &prompt; }
    // The user name a logon prompt for the data source starts with: the
    // one given for it before, the session's, else its odbc.ini entry's.
    std::string logonUserFor(std::string_view name) const;
    void SetLogonUserName(std::string_view user) { user_ = user; }
    void SetLogonPassword(std::string_view password) { password_.set(password); }
    // The connect suffix: pairs from outside input (a run's RI_DSOURCE text
    // after "|||"); false when one names a key that outside input may not
    // set. A connection remembers the suffix it was made with.
    bool SetConnectSuffix(std::string_view suffix, std::string* error = nullptr);
    const std::string& GetConnectSuffix() const { return suffix_; }
    // The program's own connect text (its /E switch), added after the
    // suffix to every connection of the session; checked as the suffix is.
    bool SetProgramConnectSuffix(std::string_view suffix, std::string* error = nullptr);
    const std::string& GetProgramConnectSuffix() const { return programSuffix_; }
    void ClearLogonInfo();

    // ---- capabilities of the current connection
    int GetOuterJoinStyle() const;
    int GetIdentifierCaseMode() const;
    std::string GetIdentifierQuote() const { return current_ ? current_->quote : std::string(); }
    DbmsKind kind() const { return current_ ? current_->caps.kind : DbmsKind::None; }
    const DbmsCapabilities& caps() const;
    // What the SELECT builder needs of the current connection.
    BuilderConnection builderConnection() const;

    // ---- statements on the current connection
    // DBIexecSQL: 0 executed, 1 failed (reported, or written to errorOut).
    int DBIexecSQL(std::string_view text, std::string* errorOut = nullptr, const qe::ExecOptions& options = {});
    void EndStatement();
    qe::Statement* statement() const { return current_ ? current_->statement.get() : nullptr; }
    // Counts the statements ended (a new one ends the last, a disconnect
    // its connection's): the same count and statement() is the same
    // statement, not one made since in its place.
    std::uint64_t statementsEnded() const { return statementsEnded_; }
    // DBItables: the data source's tables (and views) as the current
    // statement, the name in column 3 (an empty pattern: every owner); 0
    // listed, 1 failed (reported).
    int DBItables(std::string_view ownerPattern);
    // DBIfetchNextRecord: 0 a row, 1 no more rows, -1 an error (reported).
    int DBIfetchNextRecord();

    // The last connection or statement error, as reported.
    const std::string& lastError() const { return lastError_; }

    // ShowDbError: "DB access: " and the message, into buffer or shown.
    void ShowDbError(std::string_view message, const DataSourceConnection* connection = nullptr,
                     std::string* buffer = nullptr) const;

private:
    bool probe(DataSourceConnection& c);
    // A connection made with text (with the logon given for logonOf, else
    // for name); null after a failure, which is shown (showErrors) or kept
    // in lastError_; a failure for want of a logon goes into *logonRefusal
    // instead when that is given.
    std::unique_ptr<DataSourceConnection> openConnection(const std::string& name, const std::string& text,
                                                         bool addLogon, bool showErrors, std::string* logonRefusal,
                                                         const std::string* logonOf = nullptr);
    bool checkTextFileSource(const DataSourceConnection& c);
    // The string a connection is made with: the logon values and the
    // suffix added to text (the password only here).
    std::string withLogon(std::string text, bool addLogon, const std::string& name) const;
    std::string platformText(const char* key) const;
    // Connect options the support file gives the data source's driver.
    std::string driverConnectOptions(std::string_view name) const;
    DataSourceConnection* find(std::string_view name) const;

    std::filesystem::path supportFile_;
    std::vector<std::unique_ptr<DataSourceConnection>> connections_;
    std::array<std::optional<DataSourceEntry>, kMaxConnections> entries_;
    DataSourceConnection* current_ = nullptr;
    std::uint64_t statementsEnded_ = 0;
    std::string user_;
    SecretText password_;
    // The logons given through the prompt, by data source.
    struct SourceLogon {
        std::string user;
        SecretText password;
    };
    std::map<std::string, SourceLogon, std::less<>> logons_;
    LogonPrompt* logonPrompt_ = &noLogonPrompt();
    std::string suffix_;
    std::string programSuffix_;
    mutable std::string lastError_;
};

}  // namespace kz::sql
