#pragma once
// The keys of the settings file with their defaults and clamps: the default
// settings of new reports and of the record model, the user-interface
// switches written back at the end, and the application object's own keys.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/edition.h"
#include "services/settings_file.h"
#include "services/work_blocks.h"

namespace kz {

// Folder keys longer than this are refused with a message.
constexpr std::size_t kMaxDefaultFolder = 114;

// [Defaults], [Database] and [Special] keys of new reports and the record
// model (SQL-only keys at the end).
struct DefaultSettings {
    int allowW = 1;
    std::string indExt;  // 3 characters kept
    int ignoreU = 0;
    int snapTo = 1;
    int defMeas = -1;  // as read
    int measure = 1;   // 1 U.S., 0 metric: DefMeas, or iMeasure when negative
    int pgLM = 1;      // default paper number
    std::int16_t botM = 50, leftM = 50, rightM = 50, topM = 50;
    int rulPit = 10;
    int vRulPit = 10;
    std::int16_t pts = 120;  // tenths of a point
    int color = 0;           // 0 .. 15
    std::string faceName = "Arial";
    std::string logF = "F";
    std::string logT = "T";
    std::string templateDir;
    std::string chartFontBase = "Arial", chartFontTitle = "Arial", chartFontAxis = "Arial", chartFontLabel = "Arial",
                chartFontLegend = "Arial";
    std::string printer;
    int chartPalette = 0;
    int chartFontTitleSize = 0, chartFontAxisSize = 0, chartFontLabelSize = 0, chartFontLegendSize = 0;
    std::string dataDir;
    std::string imgDir;
    std::string imgExt;
    std::string libDir;
    std::string memExt;
    // The table and index filters of the file dialogs, empty: the program's.
    std::string databases, indexes;
    int dictionary = 1;
    int charFldWidthSize = 1;
    int softenDBFields = 1;
    int floatCompCount = 3;        // tolerance count
    double floatCompRelative = 0;  // relative tolerance (10^v for v in -30..-10)
    // [Database]
    int blankThruDBFieldsOnly = 1;
    int longCharLimit = 80;
    int longCharWrap = 0;
    int memoLimit = 30;
    int memoWrap = 1;
    // [Special]
    int sortPoolSize = 524288;  // bytes; a stored 0 means this
    int handles = 55;           // KZDHANDLES / KQDHANDLES: 0 means 55, at most 255
    // OEMCodePage: the code page of the DOS text in tables, indexes and the
    // sort-order file (the system gave it on the original platform); 0 the
    // OEM page of the ANSI page (437 for 1252).
    int oemCodePage = 0;
    // [Defaults] PDFDriver
    int pdfDriver = 1;
    // [Special] TandemBuilder: the outside fast index builder, used only when
    // an absolute path; TandemBuilderTimeout: seconds it may run (0: 600).
    std::string tandemBuilder;
    int tandemBuilderTimeout = 600;
    // [Special] DictionaryCommands: 1 starts the outside data-dictionary
    // programs of the dictionary folder (the Dictionary option on too).
    int dictionaryCommands = 0;
    // SQL edition.
    int useQeConnect = 0, alwaysKZ = 0, datetimeCompatibility = 1, alwaysSelect = 0, alwaysLocalLog = 0, testJoin = 0,
        useDefaultDatabase = 0;
    int queryTimeout = 0;
    int charRaw = 0, asciiEditor = 1, doubleConnect = 0;
};

// The message ids of folder keys that were too long (3595, 3596, 3597), in
// the order found; those folders are taken as empty.
struct SettingsProblems {
    std::vector<unsigned> messages;
};

// Reads the default settings. measureFromIntl is [intl] iMeasure (used when
// DefMeas is negative).
DefaultSettings readDefaultSettings(const SettingsFile& ini, Edition edition, int measureFromIntl,
                                    SettingsProblems& problems);

// The user-interface keys of [Save List], [Preferences], [Special] and
// [Export] read at start-up; the [Save List] ones are written back.
struct UiSettings {
    int actionBar = 1, formatBar = 1, fieldNames = 1, pasteArgs = 1;
    int shHzRul = 1, shVtRul = 1, shGrd = 0, closeInsDlg = 0, showCalcComment = 1;
    std::string report32;   // the last report's name
    std::string library32;  // the last report library
    int fileNew = 0, fieldLists = 0, scrBarHz = 1, scrBarVt = 1, bandClr = 1, bandClr1 = 1;
    int sortFieldNames = 0, toolHelp = 1, prevWinClr = 0;
    int memoEd = 1;        // Xbase edition
    int useCommonDlg = 0;  // SQL edition
    // Hidden export types: text, Xbase, worksheet, rich text, word merge,
    // text data file, HTML, viewer file.
    int xGray[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int csvKeepNumFormats = 0, csvKeepDateFormats = 0;
};

UiSettings readUiSettings(const SettingsFile& ini, Edition edition);

// Library32: a last library that no longer exists is replaced by the
// standard library of the default library folder when that exists, else
// emptied. fileExists tests a path.
std::string resolveLastLibrary(const std::string& library32, const std::string& libraryFolder, Edition edition,
                               const std::function<bool(const std::string&)>& fileExists);

// Writes the [Save List] keys back (IVer 2), and Library32 and Report32 when
// they are not empty.
void writeUiSettings(const SettingsFile& ini, const UiSettings& ui, std::string_view library,
                     std::string_view reportName);

// The application object's keys.
struct AppSettings {
    std::string windowTitle;  // at most 79 characters
    bool librarian = true;    // [Defaults] Librarian is not "off"
    bool showSplash = true;   // [Preferences] ShowSplash
    bool longSplash = true;   // [Preferences] Splash: 0 makes the splash 100 ms
    std::string userName;     // [User Info] UserName, at most 63 characters
};

AppSettings readAppSettings(const SettingsFile& ini, Edition edition);

// The Help and About menu texts built from the window title: the first '&'
// of the title doubled, each cut to 79 characters.
std::string helpMenuText(std::string_view title);
std::string aboutMenuText(std::string_view title);

// The file handles to ask for: a stored 0 (or less) means 55, at most 255.
int fileHandlesWanted(int stored);

}  // namespace kz
