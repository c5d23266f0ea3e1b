/*
 * Moves the data source settings between a DataSourcePrefs and the settings file, and turns the
 * typed row limit into a number without showing messages itself.
 */
#include "dialogs/sql/sql_preferences.h"

#include "services/settings_file.h"

namespace kz::sqldlg {

namespace {

constexpr const char* kSection = "Defaults";
constexpr std::size_t kNameLimit = 31;
constexpr std::size_t kLimitText = 28;
constexpr std::size_t kLimitDigits = 9;

}  // namespace

DataSourcePrefs readDataSourcePrefs(const SettingsFile& ini) {
    DataSourcePrefs p;
    p.defaultDataSource = ini.getString(kSection, "DefaultDataSource", "Default", kNameLimit + 1);
    p.newReportAlwaysUseSameDs = ini.getInt(kSection, "NewReportAlwaysUseSameDS", 0) != 0;
    p.readReportAlwaysUseSameDs = ini.getInt(kSection, "ReadReportAlwaysUseSameDS", 0) != 0;
    return p;
}

bool writeDataSourcePrefs(const SettingsFile& ini, const DataSourcePrefs& prefs) {
    bool ok = ini.writeString(kSection, "NewReportAlwaysUseSameDS", prefs.newReportAlwaysUseSameDs ? "1" : "0");
    // The write stands before "&& ok" so that it runs even when an earlier one failed; one failure
    // still makes the result false.
    ok = ini.writeString(kSection, "ReadReportAlwaysUseSameDS", prefs.readReportAlwaysUseSameDs ? "1" : "0") && ok;
    ok = ini.writeString(kSection, "DefaultDataSource", prefs.defaultDataSource.substr(0, kNameLimit)) && ok;
    return ok;
}

// Blank text is valid and gives 0, while a refused text leaves rows untouched. " 250 " gives 250;
// "1 000" and "-5" are not numeric.
RowLimitText parseRowLimit(std::string_view text, std::uint64_t& rows) {
    text = text.substr(0, kLimitText);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    for (char c : text)
        if (c < '0' || c > '9') return RowLimitText::NotNumeric;
    // Leading zeros count as digits, so "0000000001" is out of range.
    if (text.size() > kLimitDigits) return RowLimitText::OutOfRange;
    rows = 0;
    for (char c : text) rows = rows * 10 + static_cast<std::uint64_t>(c - '0');
    return RowLimitText::Valid;
}

}  // namespace kz::sqldlg
