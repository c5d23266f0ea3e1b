/*
 * Turns the keys of the settings file into three plain structs, for report and record defaults,
 * user-interface switches and the application's own values, and writes part of the second one
 * back. The edition decides which of some keys are read; a member whose key is not read keeps the
 * initialiser of its struct. In the default reader the order counts, because earlier results serve
 * as fallbacks of later keys: the measure picks the margins, and the data folder stands in for the
 * image and library folders. The end builds menu texts from a window title.
 */
#include "services/settings.h"

#include <algorithm>
#include <cmath>

#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

// Keeps the first n bytes: an extension key of "dbfx" cut to 3 gives "dbf", and a shorter text
// passes unchanged.
std::string cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// A folder key: longer than 114 characters is reported and taken as empty,
// since a cut folder names some other place.
std::string folderKey(const SettingsFile& ini, const char* key, const std::string& def, unsigned message,
                      SettingsProblems& problems) {
    // The read limit lies far above 114, so that an over-long folder still measures as too long
    // below instead of arriving shortened to a path that looks valid.
    std::string value = ini.getString("Defaults", key, def, 261);
    // Exactly 114 characters still pass; 115 add the message id and give an empty folder.
    if (value.size() > kMaxDefaultFolder) {
        problems.messages.push_back(message);
        value.clear();
    }
    return value;
}

}  // namespace

// Maps 0 and -1 to 55, leaves 20 as 20, and holds 300 to 255.
int fileHandlesWanted(int stored) {
    if (stored <= 0) return 55;
    return stored >= 255 ? 255 : stored;
}

