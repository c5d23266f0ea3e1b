/*
 * Carries one set of values, v_, between the settings files, the window, the run-time library and
 * the files of a shortcut. start comes first: it resets the values and selects an edition, and
 * selectEdition loads that edition's settings and library. From then on v_.xbase decides which
 * library, sections and captions are used, so the open report in handle_ belongs to that edition's
 * library. runtimeReady_ gates choosing and running a report, while creating a shortcut works
 * without the library. Failures are shown in message boxes, not returned to the window.
 */
#include "programs/kzicon/shortcut_maker.h"

#include <unistd.h>

#include <cctype>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/profile/profile.h"
#include "programs/kzicon/shortcut_files.h"

namespace kz::kzicon {

namespace {

// Values are read as into a buffer of 255 characters.
constexpr std::size_t kValueBuffer = 255;

// Changes the ASCII letters only, whatever the locale; an accented Windows-1252 letter keeps its
// byte.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A box with the OK button only and, as every box of the program, no icon.
void box(std::string_view text, std::string_view caption) {
    showMessageCaptioned(kMsgInformation | kMsgNoIcon, text, caption);
}

// What stands at a path: a file that opens for reading, as the viewer
// would read it, or the true reason it is none. A pipe or device never
// blocks the test, and nothing is read.
enum class Found { Nothing, File, NotAFile, TooLarge };
Found fileFound(const std::string& path) {
    const std::filesystem::path native = files::resolvePath(path);
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(native, ec);
    // A path whose status cannot be read also ends here: its type is then unknown, and exists
    // answers false for that.
    if (!std::filesystem::exists(st)) return Found::Nothing;
    std::uint64_t size = 0;
    const int fd = files::openRegularFile(native, &size);
    // The status taken before the open tells the failures apart: a folder gives NotAFile, a
    // regular file that does not open gives Nothing.
    if (fd < 0) return std::filesystem::is_regular_file(st) ? Found::Nothing : Found::NotAFile;
    ::close(fd);
    return size > files::kWholeFileLimit ? Found::TooLarge : Found::File;
}

}  // namespace

// Both tables are filled by position, so a field added to EditionNames needs its text at the same
// place in each. They are static, so a reference held by a caller stays valid.
const EditionNames& editionNames(bool xbase) {
    static const EditionNames x{"XBASEOptions", "XBASEFiles",  "XBASEIcons", "kzdrun",
                                "KZD.INI",      "KZD Reports", "KZICON",     "K&Z Xbase"};
    static const EditionNames s{"SQLOptions", "SQLFiles",    "SQLIcons", "kqdrun",
                                "KQD.INI",    "KQD Reports", "DUVUVER",  "K&Z SQL"};
    return xbase ? x : s;
}

ShortcutMaker::ShortcutMaker(std::filesystem::path programFolder) : programFolder_(std::move(programFolder)) {}

ShortcutMaker::~ShortcutMaker() = default;

// The default is empty, so callers treat a missing key and an empty value alike.
std::string ShortcutMaker::read(const char* section, const char* key) const {
    return profile::getString(kSettingsFile, section, key, {}, kValueBuffer);
}

void ShortcutMaker::write(const char* section, const char* key, const std::string& value) const {
    profile::writeString(kSettingsFile, section, key, value);
}

// Both program directories are read once here and kept, so a later change of edition shows the
// directory as it stood at the start, unless restored settings replace it.
void ShortcutMaker::start() {
    v_ = ShortcutValues();
    reportTyped_ = false;
    xbaseProgDir_ = profile::getString("KZD.INI", "Defaults", "ProgDir32", {}, kValueBuffer);
    sqlProgDir_ = profile::getString("KQD.INI", "Defaults", "ProgDir32", {}, kValueBuffer);
    const std::string version = read("Version", "Xbase");
    // Must be set before the call below: otherwise selectEdition would first write the fresh
    // defaults over the settings stored by the last session.
    firstSwitch_ = true;
    selectEdition(version.empty() || version == "T");
}

void ShortcutMaker::selectEdition(bool xbase) {
    if (!firstSwitch_) writeSettings();
    // The report of the edition being left ends in that edition's library.
    if (handle_ > 0) {
        if (library().loaded()) library().endReport(handle_);
        handle_ = 0;
    }
    v_.xbase = xbase;
    firstSwitch_ = false;
    const EditionNames& names = editionNames(xbase);
    // Comes before the restore, which may replace it with the directory saved in the shortcut
    // maker's own settings.
    showProgramDir(xbase ? xbaseProgDir_ : sqlProgDir_);
    // The stored flag decides; the menu's check mark (the flag written
    // later) stays as the user set it.
    if (read(names.options, "RestoreFlag") == "T")
        restoreSettings();
    else
        clearReportSettings();
    // Stays false on each failure below, so the report commands refuse to run while the window's
    // other values remain usable.
    runtimeReady_ = false;
    runapi::RuntimeLibrary& lib = library();
    if (!lib.load()) {
        box("Unable to locate or run K&Z Runtime DLL (" + lib.fileName() + ")", names.dllCaption);
        return;
    }
    // Zero means failure here, as it does for the other library calls whose result is tested in
    // this class, apart from load.
    if (lib.initRuntimeInstance() != 0) {
        runtimeReady_ = true;
    } else {
        fetchRuntimeError();
        box(errorText_, "ERROR");
    }
}

// Takes the stored folder only if it exists now; an empty text or a folder since removed gives the
// program's own folder.
void ShortcutMaker::showProgramDir(const std::string& stored) {
    const std::string folder = trimBlanks(stored);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(files::resolvePath(folder), ec))
        v_.programDir = folder;
    else
        v_.programDir = files::fromNativePath(programFolder_);
}

