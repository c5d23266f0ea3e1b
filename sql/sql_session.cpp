// Connecting, probing, the current connection and its statement.
#include "sql/sql_session.h"

#include <sqlext.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "platform/qelib/odbc_installer.h"
#include "sql/connect_string.h"

namespace kz::sql {

namespace {

// Data source names are cut to this length in the list offered, on connecting and in the report's
// entries, so the three agree on a long name.
constexpr std::size_t kNameLimit = 32;

// Sizes are compared first, so a mere prefix does not match and strncasecmp stays within both
// views, which need not end in a zero.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Whether a ":"-separated list names the value (without regard to case).
bool listNames(const std::string& list, const std::string& value) {
    // With the list "a:b" and the value "B", the first item is "a", start moves to 2, and "b" then
    // matches. An empty list counts as one empty item, which equals just an empty value.
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        // For the last item colon is npos. The count is then far too large, and substr cuts it to
        // what is left of the list.
        const std::string_view item = std::string_view(list).substr(start, colon - start);
        if (equalNoCase(item, value)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

// A quote or separator text cut at its first blank (a blank means none).
std::string cutAtBlank(std::string s) {
    const std::size_t blank = s.find(' ');
    if (blank != std::string::npos) s.erase(blank);
    return s;
}

// Compares the whole display name, not a part of it. A name outside the table, the empty one
// included, gives DbmsKind::None.
DbmsKind kindOfDisplayName(const std::string& name) {
    static const std::pair<const char*, DbmsKind> kKinds[] = {
        {"NetWare SQL", DbmsKind::NetWareSql},
        {"dBASE", DbmsKind::Dbase},
        {"SQL Server", DbmsKind::SqlServer},
        {"Btrieve", DbmsKind::Btrieve},
        {"Oracle", DbmsKind::Oracle},
        {"Paradox", DbmsKind::Paradox},
        {"Excel", DbmsKind::Excel},
        {"Access", DbmsKind::Access},
    };
    for (const auto& [text, kind] : kKinds)
        if (equalNoCase(name, text)) return kind;
    return DbmsKind::None;
}

// A template's text before its first placeholder ("%" and a digit) and
// from after it to the next placeholder or the end.
std::pair<std::string, std::string> templateHalves(const std::string& text) {
    // Looks at pairs of characters, so a "%" at the very end is not taken for a placeholder.
    auto placeholder = [&](std::size_t from) {
        for (std::size_t i = from; i + 1 < text.size(); ++i)
            if (text[i] == '%' && text[i + 1] >= '0' && text[i + 1] <= '9') return i;
        return std::string::npos;
    };
    const std::size_t first = placeholder(0);
    // Without a placeholder both halves are empty, which the statement builder takes as no case
    // folding.
    if (first == std::string::npos) return {};
    // The search goes on behind the two characters of the first placeholder. In "a%1b%2c" first is
    // 1 and next is 4, so the halves are "a" and, with a count of 4 - 1 - 2 = 1, "b"; the rest is
    // dropped.
    const std::size_t next = placeholder(first + 2);
    return {text.substr(0, first), text.substr(first + 2, next == std::string::npos ? next : next - first - 2)};
}

}  // namespace

// Switches are stored as numbers, and any value but 0 turns one on. AsciiEditor,
// DatetimeCompatibility and ErrorOnMissingQEDDE default to 1, the others to 0; the query timeout
// and the datetime compatibility keep their number.
SqlSettings readSqlSettings(std::string_view iniFile) {
    SqlSettings s;
    s.alwaysSelect = profile::getInt(iniFile, "Database", "AlwaysSelect", 0) != 0;
    s.alwaysLocalLog = profile::getInt(iniFile, "Database", "AlwaysLocalLog", 0) != 0;
    s.queryTimeout = profile::getInt(iniFile, "Database", "QueryTimeout", 0);
    s.allowExec = profile::getInt(iniFile, "Database", "AllowExec", 0) != 0;
    s.charRaw = profile::getInt(iniFile, "Special", "CharRaw", 0) != 0;
    s.asciiEditor = profile::getInt(iniFile, "Special", "AsciiEditor", 1) != 0;
    s.useDefaultDatabase = profile::getInt(iniFile, "Database", "UseDefaultDatabase", 0) != 0;
    s.datetimeCompatibility = profile::getInt(iniFile, "Database", "DatetimeCompatibility", 1);
    s.errorOnMissingDictionaryExtensions = profile::getInt(iniFile, "Database", "ErrorOnMissingQEDDE", 1) != 0;
    s.alwaysKz = profile::getInt(iniFile, "Database", "AlwaysKZ", 0) != 0;
    s.testJoin = profile::getInt(iniFile, "Database", "TestJoin", 0) != 0;
    return s;
}

SqlSession::SqlSession(std::filesystem::path supportFile) : supportFile_(std::move(supportFile)) {}

// Goes through DisconnectAll so that statements end before the connections they run on.
SqlSession::~SqlSession() { DisconnectAll(); }

// Tries three places in order: the environment variable, whose path is taken without a check that
// the file exists, then a file beside the running program, then the profile directory's path.
std::filesystem::path SqlSession::defaultSupportFile() {
    if (const char* env = std::getenv("KZ_KQDSQL_INI"); env && *env) return env;
    char self[4096] = {};
    // readlink writes no terminating zero, so the text is built from the returned length. An n of
    // 0 or less means the link could not be read, and the search moves on.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::filesystem::path beside =
            std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path() / "kqdsql.ini";
        // With an error code, exists reports a failing lookup as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) return beside;
    }
    return profile::profilePath("kqdsql.ini");
}

// Gives an empty list when there is no ODBC environment.
std::vector<std::string> SqlSession::dataSourceNames() const {
    std::vector<std::string> out;
    if (qe::Environment* env = qe::Environment::get())
        for (auto& [name, driver] : env->dataSources()) out.push_back(name.substr(0, kNameLimit));
    return out;
}

// Names are compared exactly, case included. The pointer still belongs to connections_ and holds
// until that connection is dropped; adding others does not move it, since the list stores owning
// pointers.
DataSourceConnection* SqlSession::find(std::string_view name) const {
    for (const auto& c : connections_)
        if (c->name == name) return c.get();
    return nullptr;
}

bool SqlSession::IsConnected(std::string_view name) const { return find(name) != nullptr; }

// The suffix kept at opening is compared with the session's present one, the same test by which
// ConnectDataSource decides whether a connection can stay.
bool SqlSession::IsConnectedWithSuffix(std::string_view name) const {
    const DataSourceConnection* c = find(name);
    return c && c->connectSuffix == suffix_;
}

std::vector<std::string> SqlSession::ConnectedNames() const {
    std::vector<std::string> out;
    out.reserve(connections_.size());
    for (const auto& c : connections_) out.push_back(c->name);
    return out;
}

namespace {

// Stops at the first key that is not allowed outside. Empty or blank keys, as a doubled ";" may
// leave, are passed over. The message names the key but not its value, which could be
// confidential.
bool suffixAllowed(std::string_view suffix, std::string* error) {
    for (const auto& [key, value] : splitConnectString(suffix)) {
        if (key.find_first_not_of(' ') == std::string::npos) continue;
        if (!isOutsideKeyAllowed(key)) {
            if (error) *error = "The connect attribute " + key + " cannot be given here";
            return false;
        }
    }
    return true;
}

}  // namespace

// A refused suffix leaves the old one in force. An accepted one does not touch open connections,
// but the next ConnectDataSource for a name opened under another suffix replaces that connection.
bool SqlSession::SetConnectSuffix(std::string_view suffix, std::string* error) {
    if (!suffixAllowed(suffix, error)) return false;
    suffix_ = suffix;
    return true;
}

// Kept apart from the user's suffix and not recorded in a connection, so a change here applies to
// connections opened later and does not cause an open one to be replaced.
bool SqlSession::SetProgramConnectSuffix(std::string_view suffix, std::string* error) {
    if (!suffixAllowed(suffix, error)) return false;
    programSuffix_ = suffix;
    return true;
}

// Clears the logon shared by the session. Logons given at a prompt are held per data source in
// logons_ and are not touched here.
void SqlSession::ClearLogonInfo() {
    password_.clear();
    user_.clear();
}

// Builds the text for the driver in a fixed order: the given text, the user, the password, the
// session's suffix, the program's suffix. Without addLogon just the two suffixes are added.
std::string SqlSession::withLogon(std::string text, bool addLogon, const std::string& name) const {
    if (addLogon) {
        // The logon given for the data source at its prompt, else the session's.
        const auto given = logons_.find(name);
        const std::string& user = given != logons_.end() ? given->second.user : user_;
        const SecretText& password = given != logons_.end() ? given->second.password : password_;
        // A UID already in the text is kept and no second one is added. For "DSN=Sales" and the
        // user ann, ";UID=" and the quoted name are appended.
        bool hasUser = false;
        for (const auto& [key, value] : splitConnectString(text)) hasUser = hasUser || equalNoCase(key, "UID");
        if (!hasUser && !user.empty()) text += ";UID=" + quoteConnectValue(user);
        if (!password.empty()) text += ";PWD=" + quoteConnectValue(password.reveal());
    }
    return appendConnectSuffix(appendConnectSuffix(std::move(text), suffix_), programSuffix_);
}

// Returns the options as ";key=value" pieces, ready to append to a connect string, or an empty
// text when there are none.
std::string SqlSession::driverConnectOptions(std::string_view name) const {
    // The driver's library, by its file name, may have options of its own
    // in the support file; a key the data source sets itself is left to it.
    std::string library = GetDataSourceDriver(name);
    if (const std::string path = qe::getPrivateProfileString(library, "Driver", {}, 512, qe::kOdbcInstIni);
        !path.empty())
        library = path;
    // The support file is keyed by file name alone: a driver path "/usr/lib/libfoo.so" is looked
    // up as "libfoo.so".
    library = std::filesystem::path(library).filename().string();
    if (library.empty()) return {};
    std::string out;
    for (const auto& [key, value] :
         splitConnectString(profile::getStringAt(supportFile_, "DriverConnectOptions", library, {}, 512))) {
        // Options from the support file pass the same key check as the connect suffixes.
        if (key.empty() || !isOutsideKeyAllowed(key) ||
            !qe::getPrivateProfileString(name, key, {}, 64, qe::kOdbcIni).empty())
            continue;
        out += ";" + key + "=" + quoteConnectValue(value);
    }
    return out;
}

// Opens, probes and checks one connection without adding it to the list; null means failure. With
// logonRefusal set, a refused logon is handed back there instead of being shown, so that the
// caller can ask again. logonOf names another data source whose logon is to be used.
std::unique_ptr<DataSourceConnection> SqlSession::openConnection(const std::string& name, const std::string& text,
                                                                 bool addLogon, bool showErrors,
                                                                 std::string* logonRefusal,
                                                                 const std::string* logonOf) {
    // The password goes into the string handed to the driver and nowhere else.
    std::string full = withLogon(text, addLogon, logonOf ? *logonOf : name);
    // Created before the link is opened, so that an error message can already name the data
    // source.
    auto c = std::make_unique<DataSourceConnection>();
    c->name = name;
    c->connectSuffix = suffix_;
    std::string completed, error, state;
    c->link = qe::Connection::open(full, true, &completed, &error, &state);
    // Wiped on success and failure alike, before any return, because the text may hold the
    // password.
    if (!full.empty()) explicit_bzero(full.data(), full.size());
    if (!c->link) {
        lastError_ = "DB access: " + name + ": " + error;
        // The refusal must not be empty: ConnectDataSource takes an empty one to mean that the
        // failure had nothing to do with the logon, and would not ask again.
        if (logonRefusal && isLogonRefusal(state, error))
            *logonRefusal = error.empty() ? std::string("The data source refused the logon") : error;
        else if (showErrors)
            ShowDbError(error, c.get());
        return nullptr;
    }
    // Prefers the string completed by the driver, with the logon taken out before it is kept. The
    // completed string may hold the password too, so it is wiped next.
    c->connectString = connectStringWithoutLogon(completed.empty() ? text : completed);
    if (!completed.empty()) explicit_bzero(completed.data(), completed.size());
    if (!probe(*c)) {
        if (showErrors) ShowDbError(c->link->lastError(), c.get());
        return nullptr;
    }
    if (!checkTextFileSource(*c)) return nullptr;
    return c;
}

// Returns 1 when connected, 0 on failure and -1 when the user gives up at the logon prompt. With a
// connect string of the caller's, neither the stored logon nor the driver's options are added, and
// no prompt appears.
int SqlSession::ConnectDataSource(std::string_view givenName, bool showErrors, const std::string* connectString) {
    const std::string name(givenName.empty() ? std::string_view("Default") : givenName.substr(0, kNameLimit));
    DataSourceConnection* replaced = find(name);
    // A connection of that name under the same suffix is reused, even if a different connect
    // string was passed in.
    if (replaced && replaced->connectSuffix == suffix_) return 1;
    // A replacement does not raise the number of connections, so the limit applies to new names
    // alone.
    if (!replaced && GetConnectionCount() >= kMaxConnections) {
        if (showErrors) showMessage(kMsgError, "Program error: too many connections");
        return 0;
    }
    std::string text;
    if (connectString) {
        text = *connectString;
    } else {
        std::string why;
        if (!connectStringForDataSource(name, {}, text, &why)) {
            if (showErrors) ShowDbError(why);
            return 0;
        }
        text += driverConnectOptions(name);
    }
    // A data source that wants a logon asks for it while the user gives one.
    const bool mayAsk = !connectString && logonPrompt_->asks();
    std::string refusal;
    auto c = openConnection(name, text, !connectString, showErrors, mayAsk ? &refusal : nullptr);
    // Runs until a connection opens, the user gives up, or an attempt fails for a reason other
    // than the logon, which leaves refusal empty.
    while (!c && !refusal.empty()) {
        std::string user = logonUserFor(name);
        SecretText password;
        if (!logonPrompt_->askLogon(name, refusal, user, password)) {
            // Nothing given is kept; the last refusal stays the error.
            logons_.erase(name);
            lastError_ = "DB access: " + name + ": " + refusal;
            return -1;
        }
        // Stored before the next attempt, because withLogon reads the logon from logons_ by name.
        SourceLogon& logon = logons_[name];
        logon.user = user;
        logon.password.set(password.reveal());
        // Cleared so that an old refusal does not keep the loop going when the new attempt fails
        // otherwise.
        refusal.clear();
        c = openConnection(name, text, true, showErrors, &refusal);
    }
    if (!c) {
        // A logon that did not lead to a connection is forgotten, so the next attempt starts from
        // the session's own.
        logons_.erase(name);
        return 0;
    }
    // The old connection goes after the new one has opened, so a failed attempt leaves it usable.
    // It goes before the new one is added, so that the list holds one connection per name.
    if (replaced) {
        if (current_ == replaced) current_ = nullptr;
        DisconnectDataSource(name);
    }
    connections_.push_back(std::move(c));
    return 1;
}

// Asks the driver first, then lets the support file refine the answers. The order matters: the
// platform section is chosen by the driver's names, and the flags are read from that section.
// False means that the connection must not be used.
bool SqlSession::probe(DataSourceConnection& c) {
    const qe::Connection& link = *c.link;
    // The three texts are cut before they are matched, so the support file's lists must give a
    // long name in its cut form.
    c.dbmsName = link.infoText(SQL_DBMS_NAME).substr(0, 32);
    c.dbmsVersion = link.infoText(SQL_DBMS_VER).substr(0, 20);
    c.driverName = link.infoText(SQL_DRIVER_NAME).substr(0, 20);
    DbmsCapabilities& caps = c.caps;
    caps.expressionsInOrderBy = link.infoText(SQL_EXPRESSIONS_IN_ORDERBY) == "Y";
    c.maxCharLiteral = link.infoLong(SQL_MAX_CHAR_LITERAL_LEN).value_or(0);
    // In ODBC a maximum length of 0 means that the data source has no owner names.
    caps.supportsOwnerNames = link.infoShort(SQL_MAX_OWNER_NAME_LEN).value_or(0) != 0;
    const std::string outer = link.infoText(SQL_OUTER_JOINS);
    caps.driverOuterJoins = outer == "Y" || outer == "F" || outer == "P";
    const int idCase = link.infoShort(SQL_IDENTIFIER_CASE).value_or(4);
    // Values outside ODBC's 1 to 4 become 4, mixed case, for which GetIdentifierCaseMode leaves
    // names as stored.
    caps.identifierCase = idCase >= 1 && idCase <= 4 ? idCase : 4;
    c.quote = cutAtBlank(link.infoText(SQL_IDENTIFIER_QUOTE_CHAR));
    c.qualifierSeparator = cutAtBlank(link.infoText(SQL_QUALIFIER_NAME_SEPARATOR));

    // The first platform of kqdsql.ini that the driver, DBMS and version fit.
    const std::filesystem::path& ini = supportFile_;
    std::string displayName;
    for (const std::string& key : profile::keysAt(ini, "Platforms")) {
        const std::string dbms = profile::getStringAt(ini, key, "DataSourceDBMS", {}, 128);
        const std::string version = profile::getStringAt(ini, key, "DataSourceDBMSVersion", {}, 128);
        const std::string driver = profile::getStringAt(ini, key, "DataSourceDriver", {}, 128);
        bool match;
        // A section that names neither DBMS nor driver fits by its own key, by its version list,
        // or by having no version list. Otherwise each list that is given must contain the
        // connection's value, and an empty list sets no condition.
        if (dbms.empty() && driver.empty())
            match = equalNoCase(key, c.dbmsName) || version.empty() || listNames(version, c.dbmsVersion);
        else
            match = !(!driver.empty() && !listNames(driver, c.driverName)) &&
                    !(!dbms.empty() && !listNames(dbms, c.dbmsName)) &&
                    !(!version.empty() && !listNames(version, c.dbmsVersion));
        if (!match) continue;
        c.platformSection = key;
        displayName = profile::getStringAt(ini, "Platforms", key, {}, 81);
        // The first fit wins, so the order of the keys under Platforms counts: special platforms
        // must come before general ones.
        break;
    }
    caps.kind = kindOfDisplayName(displayName);
    // When no platform fits, a section named after the DBMS itself can still supply the flags.
    const std::string section = c.platformSection.empty() ? c.dbmsName : c.platformSection;
    auto flag = [&](const char* key, bool byDefault) {
        return profile::getIntAt(ini, section, key, byDefault ? 1 : 0) != 0;
    };
    // Only the two native styles can be set here; any other number becomes 0, which leaves the
    // choice to what the driver reported.
    const int style = profile::getIntAt(ini, section, "DataSourceOuterJoinStyle", 0);
    caps.outerJoinSetting = style == 1 || style == 2 ? style : 0;
    caps.alwaysQualifyColList = flag("AlwaysQualifyColList", false);
    caps.alwaysUseTableAlias = flag("AlwaysUseTableAlias", false);
    caps.alwaysQualifySortList = flag("AlwaysQualifySortList", false);
    caps.addWhereFalse = flag("AddWhereFalse", true);
    caps.alwaysEngineEval = flag("AlwaysEngineEval", false);
    caps.useFileExt = flag("UseFileExt", true);
    caps.supportsMaxRows = flag("DataSourceSupportsMaxRows", true);
    caps.modifySelect = flag("DataSourceModifySelect", true);
    caps.likeWithExpression = flag("DataSourceLikeWithExpression", true);
    caps.dbAnsi = flag("DBAnsi", true);
    caps.utf8 = flag("DataSourceUtf8", true);
    caps.nullsSortHigh = flag("DataSourceNullsSortHigh", false);
    caps.selectSortFields = flag("SelectSortFields", false);
    caps.typedExpressions = flag("DataSourceTypedExpressions", true);
    caps.passExec = flag("PassExec", true);
    caps.listSystemTables = flag("ListSystemTables", true);
    c.procVerb = profile::getStringAt(ini, section, "DataSourceProcVerb", {}, 21);
    // The platform's LOWER template goes before the common one. When selects are not to be
    // modified, both halves stay empty and the builder folds no case.
    if (caps.modifySelect) {
        std::string lower = profile::getStringAt(ini, section, "LOWER", {}, 4000);
        if (lower.empty()) lower = profile::getStringAt(ini, "Common", "LOWER", {}, 4000);
        std::tie(c.foldPrefix, c.foldSuffix) = templateHalves(lower);
    }
    // The driver of a data source: its entry in "ODBC Data Sources", else
    // the Driver key of its own section (the driver manager's usual form).
    c.driverDescription = qe::getPrivateProfileString("ODBC Data Sources", c.name, {}, 81, qe::kOdbcIni);
    if (c.driverDescription.empty())
        c.driverDescription = qe::getPrivateProfileString(c.name, "Driver", {}, 81, qe::kOdbcIni);

    if (settings.useDefaultDatabase && caps.kind == DbmsKind::SqlServer)
        c.currentQualifier = link.attributeText(SQL_ATTR_CURRENT_CATALOG).substr(0, 260);

    // Report statements only read: the platform's own switch to read-only
    // work, on top of the read-only access mode asked for at connect time.
    const std::string readOnly = profile::getStringAt(ini, section, "DataSourceReadOnlySql", {});
    // If the platform's read-only statement is refused, the probe fails and openConnection gives
    // the connection up.
    if (!readOnly.empty()) {
        std::string error;
        if (!qe::Statement::execute(*c.link, readOnly, {}, &error)) return false;
    }
    return true;
}

// Returns false for an empty or unknown name. The entry, the current pointer and the statement are
// dealt with before the erase, which destroys the connection they refer to.
bool SqlSession::DisconnectDataSource(std::string_view name) {
    const auto it =
        std::find_if(connections_.begin(), connections_.end(), [&](const auto& c) { return c->name == name; });
    if (name.empty() || it == connections_.end()) return false;
    RemoveDataSourceEntry(name);
    if (current_ == it->get()) current_ = nullptr;
    ++statementsEnded_;
    (*it)->statement.reset();
    connections_.erase(it);
    return true;
}

// Follows the same order for the whole list: no current connection, no entries, then statements
// before connections.
void SqlSession::DisconnectAll() {
    current_ = nullptr;
    ++statementsEnded_;
    FreeDataSourceEntries();
    for (auto& c : connections_) c->statement.reset();
    connections_.clear();
}

void SqlSession::SetCurrentDataSource(std::string_view name) {
    if (name.empty()) {
        current_ = nullptr;
        return;
    }
    if (current_ && current_->name == name) return;
    DataSourceConnection* c = find(name);
    // An unknown name leaves the current data source as it was, without a message.
    if (!c) return;
    current_ = c;
    // The report uses the data source: it gets an entry with its database
    // (the join dialogs' own connections excepted).
    if (FindDataSourceEntry(name) || name == "KZ EDIT JOIN" || name == "KZ SET JOIN") return;
    // The entries are a set of slots, and an empty slot is reused. If none is free the user is
    // told, but the data source has already become the current one.
    const auto free = std::find_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e; });
    if (free == entries_.end()) {
        showMessage(kMsgError, "Program error: too many connections");
        return;
    }
    DataSourceEntry entry;
    entry.name = std::string(name.substr(0, kNameLimit));
    GetDatabaseName(entry.database);
    *free = std::move(entry);
}

