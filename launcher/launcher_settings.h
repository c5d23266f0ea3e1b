#pragma once
// The launcher's own settings, kept in the registry under the application
// "Batchstart32": the folders offered by its dialogs, the default index
// type and data source, the log viewer and the log's purging, the recent
// sets and the window state.
#include <string>
#include <vector>

namespace kz::registry {
class Store;
}

namespace kz::launcher {

inline constexpr int kRecentSetsMax = 8;

struct LauncherSettings {
    std::string ReportSetPath;
    std::string LibraryPath;
    std::string DataPath;
    std::string ExportPath;
    std::string IndexType = "NDX";
    int IndexTypeCode = 4;  // the place of IndexType in the index-file dialogs' type list
    std::string DefaultDataSource;
    std::string LogViewer = "Notepad";
    bool AutoPurgeLog = false;
    long AutoPurgeLimit = 30000;
    long AutoPurgeDownTo = 15000;
    std::vector<std::string> RecentSets;  // newest first
    int WindowState = 0;                  // 0 normal, 1 minimised, 2 maximised
};

// GetInitialization's reading: every value missing takes its default; an
// empty index type becomes "NDX", an empty log viewer "Notepad".
LauncherSettings readLauncherSettings(const registry::Store& store);
// SaveSettingsAndEnd's writing; false when the store could not be written.
bool writeLauncherSettings(registry::Store& store, const LauncherSettings& settings);

// IndexTypeCode: CDX 1, IDX 2, MDX 3, NDX 4, NSX 5, NTX 6, WDX 7; another
// name leaves the code as it was.
void IndexTypeCode(const std::string& name, int& code);

// UpdateFileListArray: puts a set path at the top of the recent list; an
// older copy (whatever the case of its letters) is dropped, a full list
// drops its oldest entry.
void UpdateFileListArray(std::vector<std::string>& recent, const std::string& fileSpec);

}  // namespace kz::launcher