// Clears only what describes one report and resets the group to the edition's default. Library,
// prompts, destination and flags keep their values.
void ShortcutMaker::clearReportSettings() {
    reportBox_.clear();
    v_.report.clear();
    v_.title.clear();
    v_.controlFile.clear();
    v_.shortcutName.clear();
    v_.group = editionNames(v_.xbase).group;
}

// Reads the values in an order that matters, because two of the setters have side effects:
// setReportText derives a title, a shortcut name and a control file, and setTitle sets the status.
// The stored values are read after them and so win.
void ShortcutMaker::restoreSettings() {
    const EditionNames& n = editionNames(v_.xbase);
    v_.library = trimBlanks(read(n.files, "Library"));
    setReportText(read(n.files, "Report"));
    showProgramDir(read(n.files, "ProgDir32"));
    v_.controlFile = read(n.files, "ControlFile");
    v_.shortcutName = read(n.icons, "IconPath");
    v_.group = read(n.icons, "GroupName");
    if (v_.group.empty()) v_.group = n.group;
    setTitle(read(n.options, "Title"));
    v_.status = read(n.options, "Status");
    // Accepts only "T" or "F"; with a missing or odd entry the flag keeps its present value.
    auto flag = [&](const char* key, std::string& into) {
        const std::string f = read(n.options, key);
        if (f == "T" || f == "F") into = f;
    };
    flag("RestoreFlag", v_.restoreFlag);
    flag("SaveFlag", v_.saveFlag);
    flag("ChangeFlag", v_.changeFlag);
    v_.printerPrompt = read(n.options, "WPTR") == "?" ? "?" : "";
    v_.queryPrompt = read(n.options, "Query") == "?" ? "?" : "";
    if (v_.xbase) v_.scopePrompt = read(n.options, "Scope") == "?" ? "?" : "";
    const std::string printer = read(n.options, "Printer");
    // Anything but the two known marks becomes empty, which means printing without preview.
    v_.destination = printer == "?" || printer == "D" ? printer : "";
}

void ShortcutMaker::saveSettings() { writeSettings(); }

