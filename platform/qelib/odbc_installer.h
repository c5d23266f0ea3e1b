#pragma once
// The ODBC installer's calls on the driver manager's own files (odbc.ini,
// odbcinst.ini, wherever ODBCINI and ODBCSYSINI put them): reading and
// writing a value of a data source's section and adding or configuring a
// data source. Answers as the installer does: false or empty when the
// value is not there or the call failed.
#include <string>
#include <string_view>

namespace kz::qe {

// The files' names as the installer calls take them.
inline constexpr const char* kOdbcIni = "odbc.ini";
inline constexpr const char* kOdbcInstIni = "odbcinst.ini";

// SQLGetPrivateProfileString: a value (at most size - 1 bytes), else the default.
std::string getPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t size, std::string_view file);
// SQLWritePrivateProfileString.
bool writePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file);
// The requests of configDataSource.
inline constexpr int kAddDataSource = 1;
inline constexpr int kConfigureDataSource = 2;

// SQLConfigDataSource without a window: request 1 adds, 2 configures a
// data source of the driver with the attributes ("KEY=value" pairs).
bool configDataSource(int request, std::string_view driver, std::string_view attributes);

// SQLRemoveDSNFromIni: the data source's section and its line in
// "ODBC Data Sources" removed from the user's odbc.ini.
bool removeDataSource(std::string_view name);

}  // namespace kz::qe