DefaultSettings readDefaultSettings(const SettingsFile& ini, Edition edition, int measureFromIntl,
                                    SettingsProblems& problems) {
    const bool sql = edition == Edition::Sql;
    DefaultSettings d;
    // In the SQL edition these three members keep the struct's initialisers, whatever the file
    // holds.
    if (!sql) {
        d.allowW = ini.getInt("Defaults", "AllowW", 1);
        d.indExt = cut(ini.getString("Defaults", "IndExt", "", 260), 3);
        d.ignoreU = ini.getInt("Defaults", "IgnoreU", 0);
    }
    d.snapTo = ini.getInt("Defaults", "SnapTo", 1);
    d.defMeas = ini.getInt("Defaults", "DefMeas", -1);
    // A missing DefMeas reads as -1 and so follows the regional setting. defMeas keeps the raw
    // value beside the resolved one, so the two can differ.
    d.measure = d.defMeas < 0 ? measureFromIntl : d.defMeas;
    d.pgLM = ini.getInt("Defaults", "PgLM", 1);
    // Needs d.measure resolved first. The fallback margin is 50 for measure 1 and 127 for any
    // other value; a margin key that is present is taken as it stands, without conversion between
    // measures.
    const int margin = d.measure == 1 ? 50 : 127;
    d.botM = static_cast<std::int16_t>(ini.getInt("Defaults", "BotM", margin));
    d.leftM = static_cast<std::int16_t>(ini.getInt("Defaults", "LeftM", margin));
    d.rightM = static_cast<std::int16_t>(ini.getInt("Defaults", "RightM", margin));
    d.topM = static_cast<std::int16_t>(ini.getInt("Defaults", "TopM", margin));
    d.rulPit = ini.getInt("Defaults", "RulPit", 10);
    d.vRulPit = ini.getInt("Defaults", "VRulPit", 10);
    d.pts = static_cast<std::int16_t>(ini.getInt("Defaults", "Pts", 120));
    // An index into the 16-entry colour table.
    d.color = ini.getInt("Defaults", "Color", 0);
    // Both ends are clamped to keep the index inside the table: 20 becomes 15 and -3 becomes 0.
    if (d.color > 15) d.color = 15;
    if (d.color < 0) d.color = 0;
    d.faceName = ini.getString("Defaults", "FaceName", "Arial", 32);
    // The fallback comes from the string table, so the "F" and "T" initialisers of the struct do
    // not survive this read.
    d.logF = ini.getString("Defaults", "LogF", stringTableString(160), 15);
    d.logT = ini.getString("Defaults", "LogT", stringTableString(159), 15);
    d.templateDir = ini.getString("Defaults", "TemplateDir", "", 260);
    // A chart face holds 31 characters, as the chart defaults sheet stores it.
    d.chartFontBase = ini.getString("Defaults", "ChartFontBase", "Arial", 32);
    d.chartFontTitle = ini.getString("Defaults", "ChartFontTitle", "Arial", 32);
    d.chartFontAxis = ini.getString("Defaults", "ChartFontAxis", "Arial", 32);
    d.chartFontLabel = ini.getString("Defaults", "ChartFontLabel", "Arial", 32);
    d.chartFontLegend = ini.getString("Defaults", "ChartFontLegend", "Arial", 32);
    d.printer = ini.getString("Defaults", "Printer", "", 259);
    d.chartPalette = ini.getInt("Defaults", "ChartPalette", 0);
    d.chartFontTitleSize = ini.getInt("Defaults", "ChartFontTitleSize", 0);
    d.chartFontAxisSize = ini.getInt("Defaults", "ChartFontAxisSize", 0);
    d.chartFontLabelSize = ini.getInt("Defaults", "ChartFontLabelSize", 0);
    d.chartFontLegendSize = ini.getInt("Defaults", "ChartFontLegendSize", 0);
    // DataDir must be read before ImgDir and LibDir, which take it as their fallback. A DataDir
    // refused for its length is already empty by then, so it is reported once and not again for
    // the two folders that would inherit it.
    d.dataDir = folderKey(ini, "DataDir", "", 3595, problems);
    d.imgDir = folderKey(ini, "ImgDir", d.dataDir, 3596, problems);
    d.imgExt = cut(ini.getString("Defaults", "ImgExt", "", 260), 3);
    d.libDir = folderKey(ini, "LibDir", d.dataDir, 3597, problems);
    d.memExt = cut(ini.getString("Defaults", "MemExt", "", 260), 3);
    d.databases = ini.getString("Defaults", "Databases", "", 255);
    d.indexes = ini.getString("Defaults", "Indexes", "", 255);
    d.dictionary = ini.getInt("Defaults", "Dictionary", 1);
    if (!sql) {
        d.charFldWidthSize = ini.getInt("Defaults", "CharFldWidthSize", 1);
        d.softenDBFields = ini.getInt("Defaults", "SoftenDBFields", 1);
    }
    const int v = ini.getInt("Defaults", "FloatCompTolerance", 3);
    // One key carries two kinds of tolerance. A value from -30 to -10 is an exponent: -12 sets the
    // relative tolerance to 1e-12 and also stays in floatCompCount. Any other value is a count and
    // leaves floatCompRelative at 0.
    if (v >= -30 && v <= -10) {
        d.floatCompCount = v;
        d.floatCompRelative = std::pow(10.0, v);
    } else {
        // A stored 0 is raised to a count of 1; a missing key gives 3.
        d.floatCompCount = v == 0 ? 1 : v;
    }

    // The key's name is itself a string-table text, so changing that text changes which entry of
    // the file is read.
    if (!sql) d.blankThruDBFieldsOnly = ini.getInt("Database", stringTableString(1146), 1);
    d.longCharLimit = ini.getInt("Database", "LongCharLimit", 80);
    d.longCharWrap = ini.getInt("Database", "LongCharWrap", 0);
    d.memoLimit = ini.getInt("Database", "MemoLimit", 30);
    d.memoWrap = ini.getInt("Database", "MemoWrap", 1);
    const int pool = ini.getInt("Special", "SortPoolSize", 0);
    d.sortPoolSize = pool == 0 ? 524288 : pool;
    // Each edition has its own key for the handle count, so one file can hold both; the missing
    // key's 0 becomes 55 in fileHandlesWanted.
    d.handles = fileHandlesWanted(ini.getInt("Special", sql ? "KQDHANDLES" : "KZDHANDLES", 0));
    d.oemCodePage = ini.getInt("Special", "OEMCodePage", 0);
    d.pdfDriver = ini.getInt("Defaults", "PDFDriver", 1);
    if (!sql) {
        d.tandemBuilder = ini.getString("Special", "TandemBuilder", "", 260);
        const int seconds = ini.getInt("Special", "TandemBuilderTimeout", 0);
        // A negative time is treated like 0 and gives 600 seconds.
        d.tandemBuilderTimeout = seconds > 0 ? seconds : 600;
        d.dictionaryCommands = ini.getInt("Special", "DictionaryCommands", 0);
    }

    if (sql) {
        d.useQeConnect = ini.getInt("Database", stringTableString(1156), 0);
        d.alwaysKZ = ini.getInt("Database", "AlwaysKZ", 0);
        d.datetimeCompatibility = ini.getInt("Database", "DatetimeCompatibility", 1);
        d.alwaysSelect = ini.getInt("Database", "AlwaysSelect", 0);
        d.alwaysLocalLog = ini.getInt("Database", "AlwaysLocalLog", 0);
        d.testJoin = ini.getInt("Database", "TestJoin", 0);
        d.useDefaultDatabase = ini.getInt("Database", "UseDefaultDatabase", 0);
        // Read as a text and taken as a number.
        std::string timeout = ini.getString("Database", "QueryTimeout", "0", 260);
        int t = 0;
        std::size_t i = 0;
        // Takes the leading digits only: "30s" gives 30, while "-5" and an empty text give 0. The
        // bound on t is tested before each step, so the largest result is 99999999 * 10 + 9 =
        // 999999999, which fits an int.
        while (i < timeout.size() && timeout[i] >= '0' && timeout[i] <= '9' && t < 100000000)
            t = t * 10 + (timeout[i++] - '0');
        d.queryTimeout = t;
        d.charRaw = ini.getInt("Special", "CharRaw", 0);
        d.asciiEditor = ini.getInt("Special", "AsciiEditor", 1);
        d.doubleConnect = ini.getInt("Special", "DoubleConnect", 0);
    }
    return d;
}

