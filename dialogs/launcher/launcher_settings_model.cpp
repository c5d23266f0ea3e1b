// The launcher's File Settings: the form, its checks and its store.
#include "dialogs/launcher/launcher_settings_model.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "dialogs/launcher/destination.h"

namespace kz::launcher {

// Converts the launcher settings to box texts and back, with the checks that stand between. The
// path is fileSettingsFormOf, then the user's edits, then checkFileSettings, then
// storeFileSettings; the store repeats no check, so it relies on the check having run first on the
// same form. Both steps read the purge limits through purgeNumber, so what was checked is what
// gets stored.
int indexTypeCodeOf(const std::string& name) {
    for (std::size_t i = 0; i < kIndexTypes.size(); ++i)
        if (name == kIndexTypes[i]) return static_cast<int>(i) + 1;
    return 0;
}

FileSettingsForm fileSettingsFormOf(const LauncherSettings& s) {
    FileSettingsForm form;
    form.folders = {trimmedText(s.ReportSetPath), trimmedText(s.LibraryPath), trimmedText(s.DataPath),
                    trimmedText(s.ExportPath)};
    form.dataSource = trimmedText(s.DefaultDataSource);
    form.indexType = trimmedText(s.IndexType);
    form.logViewer = trimmedText(s.LogViewer);
    form.autoPurge = s.AutoPurgeLog;
    form.purgeLimit = std::to_string(s.AutoPurgeLimit);
    form.purgeDownTo = std::to_string(s.AutoPurgeDownTo);
    return form;
}

std::optional<std::int32_t> purgeNumber(const std::string& text, bool* outOfRange) {
    const std::string t = trimmedText(text);
    std::size_t i = 0;
    bool negative = false;
    // One sign at most is taken; in "--5" the second one is no digit, so the text is refused.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t digitsStart = i;
    double value = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) value = value * 10 + (t[i++] - '0');
    bool anyDigit = i > digitsStart;
    if (i < t.size() && t[i] == '.') {
        double scale = 0.1;
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, scale /= 10) {
            value += (t[i] - '0') * scale;
            anyDigit = true;
        }
    }
    // At least one digit is needed and nothing may follow the number: "5." and ".5" read, "." and
    // "5 MB" do not.
    if (!anyDigit || i != t.size()) return std::nullopt;
    // Rounding comes before the range test, so 2147483647.4 still fits while 2147483647.5 becomes
    // 2147483648 and is outside. "-2.5" gives -3.
    value = std::round(negative ? -value : value);
    const bool outside =
        value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min();
    // Written only for text that is a number; after a refusal the caller's flag keeps its earlier
    // value, which is why checkFileSettings starts both at false.
    if (outOfRange != nullptr) *outOfRange = outside;
    return outside ? 0 : static_cast<std::int32_t>(value);
}

FileSettingsCheck checkFileSettings(FileSettingsForm& form, const std::function<bool(const std::string&)>& isFolder) {
    using Step = FileSettingsCheck::Step;
    for (std::string& folder : form.folders) folder = trimmedText(folder);
    bool limitOutside = false, downOutside = false;
    const auto limit = purgeNumber(form.purgeLimit, &limitOutside);
    if (!limit) return {Step::LimitNotNumber};
    const auto downTo = purgeNumber(form.purgeDownTo, &downOutside);
    if (!downTo) return {Step::DownToNotNumber};
    if (limitOutside || downOutside) return {Step::OutOfRange};
    // Equal numbers stop here too: 100 down to 100 is refused, 100 down to 99 passes.
    if (*downTo >= *limit) return {Step::DownToNotSmaller};
    for (int i = 0; i < 4; ++i) {
        const std::string& folder = form.folders[static_cast<std::size_t>(i)];
        // An empty folder box is allowed and never asked about; the first missing folder ends the
        // search.
        if (!folder.empty() && !isFolder(folder)) return {Step::MissingFolder, i};
    }
    return {Step::Store};
}

std::string missingFolderQuestion(int folder) {
    static const char* const lines[] = {"Report set direcory does not exist.", "Library direcory does not exist.",
                                        "Data direcory does not exist.", "Export direcory does not exist."};
    return std::string(lines[folder]) + "\r\n\r\nClose file settings anyway?";
}

void storeFileSettings(const FileSettingsForm& form, LauncherSettings& s) {
    s.ReportSetPath = form.folders[0];
    s.LibraryPath = form.folders[1];
    s.DataPath = form.folders[2];
    s.ExportPath = form.folders[3];
    s.DefaultDataSource = form.dataSource;
    // The stored type is exactly three characters, cut or padded with blanks: "N" becomes "N" and
    // two blanks.
    std::string type = form.indexType.substr(0, 3);
    type.resize(3, ' ');
    s.IndexType = type;
    // A type outside the list keeps its text but leaves the former code in place; "NTX" sets 6.
    if (const int code = indexTypeCodeOf(type); code != 0) s.IndexTypeCode = code;
    s.LogViewer = form.logViewer;
    s.AutoPurgeLog = form.autoPurge;
    // Text that is no number would keep the old limit, though a checked form does not bring any
    // here.
    s.AutoPurgeLimit = purgeNumber(form.purgeLimit).value_or(s.AutoPurgeLimit);
    s.AutoPurgeDownTo = purgeNumber(form.purgeDownTo).value_or(s.AutoPurgeDownTo);
}

}  // namespace kz::launcher
