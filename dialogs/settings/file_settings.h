#pragma once
// Options > File Settings apart from its widgets: the default data, report,
// image and template folders and the index, text and image file
// extensions; what OK does to them (an extension cut to three characters,
// a folder's trailing separator dropped unless it is a root, missing
// folders listed for one question) and how they are written to the
// settings file's [Defaults].
#include <functional>
#include <string>
#include <vector>

#include "services/settings.h"
#include "services/settings_file.h"

namespace kz::settings {

struct FileSettings {
    std::string dataDir, libDir, imgDir, templateDir;
    std::string indExt, memExt, imgExt;
    bool operator==(const FileSettings&) const = default;
};

FileSettings fileSettingsOf(const DefaultSettings& defaults);
void storeFileSettings(const FileSettings& s, DefaultSettings& defaults);

// The exchange of the controls: every extension at most 3 characters,
// folders at most 260.
void exchangeFileSettings(FileSettings& s);
// A folder without its trailing separator, a root (/, C:\, \\server\share\) as it is.
std::string withoutTrailingSeparator(const std::string& folder);
// CheckFolders: the separators dropped, then the message ids of the
// non-empty folders that are no directory (data 609, report 634, image
// 648, template 1112, in that order; the SQL edition has no data folder).
std::vector<unsigned> CheckFolders(FileSettings& s, const std::function<bool(const std::string&)>& isDirectory,
                                   bool sql = false);

// The report dictionary's field table and index the program works with;
// File Settings does not edit them but keeps them with the folders.
struct DictionaryFiles {
    std::string table, index;
};

// SaveFileSettings: the seven keys of [Defaults] (the SQL edition has no
// data folder nor index extension), then DataDict and DataDictIndex of
// [Data Dictionary]; false when a write failed.
bool SaveFileSettings(const SettingsFile& ini, const FileSettings& s, const DictionaryFiles& dictionary,
                      bool sql = false);

// FillExtensionList: the pieces of a list text whose last character is its separator.
std::vector<std::string> FillExtensionList(const std::string& text);

}  // namespace kz::settings