UiSettings readUiSettings(const SettingsFile& ini, Edition edition) {
    UiSettings u;
    u.actionBar = ini.getInt("Save List", "ActionBar", 1);
    u.formatBar = ini.getInt("Save List", "FormatBar", 1);
    // The design view's own look when nothing was kept: fields by their
    // names, no grid dots.
    u.fieldNames = ini.getInt("Save List", "FieldNames", 1);
    u.pasteArgs = ini.getInt("Save List", "PasteArgs", 1);
    u.shHzRul = ini.getInt("Save List", "ShHzRul", 1);
    u.shVtRul = ini.getInt("Save List", "ShVtRul", 1);
    u.shGrd = ini.getInt("Save List", "ShGrd", 0);
    u.closeInsDlg = ini.getInt("Save List", "CloseInsDlg", 0);
    u.showCalcComment = ini.getInt("Save List", "ShowCalcComment", 1);
    u.report32 = ini.getString("Save List", "Report32", "", 260);
    u.library32 = ini.getString("Save List", "Library32", "", 260);
    u.fileNew = ini.getInt("Preferences", "FileNew", 0);
    u.fieldLists = ini.getInt("Preferences", "FieldLists", 0);
    u.scrBarHz = ini.getInt("Preferences", "ScrBarHz", 1);
    u.scrBarVt = ini.getInt("Preferences", "ScrBarVt", 1);
    u.bandClr = ini.getInt("Preferences", "BandClr", 1);
    u.bandClr1 = ini.getInt("Preferences", "BandClr1", 1);
    u.sortFieldNames = ini.getInt("Preferences", "SortFieldNames", 0);
    u.toolHelp = ini.getInt("Preferences", "ToolHelp", 1);
    // The order of these names fixes the meaning of each xGray index, so it must stay in step with
    // the list of export types beside that member.
    static const char* const kGray[8] = {"TxtXGray",  "DbfXGray", "WksXGray",  "RtfXGray",
                                         "WordXGray", "CsvXGray", "HtmlXGray", "ViewXGray"};
    for (int i = 0; i < 8; ++i) u.xGray[i] = ini.getInt("Special", kGray[i], 0);
    u.csvKeepNumFormats = ini.getInt("Export", "CSVKeepNumFormats", 0);
    u.csvKeepDateFormats = ini.getInt("Export", "CSVKeepDateFormats", 0);
    u.prevWinClr = ini.getInt("Preferences", "PrevWinClr", 0);
    // Just one of the two members is read; the other keeps its initialiser.
    if (edition == Edition::Sql)
        u.useCommonDlg = ini.getInt("Preferences", "UseCommonDlg", 0);
    else
        u.memoEd = ini.getInt("Preferences", "MemoEd", 1);
    return u;
}