// Writes under the edition in v_.xbase. The two flags and the edition are written in any case,
// since the next start needs them; the rest is written only while the save flag is "T", so
// switching it off leaves the earlier stored values as they were.
void ShortcutMaker::writeSettings() {
    const EditionNames& n = editionNames(v_.xbase);
    write(n.options, "SaveFlag", v_.saveFlag);
    write(n.options, "RestoreFlag", v_.restoreFlag);
    write("Version", "Xbase", v_.xbase ? "T" : "F");
    if (v_.saveFlag != "T") return;
    write(n.files, "Library", v_.library);
    write(n.files, "Report", v_.report);
    write(n.files, "ProgDir32", v_.programDir);
    write(n.files, "ControlFile", v_.controlFile);
    write(n.options, "Printer", v_.destination);
    write(n.options, "Title", v_.title);
    write(n.options, "Status", v_.status);
    write(n.options, "WPTR", v_.printerPrompt);
    write(n.options, "Query", v_.queryPrompt);
    if (v_.xbase) write(n.options, "Scope", v_.scopePrompt);
    write(n.options, "ChangeFlag", v_.changeFlag);
    write(n.icons, "IconPath", v_.shortcutName);
    write(n.icons, "GroupName", v_.group);
}

void ShortcutMaker::toggleChangeFlag() { v_.changeFlag = v_.changeFlag == "T" ? "F" : "T"; }
void ShortcutMaker::toggleSaveFlag() { v_.saveFlag = v_.saveFlag == "T" ? "F" : "T"; }
// Written at once because selectEdition decides by the stored flag, not by the one in v_.
void ShortcutMaker::toggleRestoreFlag() {
    v_.restoreFlag = v_.restoreFlag == "T" ? "F" : "T";
    write(editionNames(v_.xbase).options, "RestoreFlag", v_.restoreFlag);
}

void ShortcutMaker::setTitle(const std::string& text) {
    v_.title = text;
    v_.status = "T";
}

// Keeps the text as typed for the box and a trimmed copy for use. reportTyped_ makes the next run
// open the report by this name instead of using the open handle.
void ShortcutMaker::setReportText(const std::string& text) {
    reportBox_ = text;
    v_.report = trimBlanks(text);
    reportTyped_ = true;
    deriveShortcutNames();
}

// Fills title, shortcut name and control file from the report's name. With the change flag "T"
// they follow each new name; otherwise only empty ones are filled, so names the user typed
// survive.
void ShortcutMaker::deriveShortcutNames() {
    const std::string n = trimBlanks(reportBox_);
    // The base name: after the last folder separator, before the first
    // point after it, a trailing ".KZD" cut when the point lies in a folder.
    std::size_t start = 0;
    if (const std::size_t sep = n.find_last_of("\\/"); sep != std::string::npos) start = sep + 1;
    std::size_t dot = n.find('.');
    if (dot == std::string::npos || dot < start) dot = n.size();
    // Example: in "C:\A.B\SALES.KZD" the first point lies before the file name, so dot is moved to
    // the end, 16, then back to 12, and the base is "SALES". The match is for capitals only.
    if (n.size() > 4 && dot >= 4 && n.compare(dot - 4, 4, ".KZD") == 0) dot -= 4;
    const std::string base = dot > start ? trimBlanks(n.substr(start, dot - start)) : std::string();
    if (v_.title.empty()) setTitle(base);
    const bool change = v_.changeFlag == "T";
    if ((change || v_.shortcutName.empty()) && !n.empty()) {
        std::string name = base;
        for (char& c : name)
            if (c == '(' || c == ')' || c == ',') c = ' ';
        v_.shortcutName = name;
    }
    if ((change || v_.controlFile.empty()) && !base.empty()) {
        // Example: "Sales by Region" is cut to "Sales by", raised to "SALES BY", and gives
        // "SALES_BY.KZS", the blank being one of the replaced characters.
        std::string file = upper(base.substr(0, 8));
        for (char& c : file)
            if (std::string_view("(* .\\)/[]:?<>+=,;-&").find(c) != std::string_view::npos) c = '_';
        v_.controlFile = trimBlanks(file) + ".KZS";
    }
    // An empty title was already filled above, so in effect this replaces an existing one when the
    // change flag is "T".
    if ((change || v_.title.empty()) && !base.empty()) setTitle(base);
}

