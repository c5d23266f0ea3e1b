#pragma once
// The SQL designer's small settings: which data source new and opened
// reports use (section Defaults of its settings file), and the row limit
// typed in Limit Result.
#include <cstdint>
#include <string>
#include <string_view>

namespace kz {
class SettingsFile;
}

namespace kz::sqldlg {

struct DataSourcePrefs {
    std::string defaultDataSource = "Default";  // at most 31 characters
    bool newReportAlwaysUseSameDs = false;      // new reports use the default without asking
    bool readReportAlwaysUseSameDs = false;     // opened reports use their own data source
};

DataSourcePrefs readDataSourcePrefs(const SettingsFile& ini);
// The three keys, the flags as "1" and "0"; false when one was not written.
bool writeDataSourcePrefs(const SettingsFile& ini, const DataSourcePrefs& prefs);

// What a typed row limit is: a count (0: no limit), or why it is refused.
enum class RowLimitText { Valid, NotNumeric, OutOfRange };
// At most 28 characters are read, blanks around the digits skipped; more
// than nine digits are out of range.
RowLimitText parseRowLimit(std::string_view text, std::uint64_t& rows);

}  // namespace kz::sqldlg
