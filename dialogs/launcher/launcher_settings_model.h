#pragma once
// The launcher's File Settings dialog apart from its widgets: the boxes as
// the dialog holds them, and OK's checks in their order (the two purge
// limits numbers, the smaller below the larger, then the first folder that
// does not exist asked about) and its store.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dialogs/launcher/launcher_context.h"

namespace kz::launcher {

inline constexpr std::array<const char*, 7> kIndexTypes = {"CDX", "IDX", "MDX", "NDX", "NSX", "NTX", "WDX"};
// The code of an index type name (CDX 1 .. WDX 7); 0 for another name.
int indexTypeCodeOf(const std::string& name);

struct FileSettingsForm {
    std::array<std::string, 4> folders;  // report sets, reports, data, exports
    std::string dataSource, indexType, logViewer, purgeLimit, purgeDownTo;
    bool autoPurge = false;
};
FileSettingsForm fileSettingsFormOf(const LauncherSettings& settings);

// A box that holds a whole decimal number (blanks around it, a sign and a
// fraction, rounded half away from zero); nothing for other text. A number
// outside the 32-bit range reads, and is told by the range flag.
std::optional<std::int32_t> purgeNumber(const std::string& text, bool* outOfRange = nullptr);

struct FileSettingsCheck {
    enum class Step { Store, LimitNotNumber, DownToNotNumber, OutOfRange, DownToNotSmaller, MissingFolder } step;
    int folder = -1;  // MissingFolder: 0 report sets .. 3 exports
};
// Trims the folder boxes in place (also when a later check stops), then
// checks; isFolder tells whether a folder exists.
FileSettingsCheck checkFileSettings(FileSettingsForm& form, const std::function<bool(const std::string&)>& isFolder);
// The question about a missing folder ("... direcory does not exist." and
// "Close file settings anyway?").
std::string missingFolderQuestion(int folder);
// Stores the checked form (the limits known to be numbers).
void storeFileSettings(const FileSettingsForm& form, LauncherSettings& settings);

}  // namespace kz::launcher
