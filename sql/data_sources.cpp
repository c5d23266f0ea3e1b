// The data sources a report uses: their entries and databases, another
// database of the current data source, and making or configuring a data
// source in the user's odbc.ini through the ODBC installer's calls.
#include <sqlext.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "platform/qelib/odbc_installer.h"
#include "sql/connect_string.h"
#include "sql/sql_session.h"

namespace kz::sql {

namespace {

// Longest data source name: connection and entry names are cut to it, while a longer name for a
// new data source is refused.
constexpr std::size_t kNameLimit = 32;

// The sizes are compared first because a view need not end in a zero; the length passed on then
// holds for both sides.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Cuts blanks only, not tabs or line ends. Once a first non-blank is found, the search for the
// last one cannot fail.
std::string trimmedUpper(std::string_view key) {
    const std::size_t first = key.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::string k(key.substr(first, key.find_last_not_of(' ') - first + 1));
    for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return k;
}

// Keys a data source's section may not get from a report file: the
// libraries and files the driver manager loads or writes, the data
// source's own name, and passwords (never stored).
bool isWritableAttribute(std::string_view key) {
    static const char* const kRefused[] = {"DRIVER",   "DRIVER64", "SETUP", "SETUP64", "FILEDSN",
                                           "SAVEFILE", "DSN",      "PWD",   "PASSWORD"};
    const std::string k = trimmedUpper(key);
    if (k.empty()) return false;
    return std::none_of(std::begin(kRefused), std::end(kRefused), [&](const char* r) { return k == r; });
}

// The driver is a section name in odbcinst.ini, and it counts as installed when that section has a
// non-empty Driver entry. Slashes are refused so that a library path cannot stand in for a name,
// and brackets or line ends because they would break the section syntax.
bool isInstalledDriver(std::string_view driver) {
    if (driver.empty() || driver.find_first_of("/\\[]\r\n") != std::string_view::npos) return false;
    return !qe::getPrivateProfileString(driver, "Driver", {}, 512, qe::kOdbcInstIni).empty();
}

// Connect-string keys that a driver reads under another name from its
// odbc.ini section: the PostgreSQL driver completes a connect string with
// SERVER= and UID= but looks for Servername and Username in the file (a
// data source written with SERVER= reaches the local socket instead).
struct IniKeyName {
    const char* driverFile;  // the start of the driver library's file name
    const char* connectKey;
    const char* iniKey;
};
constexpr IniKeyName kIniKeyNames[] = {
    {"psqlodbc", "SERVER", "Servername"},
    {"psqlodbc", "UID", "Username"},
};

// For the library "/usr/lib/psqlodbcw.so" the file name begins with "psqlodbc", so "server"
// becomes "Servername". A key without a table row comes back exactly as it was written, blanks and
// case included.
std::string iniKeyOf(std::string_view driverLibrary, const std::string& key) {
    const std::size_t slash = driverLibrary.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? driverLibrary : driverLibrary.substr(slash + 1);
    const std::string upper = trimmedUpper(key);
    for (const IniKeyName& k : kIniKeyNames) {
        const std::size_t n = std::strlen(k.driverFile);
        if (file.size() >= n && strncasecmp(file.data(), k.driverFile, n) == 0 && upper == k.connectKey)
            return k.iniKey;
    }
    return key;
}

}  // namespace

TextFileCheck checkTextFileDataSource(std::string_view driverName, std::string_view fileType,
                                      std::string_view dictionaryExtensions) {
    const bool ownTextDriver = equalNoCase(driverName, "KZTXDRV.DLL");
    const bool jetDriver = equalNoCase(driverName, "ODBCJT16.DLL") || equalNoCase(driverName, "ODBCJT32.DLL");
    if (!ownTextDriver && !jetDriver) return TextFileCheck::NotTextFile;
    // The two driver families spell the type differently: the Jet value carries a closing ";" and
    // the other does not. Only letter case is ignored, so the wrong form makes the source count as
    // no text file.
    if (!equalNoCase(fileType, ownTextDriver ? "text" : "text;")) return TextFileCheck::NotTextFile;
    return dictionaryExtensions == "1" ? TextFileCheck::Ready : TextFileCheck::ExtensionsOff;
}

bool SqlSession::checkTextFileSource(const DataSourceConnection& c) {
    // With this setting off, no source is examined and none is held back.
    if (!settings.errorOnMissingDictionaryExtensions) return true;
    const bool ownTextDriver = equalNoCase(c.driverName, "KZTXDRV.DLL");
    // The entry that holds the file type has a different name for each driver family, so the
    // driver must be known before reading it.
    const std::string fileType =
        qe::getPrivateProfileString(c.name, ownTextDriver ? "FileType" : "FIL", {}, 20, qe::kOdbcIni);
    const std::string extensions = qe::getPrivateProfileString(c.name, "QEDATADICTEXTENSIONS", {}, 20, qe::kOdbcIni);
    if (checkTextFileDataSource(c.driverName, fileType, extensions) != TextFileCheck::ExtensionsOff) return true;
    // The column names of a text file come from its data dictionary: the
    // data source cannot serve a report until the extensions are on.
    const std::string ask = "The text-file data source '" + c.name +
                            "' does not use data dictionary extensions, which reports need.\nTurn them on?";
    if (showMessage(kMsgQuestionYes, ask) == kIdYes &&
        qe::writePrivateProfileString(c.name, "QEDATADICTEXTENSIONS", "1", qe::kOdbcIni))
        showMessage(kMsgInformation, "You can now connect by reselecting this data source");
    // The check fails even when the user agreed and the entry was written. The connect attempt
    // ends here, and the user selects the source again, as the message says.
    lastError_ = "DB access: " + c.name + ": data dictionary extensions are off";
    return false;
}

// Looks up a trait of the current data source in the support file. The connection's own platform
// section goes first, and the DBMS name serves as the section when there is none. Without a
// current connection the answer is empty, which callers read as "not supported".
std::string SqlSession::platformText(const char* key) const {
    if (!current_) return {};
    const std::string section = current_->platformSection.empty() ? current_->dbmsName : current_->platformSection;
    return profile::getStringAt(supportFile_, section, key, {}, 30);
}

std::string SqlSession::GetDatabaseTerm() const { return platformText("DataSourceDBTerm"); }

// An absent entry gives an empty text, which atoi turns into 0, so the answer is then no.
bool SqlSession::JoinAcrossDirectories() const { return std::atoi(platformText("JoinAcrossDir").c_str()) != 0; }

// Opens a second connection by reusing the current connect string with only its database changed.
// The session owns the result, so the caller must not free it, and the current connection is not
// switched here. Having no current connection, or a full table, gives null without a message from
// this method.
DataSourceConnection* SqlSession::ConnectOtherDatabase(std::string_view database, std::string_view connectionName) {
    if (!current_ || GetConnectionCount() >= kMaxConnections) return nullptr;
    const std::string term = GetDatabaseTerm();
    if (term.empty()) {
        ShowDbError("The data source has no database to choose");
        return nullptr;
    }
    // The database term's pair replaced (its value braced as outside input
    // must be), or added.
    ConnectPairs pairs = splitConnectString(current_->connectString);
    bool replaced = false;
    for (auto& [key, value] : pairs) {
        // With the term "DATABASE" and the new database y, "DSN=a;DATABASE=x" becomes
        // "DSN=a;DATABASE=y". The key keeps its spelling, since both sides are brought to one form
        // only for the comparison.
        if (trimmedUpper(key) == trimmedUpper(term)) {
            value = std::string(database);
            replaced = true;
        }
    }
    if (!replaced) pairs.emplace_back(term, std::string(database));
    const std::string name(connectionName.substr(0, kNameLimit));
    // The other database takes the logon of the data source's own.
    const std::string logonOf = current_->name;
    auto c = openConnection(name, joinConnectString(pairs), true, true, nullptr, &logonOf);
    if (!c) return nullptr;
    connections_.push_back(std::move(c));
    return connections_.back().get();
}

// A valid index may still name an empty slot, which gives null just like an index out of range.
// The pointer leads into the table, so it must not be used once the slot is emptied.
const DataSourceEntry* SqlSession::GetDataSourceEntry(int index) const {
    if (index < 0 || index >= kMaxConnections) return nullptr;
    const auto& e = entries_[static_cast<std::size_t>(index)];
    return e ? &*e : nullptr;
}

DataSourceEntry* SqlSession::FindDataSourceEntry(std::string_view name) {
    const int i = FindConnection(name);
    return i < 0 ? nullptr : &*entries_[static_cast<std::size_t>(i)];
}

// The match is exact, letter case included. The result is a slot number, not a rank among the
// filled slots, as empty slots are passed over but still counted.
int SqlSession::FindConnection(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] && entries_[i]->name == name) return static_cast<int>(i);
    return -1;
}

