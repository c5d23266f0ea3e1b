#pragma once
// The shortcut maker's logic behind its one window: the values the window
// shows, the two editions (each with its own run-time API library and its
// own sections of KZICON.INI), the report choice and the names derived from
// a report, the test run through the library, and the control file and
// desktop entry of "&Create Shortcut". Message boxes go through the
// program's message handler; the window only shows the values and hands
// the user's changes and commands here.
#include <cstdint>
#include <filesystem>
#include <string>

#include "runapi/binding/runtime_library.h"

namespace kz::kzicon {

constexpr char kSettingsFile[] = "KZICON.INI";
constexpr char kCallerName[] = "KZD Runtime Icon Maker";

struct EditionNames {
    const char* options;
    const char* files;
    const char* icons;
    const char* viewer;      // the viewer program
    const char* ini;         // the settings file its ProgDir32 is read from
    const char* group;       // the default group
    const char* dllCaption;  // the caption of the box when its library cannot run
    const char* runCaption;  // the caption of the run's boxes
};
const EditionNames& editionNames(bool xbase);

struct ShortcutValues {
    bool xbase = true;
    std::string group = "KZD Reports";
    std::string library, report, controlFile, programDir, title, shortcutName, status;
    std::string destination;                              // "D" preview, "" print without preview, "?" prompt
    std::string printerPrompt, queryPrompt, scopePrompt;  // "?" or empty
    std::string saveFlag = "T", restoreFlag = "T", changeFlag = "T";
};

class ShortcutMaker {
public:
    // programFolder: the folder of the shortcut maker's own program, which
    // the program directory falls back to.
    explicit ShortcutMaker(std::filesystem::path programFolder);
    ~ShortcutMaker();
    ShortcutMaker(const ShortcutMaker&) = delete;
    ShortcutMaker& operator=(const ShortcutMaker&) = delete;

    // The start: the defaults, the program directories of both editions,
    // and the edition of the last write selected.
    void start();
    // The user selects an edition (the one in use is written first).
    void selectEdition(bool xbase);

    const ShortcutValues& values() const { return v_; }
    const std::string& reportBox() const { return reportBox_; }
    bool runtimeReady() const { return runtimeReady_; }
    std::int32_t reportHandle() const { return handle_; }

    // ---- the boxes, buttons and check boxes
    void setReportText(const std::string& text);  // RepDisp changed
    void setTitle(const std::string& text);       // also sets the status "T"
    void setShortcutName(const std::string& text) { v_.shortcutName = text; }
    void setControlFile(const std::string& text) { v_.controlFile = text; }
    void setGroup(const std::string& text) { v_.group = text; }
    void setProgramDir(const std::string& folder) { v_.programDir = folder; }
    void setDestination(const std::string& d) { v_.destination = d; }
    void setPrinterPrompt(bool on) { v_.printerPrompt = on ? "?" : ""; }
    void setQueryPrompt(bool on) { v_.queryPrompt = on ? "?" : ""; }
    void setScopePrompt(bool on) { v_.scopePrompt = on ? "?" : ""; }

    // ---- the menus
    void toggleChangeFlag();
    void toggleSaveFlag();
    void toggleRestoreFlag();  // writes RestoreFlag at once
    void restoreSettings();
    void saveSettings();
    void clearReportSettings();
    void writeSettings();

    // ---- the commands
    void chooseReport();    // "Select &Report..."
    void runReport();       // "R&un Report"
    void createShortcut();  // "&Create Shortcut"
    // The button "E&xit": the settings saved, the report and the run-time
    // instance ended.
    void exitButton();

    // The desktop entry the last "&Create Shortcut" wrote (empty when none).
    const std::filesystem::path& lastEntry() const { return lastEntry_; }

private:
    runapi::RuntimeLibrary& library() { return v_.xbase ? xbaseLib_ : sqlLib_; }
    bool fetchRuntimeError();
    void deriveShortcutNames();
    void showProgramDir(const std::string& stored);
    std::string read(const char* section, const char* key) const;
    void write(const char* section, const char* key, const std::string& value) const;

    std::filesystem::path programFolder_;
    ShortcutValues v_;
    std::string reportBox_;
    std::string xbaseProgDir_, sqlProgDir_;
    runapi::RuntimeLibrary xbaseLib_{true}, sqlLib_{false};
    bool runtimeReady_ = false;
    std::int32_t handle_ = 0;
    bool reportTyped_ = false;
    bool firstSwitch_ = true;
    std::string errorText_;
    char errorClass_ = 0;
    std::filesystem::path lastEntry_;
};

}  // namespace kz::kzicon