std::string resolveLastLibrary(const std::string& library32, const std::string& libraryFolder, Edition edition,
                               const std::function<bool(const std::string&)>& fileExists) {
    // An empty name is returned before any test of the disk, so a user without a last library is
    // not given the standard one.
    if (library32.empty() || fileExists(library32)) return library32;
    std::string folder = libraryFolder;
    // Either slash counts as a finished folder. An empty folder gets none, since a lone '/' would
    // point at the root; the standard name is then tested as a bare file name.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string standard = folder + (edition == Edition::Sql ? "STANDARD.QV6" : "STANDARD.QV5");
    return fileExists(standard) ? standard : std::string();
}

void writeUiSettings(const SettingsFile& ini, const UiSettings& u, std::string_view library,
                     std::string_view reportName) {
    ini.writeInt("Save List", "ActionBar", u.actionBar);
    ini.writeInt("Save List", "FormatBar", u.formatBar);
    ini.writeInt("Save List", "FieldNames", u.fieldNames);
    ini.writeInt("Save List", "PasteArgs", u.pasteArgs);
    ini.writeInt("Save List", "ShHzRul", u.shHzRul);
    ini.writeInt("Save List", "ShVtRul", u.shVtRul);
    ini.writeInt("Save List", "ShGrd", u.shGrd);
    ini.writeInt("Save List", "ShowCalcComment", u.showCalcComment);
    ini.writeInt("Save List", "IVer", 2);
    ini.writeInt("Save List", "CloseInsDlg", u.closeInsDlg);
    // An empty name is not written, so the entry already in the file stays and is read again at
    // the next start.
    if (!library.empty()) ini.writeString("Save List", "Library32", library);
    if (!reportName.empty()) ini.writeString("Save List", "Report32", reportName);
}

AppSettings readAppSettings(const SettingsFile& ini, Edition edition) {
    AppSettings a;
    a.windowTitle =
        ini.getString("Defaults", "WindowTitle", stringTableString(edition == Edition::Sql ? 61000 : 107), 80);
    std::string librarian = ini.getString("Defaults", "Librarian", "on", 260);
    // Only "off", in any letter case, turns this off; "0" or "no" leaves it on.
    a.librarian = !codepage::equalNoCase(librarian, "off");
    a.showSplash = ini.getInt("Preferences", "ShowSplash", 1) != 0;
    a.longSplash = ini.getInt("Preferences", "Splash", 1) != 0;
    a.userName = cut(ini.getString("User Info", "UserName", "", 256), 63);
    return a;
}

namespace {
// Joins the string-table text, the title and the tail. Doubling the '&' makes a Windows menu show
// the character instead of underlining the next one; later ones in the title are left single.
std::string menuText(unsigned id, std::string_view title, std::string_view tail) {
    std::string copy(title);
    std::size_t amp = copy.find('&');
    if (amp != std::string::npos) copy.insert(amp, 1, '&');
    // The text keeps to 79 characters; a long title gives way, not the
    // "..." and the key that end the text, nor half of a doubled '&'.
    const std::string head = stringTableString(id);
    // The min keeps the unsigned subtraction from wrapping when head and tail alone pass 79; room
    // is then 0. With a head of 5 characters and the tail "... F1" of 6, the title gets 68.
    const std::size_t room = 79 - std::min<std::size_t>(79, head.size() + tail.size());
    if (copy.size() > room) {
        copy.resize(room);
        // The doubled pair sits at amp and amp + 1, so a cut to amp + 1 characters leaves its
        // first half at the end. That half is dropped, or it would act on the tail's first
        // character.
        if (amp != std::string::npos && amp + 1 == room) copy.pop_back();
    }
    // This last cut matters only when head and tail are too long by themselves.
    return cut(head + copy + std::string(tail), 79);
}
}  // namespace

std::string helpMenuText(std::string_view title) { return menuText(2632, title, "... F1"); }
std::string aboutMenuText(std::string_view title) { return menuText(2633, title, "...           Ctrl+F1"); }

}  // namespace kz
