#pragma once
// Where the program's companion files are: the output driver and the export
// drivers, the settings files, the sort-order file, help, the wizard, label
// definitions and the language libraries. The manager only answers paths;
// it never loads anything.
//
// Libraries are looked for only in the program's own library folder
// (<program folder>/../lib/kzreport) and in the folder registered for the
// program (its App Paths folder), never in the current folder or on a search
// path, and are always answered as absolute paths when found.
#include <string>
#include <string_view>

#include "services/edition.h"

namespace kz {

class CExplicitLibraryManager {
public:
    // programFolder and appPathsFolder end with '/' (an empty App Paths
    // folder is allowed); libraryFolder defaults to programFolder/../lib/kzreport/.
    CExplicitLibraryManager(ProgramKind kind, std::string programFolder, std::string appPathsFolder = {},
                            std::string libraryFolder = {});

    // The folder of the running program, with a trailing '/'.
    static std::string runningProgramFolder();

    const std::string& programFolder() const { return programFolder_; }
    const std::string& libraryFolder() const { return libraryFolder_; }
    const std::string& appPathsFolder() const { return appPathsFolder_; }
    // The program folder's kzd.ini when it exists, else the bare name (kept
    // in the user's profile folder).
    const std::string& settingsFile() const { return settingsFile_; }
    // The program's own profile (recent files, frame placement): the bare
    // name "kzd.ini" in the profile folder.
    std::string programProfile() const;

    std::string GetOutputDriverPath() const;
    std::string GetCsvExportDllPath() const;
    std::string GetDbfExportDllPath() const;
    std::string GetWksExportDllPath() const;
    std::string GetRtfExportDllPath() const;
    std::string GetHtmlExportDllPath() const;
    std::string GetViewerExportDllPath() const;
    std::string GetTextExportDllPath() const;
    std::string GetImageLibraryPath() const;
    std::string GetChartServerPath() const;
    std::string GetChartGraphPath() const;
    std::string GetMapiPath() const;
    std::string GetSortFilePath() const;
    std::string GetFontInfoIniPath() const;
    std::string GetHelpFile() const;
    std::string GetWizardPath() const;
    std::string GetLabelsIniPath() const;
    // repv<id>.so for the language id (0: the user's language), then the
    // primary language's repv04<xx>.so; empty when neither exists.
    std::string GetLanguageDllPath(unsigned languageId) const;
    // SQL edition.
    std::string GetSqlSettingsPath() const;
    std::string GetAttribLibraryPath() const;

    // Library folder, App Paths folder; the bare name when neither holds it
    // (a bare name is never loaded).
    std::string FindLibrary(std::string_view name) const;
    std::string SearchLikeLoadLibrary(std::string_view name) const;
    // Program folder, App Paths folder, else the bare name.
    std::string FindProgramFile(std::string_view name) const;
    std::string FindSettingsFile(std::string_view name) const;
    // The current folder (the bare name), program folder, App Paths folder.
    std::string FindHelpFile(std::string_view name) const;

    static bool FileExists(std::string_view path);
    bool LibraryExists(std::string_view path) const;
    // Whether an absolute path lies directly in the library folder or the
    // App Paths folder (the only places libraries are loaded from).
    bool IsTrustedLibraryPath(std::string_view path) const;

    // The user's language id (from LANG and friends; 0x0409 when unknown).
    static unsigned defaultLanguageId();

private:
    ProgramKind kind_;
    std::string programFolder_;
    std::string appPathsFolder_;
    std::string libraryFolder_;
    std::string settingsFile_;
    std::string iniName_;
};

}  // namespace kz
