/*
 * Builds the settings state of a running program and takes it down again. LoadSettings drives the
 * start: work blocks and paths first, then the international settings, then the defaults that
 * depend on them, then the user interface settings and the last library. SaveSettingsAndFree is
 * its counterpart, writing back what a non-viewer keeps and releasing the PDF driver and the
 * blocks. The free functions at the end turn the user's locale into international settings and
 * hand out temporary file names.
 */
#include "services/doc_settings.h"

#include <langinfo.h>
#include <locale.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/profile/profile.h"
#include "platform/profile/registry.h"

namespace kz {

namespace {

constexpr unsigned kStrUnusableDateFormat = 62110;

// While null, the system's own file limit is used.
int (*g_handleGrant)(int) = nullptr;

// Raises the process's file limit towards the wanted number; answers what
// is granted.
int grantFileHandles(int wanted) {
    // The result is the smaller of the wanted number and the soft limit reached: 100 wanted under
    // a hard limit of 64 gives 64. If the limit can't be read the answer is 0, which makes
    // AllocateWorkBlocks fail.
    if (g_handleGrant) return g_handleGrant(wanted);
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
    if (rl.rlim_cur < static_cast<rlim_t>(wanted)) {
        rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= static_cast<rlim_t>(wanted)
                              ? static_cast<rlim_t>(wanted)
                              : rl.rlim_max;
        // rl takes the raised value only on success, so a refused raise reports the old limit.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    return rl.rlim_cur >= static_cast<rlim_t>(wanted) ? wanted : static_cast<int>(rl.rlim_cur);
}

// The current folder as names are kept (ANSI): the names joined to it (a
// bare control file, report or output named on the command line) are ANSI
// too, and the whole goes to the file system through resolvePath.
std::string currentFolder() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    if (ec) return {};
    std::string s = files::fromNativePath(p);
    // The root folder already ends in a slash and must not get a second one.
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string withSlash(std::string s) {
    // An empty folder stays empty; a slash added to it would name the root.
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// Whether a file can be made in the folder (made and deleted at once).
bool folderTakesFiles(const std::string& folder) {
    const std::string probe = withSlash(folder) + "KqdWrite.$$$";
    // O_EXCL makes the probe fail if a file of that name exists, so a file that was there before
    // is not opened or deleted; the folder then counts as not writable.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The link folder the run-time libraries and the viewer share: the key of
// the edition's link file (kzdlink.ini, or kqdlink.ini for the SQL
// edition); without one the program's folder, unless the SQL viewer can
// make no file there: then the partner suite's private folder, when the
// machine names one.
std::string linkFolder(const ProgramKind& kind, const CExplicitLibraryManager& manager, const std::string& program) {
    // The name serves as file name, section and key alike. The answer may lack a closing slash,
    // which the caller adds.
    const std::string name = kind.sql() ? "kqdlink" : "kzdlink";
    const SettingsFile link(manager.FindSettingsFile(name + ".ini"));
    std::string folder = link.getString(name, name, "", 261);
    if (!folder.empty()) return folder;
    if (kind.sql() && kind.viewer() && !folderTakesFiles(program)) {
        const auto shared =
            registry::Store().getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\KZSOFT\\Office", "TORVAPrivateDir");
        if (shared && !shared->empty()) return *shared;
    }
    return program;
}

}  // namespace

void DocSettings::setHandleGrantForTest(int (*grant)(int)) { g_handleGrant = grant; }

DocSettings::DocSettings(ProgramKind k, const CExplicitLibraryManager& manager)
    : kind(k), manager_(manager), ini_(manager.settingsFile()) {}

DocSettings::~DocSettings() {
    // SaveSettingsAndFree sets pdfDriver to null, so the module is freed here only if that call
    // did not do it.
    if (pdfDriver) freeModule(pdfDriver);
}

int DocSettings::WriteIniInt(std::string_view section, std::string_view key, int value) const {
    return ini_.writeInt(section, key, value) ? 1 : 0;
}

// Answers 1 when the blocks are ready. On too few file handles it shows a message, drops the
// blocks again and answers 0. labelStock stays null in a viewer.
int DocSettings::AllocateWorkBlocks() {
    reportSettings = std::make_unique<ReportSettings>();
    reportPaths = std::make_unique<ReportPaths>();
    if (!kind.viewer()) labelStock = std::make_unique<LabelStockName>();
    programPaths = std::make_unique<ProgramPaths>();

    reportPaths->clear(kPathReportFile);
    reportPaths->clear(kPathSortedRecords);
    ProgramPaths& pp = *programPaths;
    const std::string program = manager_.programFolder();
    pp.set(kProgFolder, program);
    pp.set(kProgStartFolder, currentFolder());
    // The program folder is joined as it stands, so it has to end in a slash.
    std::string dict = program + "zb/";
    if (kind.viewer()) {
        // Only a viewer can have its dictionary folder moved by the settings file; the table and
        // index paths below follow from the folder chosen here.
        std::string configured = ini_.getString("Runtime", "DICTPATH", "", 261);
        if (!configured.empty()) dict = withSlash(configured);
        userId = ini_.getString("Runtime", "DICTID", "ADMIN", 81);
    }
    pp.set(kProgDictFolder, dict);
    pp.set(kProgDictTable, dict + "dictfld.dbf");
    pp.set(kProgDictIndex, dict + "dictfld.cdx");
    pp.set(kProgSharedFolder, withSlash(linkFolder(kind, manager_, program)));

    // The SQL edition uses the wildcards of LIKE and no escape character; the other edition sets
    // only the escape and leaves the two wildcards at their initial values.
    if (kind.sql()) {
        wildcardAny = '%';
        wildcardOne = '_';
        wildcardEscape = '\0';
    } else {
        wildcardEscape = '\\';
    }

    int handles = fileHandlesWanted(ini_.getInt("Special", kind.sql() ? "KQDHANDLES" : "KZDHANDLES", 0));
    fileHandlesGranted = grantFileHandles(handles);
    // 16 handles are held back from the limit on open files, so the smallest accepted grant, 24,
    // leaves 8.
    if (fileHandlesGranted < 24) {
        reportSettings.reset();
        reportPaths.reset();
        labelStock.reset();
        programPaths.reset();
        showMessage(kMsgError, messageText(kMsgInsufficientHandles));
        return 0;
    }
    openFileLimit = fileHandlesGranted - 16;

    if (kind.sql()) {
        // The SQL function-name file is optional: without it the data layer
        // uses generic ODBC, which the user is told.
        std::string sqlIni = manager_.GetSqlSettingsPath();
        if (!files::fileExists(profile::profilePath(sqlIni))) showMessage(kMsgInformation, messageText(1115));
    }
    // Started last, so the failure return above has no loaded driver to release.
    InitPdfDriver();
    return 1;
}

void DocSettings::ReadDefaultSettings() {
    SettingsProblems problems;
    // Needs intl.measure, so ApplyIntlSettings must have run before. Problems are collected during
    // the read and shown once the defaults are in place.
    defaults = readDefaultSettings(ini_, kind.edition, intl.measure, problems);
    for (unsigned id : problems.messages) showMessage(kMsgError, messageText(id));
}

void DocSettings::ApplyIntlSettings() {
    std::string unusable;
    intl = readIntlSettings(&unusable);
    // The notice is made only when the unusable format differs from the one seen last time, so
    // reading the same locale again does not repeat it. A usable format in between clears the
    // memory, and the notice can then come again.
    if (!unusable.empty() && unusable != unusableDateFormat_)
        intlNotice =
            messageText(kStrUnusableDateFormat, {std::string_view(unusable), std::string_view(intl.shortDate)});
    unusableDateFormat_ = unusable;
}

// Loads the PDF driver unless the PDFDriver setting is 0. A driver that is missing or won't load
// is passed over without a message, leaving pdfDriver null.
void DocSettings::InitPdfDriver() {
    if (ini_.getInt("Defaults", "PDFDriver", 1) == 0) return;
    std::string path = manager_.FindLibrary("cdintf.so");
    if (path.find('/') == std::string::npos) return;  // not installed: no PDF driver
    std::string error;
    pdfDriver = loadPlainLibrary(manager_, path, &error);
    if (!pdfDriver) return;
    using InitFn = void* (*)(const char*);
    auto init = reinterpret_cast<InitFn>(moduleSymbol(pdfDriver, "PDFDriverInit"));
    if (!init) {
        // A driver without its start entry is taken as absent.
        freeModule(pdfDriver);
        pdfDriver = nullptr;
        return;
    }
    // The context returned here is what DriverEnd gets at shutdown.
    pdfContext = init(messageText(2647).c_str());
}

int DocSettings::LoadSettings() {
    if (!AllocateWorkBlocks()) return 0;
    ApplyIntlSettings();
    ReadDefaultSettings();
    ui = readUiSettings(ini_, kind.edition);
    reportName = ui.report32;
    std::string libFolder = defaults.libDir;
    // The file check is passed in as a function; the library found becomes the current report file
    // path.
    std::string library = resolveLastLibrary(ui.library32, libFolder, kind.edition,
                                             [](const std::string& p) { return files::fileExists(p); });
    reportPaths->set(kPathReportFile, library);
    // Set only after a complete load, so that SaveSettingsAndFree writes nothing back after a
    // failed start.
    settingsLoaded_ = true;
    return 1;
}

void DocSettings::SaveSettingsAndFree() {
    // The viewers write no setting back.
    if (settingsLoaded_ && !kind.viewer()) {
        // Must run before the blocks are released, because the library path is read from
        // reportPaths.
        writeUiSettings(ini_, ui, reportPaths ? reportPaths->get(kPathReportFile) : std::string_view(), reportName);
    }
    if (pdfDriver) {
        using EndFn = void (*)(void*);
        // DriverEnd lives in the module, so it has to be called before the module is freed.
        if (auto end = reinterpret_cast<EndFn>(moduleSymbol(pdfDriver, "DriverEnd"))) end(pdfContext);
        freeModule(pdfDriver);
        pdfDriver = nullptr;
        pdfContext = nullptr;
    }
    reportSettings.reset();
    reportPaths.reset();
    labelStock.reset();
    programPaths.reset();
    settingsLoaded_ = false;
}

// Translates a strftime format into a date picture: "%d.%m.%Y" gives "dd.MM.yyyy", and "%e/%m/%y"
// gives "d/MM/yy". Other characters are copied, including a lone '%' at the end. One conversion
// outside the five known ones, such as "%b" or "%D", rejects the whole format, as does an empty
// one.
std::optional<std::string> datePictureFromLocaleFormat(std::string_view format) {
    std::string pic;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            pic += format[i];
            continue;
        }
        switch (format[++i]) {
        case 'd': pic += "dd"; break;
        case 'e': pic += "d"; break;
        case 'm': pic += "MM"; break;
        case 'y': pic += "yy"; break;
        case 'Y': pic += "yyyy"; break;
        default: return std::nullopt;  // a name of a day or month, an era...
        }
    }
    if (pic.empty()) return std::nullopt;
    return pic;
}

IntlSettings readIntlSettings(std::string* unusable) {
    // The user's locale, read without changing the process locale.
    std::map<std::string, std::string, std::less<>> fromLocale;
    // If no locale can be made, the map stays empty and only win.ini and the defaults count.
    if (locale_t loc = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr))) {
        auto item = [&](nl_item it) { return std::string(::nl_langinfo_l(it, loc)); };
        std::string radix = item(RADIXCHAR), thou = item(THOUSEP);
        // A separator is taken only if it is a single byte; a longer one, such as a UTF-8 no-break
        // space, is left to the defaults.
        if (radix.size() == 1) fromLocale["sDecimal"] = radix;
        if (thou.size() == 1) fromLocale["sThousand"] = thou;
        std::string am = item(AM_STR), pm = item(PM_STR);
        if (!am.empty()) fromLocale["s1159"] = am;
        if (!pm.empty()) fromLocale["s2359"] = pm;
        std::string tfmt = item(T_FMT);
        // %H:%M:%S style: the separator after the hours and the clock.
        if (tfmt.size() >= 3 && tfmt[0] == '%' && (tfmt[1] == 'H' || tfmt[1] == 'I')) {
            if (tfmt[2] != '%') fromLocale["sTime"] = std::string(1, tfmt[2]);
            fromLocale["iTime"] = tfmt[1] == 'H' ? "1" : "0";
        }
        std::string crncy = item(CRNCYSTR);
        // A leading '-' puts the symbol before the amount, '+' after it.
        if (crncy.size() > 1 && (crncy[0] == '-' || crncy[0] == '+')) {
            // "-$" gives the symbol "$" with iCurrency "0".
            fromLocale["sCurrency"] = crncy.substr(1);
            fromLocale["iCurrency"] = crncy[0] == '-' ? "0" : "1";
        }
        const std::string dfmt = item(D_FMT);
        if (!dfmt.empty()) {
            // A format that can't be translated leaves sShortDate unset and is handed back raw, so
            // that the caller can name it to the user.
            if (const auto pic = datePictureFromLocaleFormat(dfmt))
                fromLocale["sShortDate"] = *pic;
            else if (unusable)
                *unusable = dfmt;
        }
#ifdef _NL_MEASUREMENT_MEASUREMENT
        const char* m = ::nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
        // The item is a byte value and not a digit character: 2 stands for US customary units,
        // anything else is taken as metric.
        if (m) fromLocale["iMeasure"] = m[0] == 2 ? "1" : "0";
#endif
        ::freelocale(loc);
        // The C locale speaks for no user: keep the defaults.
        const char* name = ::getenv("LC_ALL");
        // LC_ALL outranks LANG, and an empty variable counts as unset.
        if (!name || !*name) name = ::getenv("LANG");
        if (!name || !*name || std::string_view(name) == "C" || std::string_view(name) == "POSIX" ||
            std::string_view(name).rfind("C.", 0) == 0) {
            // Everything gathered is dropped, along with the unusable format, so no notice appears
            // for a user who chose no locale. Names such as "C.UTF-8" fall under this too.
            fromLocale.clear();
            if (unusable) unusable->clear();
        }
    }
    const std::string winIni = profile::winIniPath().string();
    return intlSettingsFrom([&](std::string_view key) -> std::optional<std::string> {
        // The choice is made key by key: win.ini comes first, then the locale, and with neither
        // intlSettingsFrom is told there is no value. Testing for the key lets an entry that is
        // present but empty still override the locale.
        if (profile::hasKey(winIni, "intl", key)) return profile::getString(winIni, "intl", key);
        auto it = fromLocale.find(key);
        if (it != fromLocale.end()) return it->second;
        return std::nullopt;
    });
}

// Gives one name per extension for the life of the process: the first call creates the file, later
// calls return the same name. The file is closed but left on disk, which keeps the name taken.
std::string makeTempFileName(std::string_view extension) {
    static std::map<std::string, std::string, std::less<>> names;
    auto it = names.find(extension);
    if (it != names.end()) return it->second;
    auto file = files::createWorkFile("KZD", extension);
    // A failure is not remembered, so the next call with this extension tries again.
    if (!file) return {};
    ::close(file->fd);
    std::string name = file->path.string();
    names.emplace(std::string(extension), name);
    return name;
}

}  // namespace kz
