#pragma once
// ODBC connect strings: KEY=value pairs joined by ";". A value that holds
// ";", "{" or "}" is written between braces (a "}" inside doubled), so that
// no value can end its pair early and add keys of its own. Values that name
// the driver library or files the driver manager reads or writes (DRIVER,
// FILEDSN, SAVEFILE) are never taken from outside input: a data source
// names its driver in odbc.ini.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::sql {

using ConnectPairs = std::vector<std::pair<std::string, std::string>>;

// One value as it goes into a connect string: braced when it holds ";",
// "{" or "}" or begins or ends with a blank.
std::string quoteConnectValue(std::string_view value);
// The pairs joined into a connect string.
std::string joinConnectString(const ConnectPairs& pairs);
// The pairs of a connect string; braced values lose their braces ("}}"
// reads "}"). Items without "=" (an empty one too) are kept with an empty
// value.
ConnectPairs splitConnectString(std::string_view text);
// Whether a key may come from outside input (a report file, a control key,
// a command line): DRIVER, FILEDSN and SAVEFILE may not, in any case.
bool isOutsideKeyAllowed(std::string_view key);
// The string for a data source with further attributes from outside input:
// "DSN=name" and each attribute; false with the reason when an attribute's
// key is refused.
bool connectStringForDataSource(std::string_view dataSource, const ConnectPairs& attributes, std::string& out,
                                std::string* error);
// GetConnectStringWithoutLogon: the string without its UID and PWD pairs
// (keys compared trimmed and without regard to case), up to its first
// empty item.
std::string connectStringWithoutLogon(std::string_view text);
// The connect suffix appended: trailing blanks cut; a suffix that begins
// with ";" replaces a closing ";", else one ";" separates them.
std::string appendConnectSuffix(std::string text, std::string_view suffix);

}  // namespace kz::sql
