/*
 * Carries the launcher's settings between a registry store and a plain struct, and keeps the
 * recent sets in order. Values are stored as texts; reading supplies defaults and derives the
 * index type's code from its name, so the code itself is not written. The recent list lies under
 * the names 1, 2, 3 and on without gaps, and the reader and the writer both depend on that.
 * UpdateFileListArray changes just the list in memory, which lasts beyond the session once
 * writeLauncherSettings has run.
 */
#include "launcher/launcher_settings.h"

#include <cstdlib>

#include "launcher/launcher_text.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/registry.h"

namespace kz::launcher {

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER\\Software\\Batchstart32\\";
const std::string kFileSettings = std::string(kRoot) + "File Settings";
const std::string kRecent = std::string(kRoot) + "Recently Opened";
const std::string kDisplay = std::string(kRoot) + "Display";

std::string text(const registry::Store& store, const std::string& key, const char* name, const std::string& def) {
    return store.getString(key, name).value_or(def);
}

long number(const registry::Store& store, const std::string& key, const char* name, long def) {
    const auto v = store.getString(key, name);
    if (!v) return def;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    // Leading digits are enough, so "300 lines" gives 300; a text with no number at its start
    // gives the default.
    return end != v->c_str() ? n : def;
}

}  // namespace

void IndexTypeCode(const std::string& name, int& code) {
    static const char* const kTypes[] = {"CDX", "IDX", "MDX", "NDX", "NSX", "NTX", "WDX"};
    for (int i = 0; i < 7; ++i)
        if (name == kTypes[i]) code = i + 1;
}

LauncherSettings readLauncherSettings(const registry::Store& store) {
    LauncherSettings s;
    s.ReportSetPath = text(store, kFileSettings, "Report Set Path", "");
    s.LibraryPath = text(store, kFileSettings, "Library Path", "");
    s.DataPath = text(store, kFileSettings, "Data Path", "");
    s.ExportPath = text(store, kFileSettings, "Export Path", "");
    // Upper case is needed because IndexTypeCode compares exactly: "ndx" would otherwise leave the
    // code unchanged.
    s.IndexType = codepage::upper(trimText(text(store, kFileSettings, "Index Type", "NDX")));
    if (s.IndexType.empty()) s.IndexType = "NDX";
    IndexTypeCode(s.IndexType, s.IndexTypeCode);
    s.DefaultDataSource = text(store, kFileSettings, "Default Data Source", "");
    s.LogViewer = trimText(text(store, kFileSettings, "Log Viewer", "Notepad"));
    if (s.LogViewer.empty()) s.LogViewer = "Notepad";
    s.AutoPurgeLog = number(store, kFileSettings, "AutoPurgeLog", 0) != 0;
    s.AutoPurgeLimit = number(store, kFileSettings, "AutoPurgeLimit", 30000);
    s.AutoPurgeDownTo = number(store, kFileSettings, "AutoPurgeDownTo", 15000);
    for (int i = 1; i <= kRecentSetsMax; ++i) {
        const auto v = store.getString(kRecent, std::to_string(i));
        // The first missing or empty entry ends the list: with 1, 2 and 4 stored, two sets are
        // read.
        if (!v || v->empty()) break;
        s.RecentSets.push_back(*v);
    }
    s.WindowState = static_cast<int>(number(store, kDisplay, "WindowState", 0));
    return s;
}

bool writeLauncherSettings(registry::Store& store, const LauncherSettings& s) {
    bool ok = true;
    const auto put = [&](const std::string& key, const char* name, const std::string& value) {
        // The store is called before ok is looked at, so one failed write does not keep the later
        // values from being written.
        ok = store.setString(key, name, value) && ok;
    };
    put(kFileSettings, "Report Set Path", s.ReportSetPath);
    put(kFileSettings, "Library Path", s.LibraryPath);
    put(kFileSettings, "Data Path", s.DataPath);
    put(kFileSettings, "Export Path", s.ExportPath);
    put(kFileSettings, "Index Type", s.IndexType);
    put(kFileSettings, "Log Viewer", s.LogViewer);
    put(kFileSettings, "AutoPurgeLog", s.AutoPurgeLog ? "1" : "0");
    put(kFileSettings, "AutoPurgeLimit", std::to_string(s.AutoPurgeLimit));
    put(kFileSettings, "AutoPurgeDownTo", std::to_string(s.AutoPurgeDownTo));
    put(kDisplay, "WindowState", std::to_string(s.WindowState));
    put(kFileSettings, "Default Data Source", s.DefaultDataSource);
    for (std::size_t i = 0; i < s.RecentSets.size(); ++i) put(kRecent, std::to_string(i + 1).c_str(), s.RecentSets[i]);
    // The keys of a longer list written before go, or the reader would
    // take them back as entries of this one.
    for (std::size_t i = s.RecentSets.size() + 1; store.getString(kRecent, std::to_string(i)); ++i)
        ok = store.deleteValue(kRecent, std::to_string(i)) && ok;
    return ok;
}

// fileSpec must not refer to an element of recent, since the erase below would invalidate it
// before it is inserted.
void UpdateFileListArray(std::vector<std::string>& recent, const std::string& fileSpec) {
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (codepage::equalNoCase(*it, fileSpec)) {
            recent.erase(it);
            break;
        }
    }
    recent.insert(recent.begin(), fileSpec);
    // With eight entries and a new path the list reaches nine, and the last, oldest one is cut
    // off.
    if (recent.size() > static_cast<std::size_t>(kRecentSetsMax)) recent.resize(kRecentSetsMax);
}

}  // namespace kz::launcher