// Leaves the library's message in errorText_ and its class in errorClass_. Without a loaded
// library the text is empty and the class keeps its old value.
bool ShortcutMaker::fetchRuntimeError() {
    errorText_.clear();
    if (!library().loaded()) return false;
    std::string text;
    const bool pending = library().getErrorInfo(handle_, text, errorClass_) != 0;
    // Going through c_str cuts the text at its first NUL, dropping any rest of the buffer.
    errorText_ = text.c_str();
    return pending;
}

void ShortcutMaker::chooseReport() {
    std::string libraryBuffer(KZRPT_NAME_SIZE, '\0'), reportBuffer(KZRPT_NAME_SIZE, '\0'), dataSource;
    if (!runtimeReady_) {
        box("Could not execute Runtime DLL for list of reports", "ERROR");
        return;
    }
    runapi::RuntimeLibrary& lib = library();
    // A failed end is reported but does not stop the new choice.
    if (handle_ > 0 && lib.endReport(handle_) == 0) {
        fetchRuntimeError();
        box(errorText_, "KZICON");
    }
    handle_ = lib.chooseReport(kCallerName, libraryBuffer, reportBuffer, "", "", dataSource);
    if (handle_ == 0) {
        // Cleared first, so that an 'L' left by an earlier error cannot make a cancelled choice
        // look like an unreadable report.
        errorClass_ = 0;
        fetchRuntimeError();
        // A choice the user cancelled says nothing; a report that cannot be
        // read says why.
        if (errorClass_ == 'L') box(errorText_, "ERROR");
        return;
    }
    v_.library = trimBlanks(libraryBuffer.c_str());
    // This also marks the report as typed, so the next run ends the handle just obtained and opens
    // the report again by name.
    setReportText(trimBlanks(reportBuffer.c_str()));
}

void ShortcutMaker::runReport() {
    const EditionNames& names = editionNames(v_.xbase);
    if (!runtimeReady_) {
        box("Could not initialize runtime - cannot execute report", "KZICON");
        return;
    }
    runapi::RuntimeLibrary& lib = library();
    lib.resetErrorInfo(handle_);
    // A second run with an unchanged name skips this block and uses the handle again.
    if (handle_ == 0 || reportTyped_) {
        // The report as named in the window; the handle a choice left is
        // ended first, so that no report stays open unused.
        if (handle_ > 0) lib.endReport(handle_);
        // Buffers of the names and their NUL.
        std::string libraryName = trimBlanks(v_.library) + '\0', reportName = trimBlanks(v_.report) + '\0', dataSource;
        handle_ = lib.chooseReport(kCallerName, libraryName, reportName, "", "", dataSource);
        reportTyped_ = false;
        if (handle_ == 0) {
            fetchRuntimeError();
            box(errorText_, names.runCaption);
            return;
        }
    }
    // The options are set before each run, not only after an open, as the user may have changed
    // them while the handle stayed open.
    lib.setOutputDest(handle_, v_.destination);
    lib.setWinTitle(handle_, v_.title);
    lib.setPrinter(handle_, v_.printerPrompt);
    lib.setFilterUsage(handle_, v_.queryPrompt == "?" ? '?' : ' ');
    if (v_.xbase) lib.setScopeUsage(handle_, v_.scopePrompt == "?" ? '?' : ' ');
    // As the shortcut's control file says (RI_DISPERR=T): a person is at the
    // screen, so the viewer shows its errors and may ask (the preview where
    // no printer is set up).
    lib.setDisplayErrors(handle_, 1);
    std::string message;
    char outcome = 0;
    if (lib.execRuntime(handle_, outcome, message) == 0)
        box("Error running report " + trimBlanks(message.c_str()), names.runCaption);
}