std::string SqlSession::GetConnectStringWithoutLogon() const {
    return current_ ? connectStringWithoutLogon(current_->connectString) : std::string();
}

// Without a current data source this refers to a static set of defaults, so callers need no null
// check.
const DbmsCapabilities& SqlSession::caps() const {
    static const DbmsCapabilities kNone;
    return current_ ? current_->caps : kNone;
}

// The support file's style 1 or 2 overrides the driver. Otherwise a driver that reports outer
// joins gets 6, one of the ODBC escape styles, and others get 7, none.
int SqlSession::GetOuterJoinStyle() const {
    if (!current_) return 7;
    if (current_->caps.outerJoinSetting) return current_->caps.outerJoinSetting;
    return current_->caps.driverOuterJoins ? 6 : 7;
}

// Turns ODBC's numbering into the builder's: 1 becomes 3, 2 stays 2, and 3 and 4 become 1, as
// stored. 0 means that there is no current data source.
int SqlSession::GetIdentifierCaseMode() const {
    if (!current_) return 0;
    switch (current_->caps.identifierCase) {
    case 1: return 3;  // stored upper case
    case 2: return 2;  // stored lower case
    default: return 1;
    }
}

BuilderConnection SqlSession::builderConnection() const {
    BuilderConnection b;
    const DbmsCapabilities& c = caps();
    b.quote = GetIdentifierQuote();
    // The builder knows modes 1 to 3, so the 0 of a missing connection becomes 1.
    b.identifierCase = GetIdentifierCaseMode() == 0 ? 1 : GetIdentifierCaseMode();
    b.outerJoinStyle = GetOuterJoinStyle();
    b.kind = c.kind;
    b.expressionsInOrderBy = c.expressionsInOrderBy;
    b.alwaysQualifyColList = c.alwaysQualifyColList;
    b.alwaysUseTableAlias = c.alwaysUseTableAlias;
    b.alwaysQualifySortList = c.alwaysQualifySortList;
    b.addWhereFalse = c.addWhereFalse;
    b.useFileExt = c.useFileExt;
    b.alwaysEngineEval = c.alwaysEngineEval;
    b.nullsSortHigh = c.nullsSortHigh;
    if (current_) {
        b.foldPrefix = current_->foldPrefix;
        b.foldSuffix = current_->foldSuffix;
    }
    return b;
}