// The slot is emptied, not erased, so the numbers of the other entries stay valid and
// GetDataSourceDatabase can fill it again.
void SqlSession::RemoveDataSourceEntry(std::string_view name) {
    const int i = FindConnection(name);
    if (i >= 0) entries_[static_cast<std::size_t>(i)].reset();
}

void SqlSession::FreeDataSourceEntries() {
    for (auto& e : entries_) e.reset();
}

bool SqlSession::GetDatabaseName(std::string& out) const {
    out.clear();
    if (!current_) return false;
    // The name is cut to 260 characters. An empty answer from the driver counts as failure.
    out = current_->link->infoText(SQL_DATABASE_NAME).substr(0, 260);
    return !out.empty();
}

// Answers from the entry table when it can, and otherwise asks the data source itself and records
// the answer. A connection is opened for this only if there is none yet, and it is closed again
// unless keep is set.
bool SqlSession::GetDataSourceDatabase(std::string_view name, std::string& out, bool keep) {
    if (const DataSourceEntry* e = FindDataSourceEntry(name)) {
        out = e->database;
        return true;
    }
    // Remembered so that a connection which was already open before the call is left open.
    const bool connectedHere = !IsConnected(name);
    if (connectedHere && ConnectDataSource(name, false) != 1) return false;
    const DataSourceConnection* c = find(name);
    // The text is copied out before the disconnect below, after which c must no longer be used.
    out = c ? c->link->infoText(SQL_DATABASE_NAME).substr(0, 260) : std::string();
    if (connectedHere && !keep) DisconnectDataSource(name);
    // An empty name is not recorded, so the next call asks the data source again.
    if (out.empty()) return false;
    const auto free = std::find_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e; });
    if (free == entries_.end()) {
        showMessage(kMsgError, "Program error: too many connections");
        return false;
    }
    *free = DataSourceEntry{std::string(name.substr(0, kNameLimit)), out};
    return true;
}

