#pragma once
// The set-up and shut-down steps of the settings: the work blocks, the keys
// of the settings file, the international settings, the file handles and
// the PDF driver interface; at the end the user-interface keys written back
// and the blocks freed. Plain C++; the report document holds one.
#include <memory>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "services/edition.h"
#include "services/intl_settings.h"
#include "services/library_manager.h"
#include "services/settings.h"
#include "services/settings_file.h"
#include "services/versioned_library.h"
#include "services/work_blocks.h"

namespace kz {

constexpr unsigned kMsgInsufficientMemory = 619;
constexpr unsigned kMsgInsufficientHandles = 754;

class DocSettings {
public:
    DocSettings(ProgramKind kind, const CExplicitLibraryManager& manager);
    ~DocSettings();
    DocSettings(const DocSettings&) = delete;
    DocSettings& operator=(const DocSettings&) = delete;

    // Allocates the work blocks, reads every key and starts the PDF driver
    // interface. 0 after a message (619 or 754): start-up ends.
    int LoadSettings();
    int AllocateWorkBlocks();
    void ReadDefaultSettings();
    void ApplyIntlSettings();
    void InitPdfDriver();
    // Writes the [Save List] keys back when the settings were read
    // completely, ends the PDF driver and frees the blocks.
    void SaveSettingsAndFree();
    int WriteIniInt(std::string_view section, std::string_view key, int value) const;

    const SettingsFile& ini() const { return ini_; }
    // Where the companion libraries are.
    const CExplicitLibraryManager& libraries() const { return manager_; }
    bool settingsLoaded() const { return settingsLoaded_; }

    ProgramKind kind;
    DefaultSettings defaults;
    UiSettings ui;
    IntlSettings intl;
    // Set when the locale's date format cannot be used: the message to show
    // once (the program takes and clears it); not set again for the same format.
    std::string intlNotice;
    std::unique_ptr<ReportSettings> reportSettings;
    std::unique_ptr<ReportPaths> reportPaths;
    std::unique_ptr<LabelStockName> labelStock;  // designers only
    std::unique_ptr<ProgramPaths> programPaths;  // held for the application object
    std::string reportName;                      // the last report's name ([Save List] Report32)
    std::string userId = "ADMIN";                // viewers: [Runtime] DICTID
    int fileHandlesGranted = 0;
    int openFileLimit = 0;  // files the record model may keep open
    char wildcardEscape = '\\';
    char wildcardAny = '*', wildcardOne = '?';
    ModuleHandle pdfDriver = nullptr;
    void* pdfContext = nullptr;

    // For tests: the number of file handles the system grants (default: the
    // process's limit, raised as far as allowed).
    static void setHandleGrantForTest(int (*grant)(int wanted));

private:
    const CExplicitLibraryManager& manager_;
    SettingsFile ini_;
    bool settingsLoaded_ = false;
    std::string unusableDateFormat_;  // the one already told about
};

// The international settings: [intl] of the WIN.INI profile when a key is
// there, else the user's locale (LC_NUMERIC, LC_MONETARY, LC_TIME,
// LC_MEASUREMENT), else the defaults.
// A locale's date format (nl_langinfo D_FMT) as a short date picture: day,
// month and year numbers only; nothing for a format this system cannot
// write (names of days or months, eras).
std::optional<std::string> datePictureFromLocaleFormat(std::string_view format);
// unusable: the locale's date format when it cannot be turned into a
// picture (the default picture stands then).
IntlSettings readIntlSettings(std::string* unusable = nullptr);

// A temporary file name for the extension: made exclusively in the user's
// private work folder on the first call, the same name on later calls with
// the same extension within the process. Empty when no file can be made.
std::string makeTempFileName(std::string_view extension);

}  // namespace kz