// Does every check and question before the first write, so a refusal or a Cancel leaves the files
// untouched. The control file is written first and the desktop entry last, since the entry points
// to it.
void ShortcutMaker::createShortcut() {
    // Emptied at once, so that after a failed attempt lastEntry does not give the path of an
    // earlier one.
    lastEntry_.clear();
    if (v_.group.empty()) {
        box("Invalid Program Group", "ERROR");
        return;
    }
    if (v_.controlFile.empty()) {
        box("Invalid Control File Name", "Error");
        return;
    }
    const EditionNames& names = editionNames(v_.xbase);
    const std::string viewer = viewerPathOf(v_);
    const std::string control = controlPathOf(v_);
    const std::vector<std::string> lines = controlFileLines(v_);
    // Outside text (a report's folder or file name, a typed box) cannot
    // steer the files: a line break in a value would add keys of its own.
    for (const std::string& line : lines) {
        if (holdsControlCharacter(line)) {
            box("The value of " + line.substr(0, line.find('=')) +
                    " holds a line break or another control character: nothing was written",
                "Error");
            return;
        }
    }
    const std::pair<const char*, const std::string&> named[] = {
        {"The viewer's path", viewer}, {"The control file's path", control}, {"The shortcut name", v_.shortcutName}};
    for (const auto& [what, text] : named) {
        if (holdsControlCharacter(text)) {
            box(std::string(what) + " holds a line break or another control character: nothing was written", "Error");
            return;
        }
    }
    // A missing viewer is only a warning: the user may make the shortcut now and install the
    // viewer later.
    if (fileFound(viewer) != Found::File &&
        showMessageCaptioned(
            kMsgQuestionYes | kMsgNoIcon,
            std::string(names.viewer) + " doesn't exist in " + trimBlanks(v_.programDir) + " - generate icon anyway?",
            "Warning") != kIdYes)
        return;
    switch (fileFound(control)) {
    case Found::Nothing: break;
    case Found::NotAFile: box(control + " is not a file", "Error"); return;
    case Found::TooLarge: box(control + " is too large", "Error"); return;
    case Found::File:
        if (showMessageCaptioned(kMsgOkCancel | kMsgNoIcon, "Control File Already Exists - Click OK to Overwrite",
                                 "Warning") != kIdOk)
            return;
        break;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::string why;
    // A shortcut to a control file that is not there would only fail later.
    if (!files::writeFileAtomic(files::resolvePath(control), text, &why)) {
        box("Cannot write the control file " + control + (why.empty() ? "" : ": " + why), "Error");
        return;
    }
    if (v_.shortcutName.empty()) v_.shortcutName = reportBox_;
    DesktopEntry entry;
    entry.name = v_.shortcutName.empty() ? std::string(names.viewer) : v_.shortcutName;
    entry.comment = "Runs the report " + (v_.report.empty() ? entry.name : v_.report);
    // The switch and the path form one argument with no blank between, such as /T/opt/k/SALES.KZS
    // for the Xbase edition.
    entry.exec = {files::fromNativePath(files::resolvePath(viewer)),
                  std::string(v_.xbase ? "/T" : "/TT") + files::fromNativePath(files::resolvePath(control))};
    auto written = writeDesktopEntry(applicationsFolder(), v_.group, entry, &why);
    if (!written) {
        box("Cannot Create Specified Icon", "Error");
        return;
    }
    lastEntry_ = *written;
}

// Settings are saved even when the library never ran. The report is ended before the instance it
// was opened in, and an error in either step is shown without stopping the rest.
void ShortcutMaker::exitButton() {
    saveSettings();
    if (!runtimeReady_) return;
    runapi::RuntimeLibrary& lib = library();
    if (handle_ > 0 && lib.endReport(handle_) == 0) {
        fetchRuntimeError();
        box(errorText_, "KZICON");
    }
    handle_ = 0;
    if (lib.endRuntimeInstance() == 0) {
        fetchRuntimeError();
        box(errorText_, "KZICON");
    }
    // A further call then saves the settings again but does not end the instance twice.
    runtimeReady_ = false;
}

}  // namespace kz::kzicon