// Three places are tried in order: the list of data sources, the source's own section, and the
// Default section of odbcinst.ini. The result can still be empty.
std::string SqlSession::GetDataSourceDriver(std::string_view name) const {
    std::string driver = qe::getPrivateProfileString("ODBC Data Sources", name, {}, 81, qe::kOdbcIni);
    if (driver.empty()) driver = qe::getPrivateProfileString(name, "Driver", {}, 512, qe::kOdbcIni);
    if (driver.empty()) driver = qe::getPrivateProfileString("Default", "Driver", {}, 512, qe::kOdbcInstIni);
    return driver;
}

DataSourceSetup SqlSession::EnsureDataSourceExists(std::string_view name, std::string_view attributes,
                                                   std::string_view driver) {
    // Without attributes or a driver there is nothing to create from, so the caller gets Exists
    // although no lookup was made.
    if (attributes.empty() || driver.empty()) return DataSourceSetup::Exists;
    const std::vector<std::string> known = dataSourceNames();
    if (std::find(known.begin(), known.end(), name) != known.end()) return DataSourceSetup::Exists;
    std::string ask = "Datasource '";
    ask.append(name);
    ask += "' does not exist. Would you like to create it?";
    if (showMessage(kMsgOkCancel, ask) != kIdOk) return DataSourceSetup::Declined;

    // The report file names the driver and the attributes: only an
    // installed driver, and only attributes that load nothing.
    if (name.empty() || name.size() > kNameLimit || name.find_first_of("[]=;\r\n") != std::string_view::npos ||
        !isInstalledDriver(driver)) {
        ShowDbError("The data source cannot be made from the report's description");
        return DataSourceSetup::Failed;
    }
    // The library's file name, not the driver's section name, decides how iniKeyOf renames the
    // keys.
    const std::string library = qe::getPrivateProfileString(driver, "Driver", {}, 512, qe::kOdbcInstIni);
    ConnectPairs kept;
    for (const auto& [key, value] : splitConnectString(attributes)) {
        // An unsuitable attribute is dropped silently and the rest still go in, unlike
        // connectStringForDataSource, which refuses the whole set. Line ends are barred because
        // each entry takes up one line of the file.
        if (!isWritableAttribute(key) || key.find_first_of("[]=\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        kept.emplace_back(iniKeyOf(library, key), value);
    }
    std::string list = "DSN=" + std::string(name);
    for (const auto& [key, value] : kept) list += ";" + key + "=" + value;
    if (qe::configDataSource(qe::kAddDataSource, driver, list)) return DataSourceSetup::Made;
    // A driver without a set-up library: the entry written as the
    // installer's own tools write it.
    bool written = qe::writePrivateProfileString("ODBC Data Sources", name, driver, qe::kOdbcIni) &&
                   qe::writePrivateProfileString(name, "Driver", driver, qe::kOdbcIni);
    // After the first failed write, the short circuit keeps the remaining attributes from being
    // written.
    for (const auto& [key, value] : kept)
        written = written && qe::writePrivateProfileString(name, key, value, qe::kOdbcIni);
    if (written) return DataSourceSetup::Made;
    // Clears away a partly written entry; left in place, its name could make a later call answer
    // Exists.
    qe::removeDataSource(name);
    ShowDbError("The data source could not be written to odbc.ini");
    return DataSourceSetup::Failed;
}

// An open connection is closed before its entry goes. The result speaks only for the removal of
// the entry.
bool SqlSession::RemoveMadeDataSource(std::string_view name) {
    if (IsConnected(name)) DisconnectDataSource(name);
    return qe::removeDataSource(name);
}

bool SqlSession::ConfigureDataSource(std::string_view name) {
    if (!current_) return false;
    std::string driver = qe::getPrivateProfileString("ODBC Data Sources", name, {}, 81, qe::kOdbcIni);
    if (driver.empty()) driver = qe::getPrivateProfileString(name, "Driver", {}, 512, qe::kOdbcIni);
    std::string dsn(name);
    if (driver.empty()) {
        // When the source names no driver, both the driver and the name change to the default, so
        // the set-up dialog then works on the "Default" source and not on the one asked for.
        driver = qe::getPrivateProfileString("Default", "Driver", {}, 512, qe::kOdbcInstIni);
        dsn = "Default";
    }
    if (driver.empty()) return false;
    return qe::configDataSource(qe::kConfigureDataSource, driver, "DSN=" + dsn);
}

}  // namespace kz::sql
