/*
 * Works out the paths of the program's companion files by testing a few fixed folders for regular
 * files. The constructor settles the folders and the settings file once; the searches look at the
 * disk anew on each call. A hit comes back as folder plus name and so holds a slash, while a miss
 * comes back as the name alone. Later steps tell the two apart by that slash, so it must survive
 * any change to the folder strings.
 */
#include "services/library_manager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files/file_ops.h"
#include "platform/process/process.h"

namespace fs = std::filesystem;

namespace kz {

namespace {

// An empty folder stays empty instead of turning into "/", because empty means "no such folder" to
// the searches.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool isBareName(std::string_view name) { return name.find('/') == std::string_view::npos; }

}  // namespace

CExplicitLibraryManager::CExplicitLibraryManager(ProgramKind kind, std::string programFolder,
                                                 std::string appPathsFolder, std::string libraryFolder)
    : kind_(kind),
      programFolder_(withSlash(std::move(programFolder))),
      appPathsFolder_(withSlash(std::move(appPathsFolder))),
      iniName_(kind.sql() ? "kqd.ini" : "kzd.ini") {
    // The default is built from programFolder_, which already has its slash: "/opt/kz/bin/" gives
    // "/opt/kz/bin/../lib/kzreport", normalised to "/opt/kz/lib/kzreport". The ".." has to go,
    // since IsTrustedLibraryPath compares folders as text.
    if (libraryFolder.empty() && !programFolder_.empty())
        libraryFolder = (fs::path(programFolder_) / ".." / "lib" / "kzreport").lexically_normal().string();
    libraryFolder_ = withSlash(std::move(libraryFolder));
    settingsFile_ = iniName_;
    // Decided once: a settings file that appears in the program folder later is not noticed by
    // this object.
    if (!programFolder_.empty() && FileExists(programFolder_ + iniName_)) settingsFile_ = programFolder_ + iniName_;
}

std::string CExplicitLibraryManager::runningProgramFolder() {
    const fs::path folder = process::programFolder();
    return folder.empty() ? std::string() : withSlash(folder.string());
}

std::string CExplicitLibraryManager::programProfile() const { return iniName_; }

bool CExplicitLibraryManager::FileExists(std::string_view path) { return files::isRegularFile(std::string(path)); }

// Compares text only, without touching the disk, so a file that does not exist can pass. The path
// is normalised first: "/opt/kz/lib/kzreport/../x.so" has the parent "/opt/kz/lib/" and fails for
// the library folder "/opt/kz/lib/kzreport/". Subfolders fail too, as the parent must match
// exactly.
bool CExplicitLibraryManager::IsTrustedLibraryPath(std::string_view path) const {
    if (path.empty() || path.front() != '/') return false;
    fs::path p = fs::path(std::string(path)).lexically_normal();
    std::string folder = withSlash(p.parent_path().string());
    return (!libraryFolder_.empty() && folder == libraryFolder_) ||
           (!appPathsFolder_.empty() && folder == appPathsFolder_);
}

std::string CExplicitLibraryManager::SearchLikeLoadLibrary(std::string_view name) const {
    // Only the program's own library folder: the current folder and the
    // search path are never looked at, so that no stranger's library of the
    // same name is taken.
    if (!libraryFolder_.empty() && FileExists(libraryFolder_ + std::string(name)))
        return libraryFolder_ + std::string(name);
    return std::string(name);
}

std::string CExplicitLibraryManager::FindLibrary(std::string_view name) const {
    // A name with a slash is taken as the caller's own choice of path and returned without a
    // search or a test that it exists.
    if (!isBareName(name)) return std::string(name);
    std::string found = SearchLikeLoadLibrary(name);
    // A slash here means the library folder held the file, so that folder wins over App Paths when
    // both have it.
    if (!isBareName(found)) return found;
    if (!appPathsFolder_.empty() && FileExists(appPathsFolder_ + std::string(name)))
        return appPathsFolder_ + std::string(name);
    return found;
}

bool CExplicitLibraryManager::LibraryExists(std::string_view path) const {
    // A bare name exists only as a file of the library folder.
    const std::string found = isBareName(path) ? SearchLikeLoadLibrary(path) : std::string(path);
    // A path with a slash is tested as it stands, so what FindLibrary found in the App Paths
    // folder counts here, though its bare name would not.
    return !isBareName(found) && FileExists(found);
}

std::string CExplicitLibraryManager::FindProgramFile(std::string_view name) const {
    for (const std::string* folder : {&programFolder_, &appPathsFolder_})
        if (!folder->empty() && FileExists(*folder + std::string(name))) return *folder + std::string(name);
    return std::string(name);
}

std::string CExplicitLibraryManager::FindSettingsFile(std::string_view name) const {
    // A bare name answered here is kept in the user's profile folder.
    return FindProgramFile(name);
}

// Unlike the other searches this tries the name as given first, which for a relative name means
// the current folder. The hit is made absolute so that it still holds after a change of folder; if
// that fails, the name is returned unchanged.
std::string CExplicitLibraryManager::FindHelpFile(std::string_view name) const {
    if (FileExists(name)) {
        std::error_code ec;
        fs::path full = fs::absolute(fs::path(std::string(name)), ec);
        return ec ? std::string(name) : full.string();
    }
    return FindProgramFile(name);
}

// These pass on FindLibrary's answer, so an absent driver shows as a bare name, not as an empty
// string.
std::string CExplicitLibraryManager::GetOutputDriverPath() const { return FindLibrary("kzpd.so"); }
std::string CExplicitLibraryManager::GetCsvExportDllPath() const { return FindLibrary("kzcsvx.so"); }
std::string CExplicitLibraryManager::GetDbfExportDllPath() const { return FindLibrary("kzdbfx.so"); }
std::string CExplicitLibraryManager::GetWksExportDllPath() const { return FindLibrary("kzwksx.so"); }
std::string CExplicitLibraryManager::GetRtfExportDllPath() const { return FindLibrary("kzrtfx.so"); }
std::string CExplicitLibraryManager::GetHtmlExportDllPath() const { return FindLibrary("kzhtml.so"); }
std::string CExplicitLibraryManager::GetViewerExportDllPath() const { return FindLibrary("kzviewx.so"); }
std::string CExplicitLibraryManager::GetTextExportDllPath() const { return FindLibrary("kztxtx.so"); }
// The image library, the charting engine and the mail library are answered
// by name alone, without a search: messages name them when they cannot be
// used. On Linux the image library and the charting engine are our own
// modules, linked into the program, not files loaded at run time.
std::string CExplicitLibraryManager::GetImageLibraryPath() const { return "kzimage.dll"; }
std::string CExplicitLibraryManager::GetChartServerPath() const { return "KZCHSRV.DLL"; }
std::string CExplicitLibraryManager::GetChartGraphPath() const { return "KZCHGRF.DLL"; }
std::string CExplicitLibraryManager::GetMapiPath() const { return "mapi32.so"; }
std::string CExplicitLibraryManager::GetSortFilePath() const {
    return FindProgramFile(kind_.sql() ? "kqd.srt" : "kzd.srt");
}
std::string CExplicitLibraryManager::GetFontInfoIniPath() const {
    return FindSettingsFile(kind_.sql() ? "kqdfif.ini" : "kzdfif.ini");
}
std::string CExplicitLibraryManager::GetHelpFile() const { return FindHelpFile(kind_.sql() ? "kqd.hlp" : "kzd.hlp"); }
std::string CExplicitLibraryManager::GetWizardPath() const { return FindProgramFile("kzwiz"); }
std::string CExplicitLibraryManager::GetLabelsIniPath() const { return FindSettingsFile("kzlabels.ini"); }
std::string CExplicitLibraryManager::GetSqlSettingsPath() const { return FindSettingsFile("kqdsql.ini"); }
std::string CExplicitLibraryManager::GetAttribLibraryPath() const { return FindLibrary("KZATTRIB.so"); }

// Tries the exact language, then its primary language, held in the low ten bits. For 0x0C07 that
// is "repv0c07.so", then 0x0C07 & 0x3FF = 0x07 and "repv0407.so". The first name has lower-case
// hex digits and the second upper-case ones, which matters where file names are case-sensitive.
std::string CExplicitLibraryManager::GetLanguageDllPath(unsigned languageId) const {
    unsigned id = (languageId ? languageId : defaultLanguageId()) & 0xFFFF;
    char name[32];
    std::snprintf(name, sizeof name, "repv%04x.so", id);
    // A bare name comes back from FindLibrary only when no folder holds it.
    std::string path = FindLibrary(name);
    if (!isBareName(path)) return path;
    std::snprintf(name, sizeof name, "repv04%02X.so", id & 0x3FF);
    path = FindLibrary(name);
    if (!isBareName(path)) return path;
    return {};
}

unsigned CExplicitLibraryManager::defaultLanguageId() {
    const char* lang = nullptr;
    // The first variable that is set and not empty decides alone: with LC_ALL=C the answer is
    // 0x0409, whatever LANG says.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            lang = v;
            break;
        }
    }
    if (!lang) return 0x0409;
    std::string l(lang);
    struct Entry {
        const char* prefix;
        unsigned id;
    };
    // The languages the viewers' text libraries are made for.
    static const Entry kIds[] = {{"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de", 0x0407}, {"fr_CA", 0x0C0C},
                                 {"fr_CH", 0x100C}, {"fr_BE", 0x080C}, {"fr", 0x040C}, {"en_GB", 0x0809},
                                 {"en_AU", 0x0C09}, {"en", 0x0409},    {"es", 0x040A}, {"it", 0x0410},
                                 {"nl", 0x0413},    {"pt_BR", 0x0416}, {"pt", 0x0816}, {"sv", 0x041D},
                                 {"da", 0x0406},    {"nb", 0x0414},    {"fi", 0x040B}, {"ja", 0x0411}};
    // The first matching prefix wins, so regional entries must stand before their plain language:
    // "de_CH.UTF-8" gives 0x0807, while "de_LU" falls through to "de" and 0x0407.
    for (const auto& e : kIds)
        if (l.rfind(e.prefix, 0) == 0) return e.id;
    return 0x0409;
}

}  // namespace kz