// The error is recorded in lastError_ in each case. With a buffer the text goes there, without the
// connection's name, and no message is shown; an empty text otherwise brings up a fixed sentence.
void SqlSession::ShowDbError(std::string_view message, const DataSourceConnection* connection,
                             std::string* buffer) const {
    std::string text = "DB access: ";
    lastError_ = text + (connection ? connection->name + ": " : std::string()) + std::string(message);
    if (buffer) {
        *buffer = text + std::string(message);
        return;
    }
    if (message.empty()) {
        showMessage(kMsgError, "Database error (no message from database)");
        return;
    }
    if (connection) text += connection->name + ": ";
    text += message;
    showMessage(kMsgError, text);
}

DriverCharset SqlSession::charset() const {
    return current_ ? driverCharsetOf(current_->caps.dbAnsi, current_->caps.utf8) : DriverCharset::Ansi;
}

// Ends the previous statement first, even if the new one then fails, and converts the text to the
// driver's character set. Returns 0 on success and 1 on failure.
int SqlSession::DBIexecSQL(std::string_view text, std::string* errorOut, const qe::ExecOptions& options) {
    EndStatement();
    if (!current_) {
        ShowDbError("No data source is connected", nullptr, errorOut);
        return 1;
    }
    std::string error;
    current_->statement =
        qe::Statement::execute(*current_->link, ansiToDriverText(text, charset(), oemCodePage), options, &error);
    if (current_->statement) return 0;
    // A refused statement is reported even while the status is suppressed.
    ShowDbError(error, nullptr, errorOut);
    // While the status is suppressed, a refused statement also returns 0, so 0 alone does not
    // prove that a statement is open.
    return suppressStatementStatus ? 0 : 1;
}

// The counter rises on each call, even when no statement was open.
void SqlSession::EndStatement() {
    ++statementsEnded_;
    if (current_) current_->statement.reset();
}

// The table list takes the place of the current statement. Without a data source it returns 1
// silently, where DBIexecSQL reports an error.
int SqlSession::DBItables(std::string_view ownerPattern) {
    EndStatement();
    if (!current_) return 1;
    std::string error;
    current_->statement = qe::Statement::tables(*current_->link, ownerPattern, current_->caps.listSystemTables, &error);
    if (current_->statement) return 0;
    ShowDbError(error);
    return 1;
}

// Returns 0 for a row, 1 at the end or when no statement is open, and -1 after an error, which has
// then been reported.
int SqlSession::DBIfetchNextRecord() {
    qe::Statement* s = statement();
    if (!s) return 1;
    std::string error;
    switch (s->next(&error)) {
    case qe::Statement::Fetch::Row: return 0;
    case qe::Statement::Fetch::End: return 1;
    case qe::Statement::Fetch::Error: break;
    }
    ShowDbError(error);
    return -1;
}

}  // namespace kz::sql
