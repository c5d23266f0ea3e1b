/*
 * Carries the default folders and file extensions between the program's settings, a separate
 * FileSettings copy and the settings file. The functions keep no state of their own; the caller
 * passes the copy from one to the next. CheckFolders changes the folders it checks, so a copy
 * stored or saved before that call may still have trailing separators.
 */
#include "dialogs/settings/file_settings.h"

namespace kz::settings {

namespace {

constexpr std::size_t kMaxExtension = 3, kMaxFolder = 260;
constexpr unsigned kStrNoDataDir = 609, kStrNoReportDir = 634, kStrNoImageDir = 648, kStrNoTemplateDir = 1112;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Either slash counts as a separator, and the character before the colon is not checked.
bool isRoot(const std::string& folder) {
    if (folder.size() == 1 && isSeparator(folder[0])) return true;
    if (folder.size() == 3 && folder[1] == ':' && isSeparator(folder[2])) return true;
    // \\server\share\ : two leading separators and two more pieces.
    if (folder.size() > 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        int pieces = 0;
        for (std::size_t i = 2; i + 1 < folder.size(); ++i)
            if (isSeparator(folder[i])) ++pieces;
        return pieces == 1;
    }
    return false;
}

}  // namespace

FileSettings fileSettingsOf(const DefaultSettings& d) {
    // Filled by position, and all seven are strings, so a changed member order in FileSettings
    // would mix them up without a compile error.
    return {d.dataDir, d.libDir, d.imgDir, d.templateDir, d.indExt, d.memExt, d.imgExt};
}

void storeFileSettings(const FileSettings& s, DefaultSettings& d) {
    d.dataDir = s.dataDir;
    d.libDir = s.libDir;
    d.imgDir = s.imgDir;
    d.templateDir = s.templateDir;
    d.indExt = s.indExt;
    d.memExt = s.memExt;
    d.imgExt = s.imgExt;
}

void exchangeFileSettings(FileSettings& s) {
    // The cut is silent: "jpeg" becomes "jpe".
    for (std::string* e : {&s.indExt, &s.memExt, &s.imgExt})
        if (e->size() > kMaxExtension) e->resize(kMaxExtension);
    for (std::string* f : {&s.dataDir, &s.libDir, &s.imgDir, &s.templateDir})
        if (f->size() > kMaxFolder) f->resize(kMaxFolder);
}

std::string withoutTrailingSeparator(const std::string& folder) {
    if (folder.empty() || !isSeparator(folder.back()) || isRoot(folder)) return folder;
    return folder.substr(0, folder.size() - 1);
}

std::vector<unsigned> CheckFolders(FileSettings& s, const std::function<bool(const std::string&)>& isDirectory,
                                   bool sql) {
    std::vector<unsigned> missing;
    const std::pair<std::string*, unsigned> folders[] = {{&s.dataDir, kStrNoDataDir},
                                                         {&s.libDir, kStrNoReportDir},
                                                         {&s.imgDir, kStrNoImageDir},
                                                         {&s.templateDir, kStrNoTemplateDir}};
    for (const auto& [folder, message] : folders) {
        // Compares addresses, not texts, so another folder with the same path is still checked.
        // The skipped data folder keeps its separator.
        if (sql && folder == &s.dataDir) continue;
        *folder = withoutTrailingSeparator(*folder);
        // An empty folder or a root is accepted without asking isDirectory.
        if (!folder->empty() && !isRoot(*folder) && !isDirectory(*folder)) missing.push_back(message);
    }
    return missing;
}

bool SaveFileSettings(const SettingsFile& ini, const FileSettings& s, const DictionaryFiles& dictionary, bool sql) {
    const std::pair<const char*, const std::string*> keys[] = {
        {"DataDir", &s.dataDir}, {"IndExt", &s.indExt}, {"LibDir", &s.libDir},          {"ImgDir", &s.imgDir},
        {"MemExt", &s.memExt},   {"ImgExt", &s.imgExt}, {"TemplateDir", &s.templateDir}};
    bool written = true;
    for (const auto& [key, value] : keys) {
        if (sql && (value == &s.dataDir || value == &s.indExt)) continue;
        // Writing first and combining afterwards makes each remaining key get its attempt after a
        // failure.
        written = ini.writeString("Defaults", key, *value) && written;
    }
    written = ini.writeString("Data Dictionary", "DataDict", dictionary.table) && written;
    return ini.writeString("Data Dictionary", "DataDictIndex", dictionary.index) && written;
}

std::vector<std::string> FillExtensionList(const std::string& text) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    // For "dbf|txt|" the separator is | and the pieces are dbf and txt. The closing separator is
    // what adds the last piece, and two separators in a row give an empty one.
    const char separator = text.back();
    std::string piece;
    for (char c : text) {
        if (c != separator) {
            piece += c;
            continue;
        }
        pieces.push_back(piece);
        piece.clear();
    }
    return pieces;
}

}  // namespace kz::settings
