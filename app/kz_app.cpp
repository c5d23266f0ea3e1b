#include "app/kz_app.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/app_strings.h"
#include "app/catalogue_listing.h"
#include "app/designer_print.h"
#include "app/main_frame.h"
#include "app/wizard_handover.h"
#include "app/old_report_font_source.h"
#include "app/record_model_setup.h"
#include "dialogs/fields/tag_asking_locator.h"
#include "dialogs/shell/library_dialogs.h"
#include "dialogs/sql/logon_dialog.h"
#include "dialogs/sql/query_definition.h"
#include "dialogs/sql/reselect_table.h"
#include "dialogs/sql/sql_preferences.h"
#include "chart/chart_record_codec.h"
#include "viewer/viewer_command_line.h"
#include "document/catalogue_step.h"
#include "viewer/viewer_exit.h"
#include "document/doc_strings.h"
#include "document/label_stocks.h"
#include "document/kz_doc.h"
#include "document/template_reports.h"
#include "document/repio.h"
#include "export/kz_export.h"
#include "services/collation.h"
#include "platform/codepage/outside_text.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "services/settings.h"
#include "services/settings_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/unreadable_file.h"
#include "platform/files/path_names.h"
#include "platform/storage/compound_file.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/screen_metrics.h"
#include "platform/profile/registry.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "model/composite.h"
#include "sql/sql_tables.h"
#include "xbase/index/sort_order_file.h"

namespace kz {

namespace {

// While it lives, the program's messages are kept (into a list) rather than
// shown; with no list it changes nothing. With onlyNotices it keeps the
// informational messages alone and shows the others as before.
class KeptMessages {
public:
    explicit KeptMessages(std::vector<std::string>* into, bool onlyNotices = false) : kept_(into != nullptr) {
        if (kept_)
            outer_ = kz::setMessageHandler([this, into, onlyNotices](int type, std::string_view text) {
                if (onlyNotices && (type & 0xFF) != kz::kMsgInformation) return passOn(type, text);
                into->emplace_back(text);
                return 0;
            });
    }
    ~KeptMessages() {
        if (kept_) kz::setMessageHandler(std::move(outer_));
    }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;

private:
    // A message not kept goes where it would have gone without this.
    int passOn(int type, std::string_view text) {
        kz::MessageHandler self = kz::setMessageHandler(outer_);
        const int result = kz::showMessage(type, text);
        kz::setMessageHandler(std::move(self));
        return result;
    }
    bool kept_;
    kz::MessageHandler outer_;
};

CKzApp* g_app = nullptr;

// Starting the window system: Qt's own words while it comes up are held
// back, and when it cannot (no display named, or one that cannot be
// reached) Qt would abort the program; the program says so in its own
// words and ends with a status instead.
constexpr int kNoDisplayStatus = 2;
std::string g_programName;
std::vector<QString> g_heldTexts;
QtMessageHandler g_previousHandler = nullptr;

bool unsetVariable(const char* name) {
    const char* v = std::getenv(name);
    return !v || !*v;
}

void startingWindowSystem(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        g_heldTexts.push_back(qFormatLogMessage(type, context, text));
        return;
    }
    if (unsetVariable("DISPLAY") && unsetVariable("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "%s: no display to show its window on: DISPLAY is not set (start it at a desktop)\n",
                     g_programName.c_str());
    else
        std::fprintf(stderr, "%s: the display \"%s\" cannot be reached to show its window on\n", g_programName.c_str(),
                     unsetVariable("DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : std::getenv("DISPLAY"));
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
}

// The question for a gone tag, centred over the frame, with the text that
// says so on the frame's status line while it is open; in the SQL edition
// also the table list for a table a report's data source cannot open.
class FrameTagLocator : public kz::fields::TagAskingFileLocator, public kz::sql::TableChooser {
public:
    FrameTagLocator(kz::CKzComposite& model, std::function<std::string(unsigned)> filterText, kz::CMainFrame* frame,
                    std::string settingsFile)
        : TagAskingFileLocator(model, std::move(filterText)),
          model_(model),
          frame_(frame),
          settingsFile_(std::move(settingsFile)) {
        setOwner(frame);
    }

    // A table of the SQL edition's report that cannot be opened: another
    // one from the data source's table list.
    std::optional<std::string> reselectTable(const std::string& table, bool master, bool statement) override {
        kz::sql::SqlTables* tables = kz::sql::SqlTables::of(model_);
        if (!tables) return std::nullopt;
        return kz::sqldlg::reselectTable(frame_, tables->session(), table, master, statement);
    }

    // Options > Data Source decides whether opened reports keep to their
    // own data source (read each time: the dialog may have changed it).
    bool alwaysUseSameDataSource() const override {
        return kz::sqldlg::readDataSourcePrefs(kz::SettingsFile(settingsFile_)).readReportAlwaysUseSameDs;
    }

    kz::sql::DataSourceChoice chooseDataSource() override {
        kz::sql::SqlTables* tables = kz::sql::SqlTables::of(model_);
        if (!tables) return kz::sql::DataSourceChoice::Cancelled;
        return kz::sqldlg::chooseReadDataSource(frame_, tables->session());
    }

    void showPath(const std::string& path) override { showStatus(path); }

protected:
    void showStatus(const std::string& text) override {
        if (frame_) frame_->SetStatusText(kz::ui::toQt(text));
    }

private:
    kz::CKzComposite& model_;
    kz::CMainFrame* frame_;
    std::string settingsFile_;
};

const char* programName(const kz::ProgramKind& kind) {
    return kind.viewer() ? (kind.sql() ? "kqdrun" : "kzdrun") : (kind.sql() ? "kqd" : "kzd");
}

std::string appPathsKey(const kz::ProgramKind& kind) {
    return std::string("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
           programName(kind);
}

std::string registeredAppPathsFolder(const kz::ProgramKind& kind) {
    kz::registry::Store store;
    auto path = store.getString(appPathsKey(kind), "Path");
    return path ? *path : std::string();
}

}  // namespace

CKzApp::CKzApp(kz::ProgramKind k, std::string programFolder)
    : kind(k),
      libraryManager_(k, programFolder.empty() ? kz::CExplicitLibraryManager::runningProgramFolder() : programFolder,
                      registeredAppPathsFolder(k)) {
    g_app = this;
}

CKzApp::~CKzApp() {
    frame_.reset();  // runs the destroy steps when start-up left the frame
    ShutDown();
    if (fileDialogs_ && &kz::fileDialogs() == fileDialogs_.get()) kz::setFileDialogs(nullptr);
    if (catalogue_ && &kz::doc::catalogueStep() == catalogue_.get()) kz::doc::setCatalogueStep(nullptr);
    if (g_app == this) g_app = nullptr;
}

kz::ReportPaths& CKzApp::reportPaths() { return doc_ ? doc_->paths : *settings_->reportPaths; }

bool CKzApp::CreateDocument() {
    // The document with its summary object, its record model and its export
    // settings.
    doc_ = std::make_unique<CKzDoc>();
    auto* model = new (std::nothrow) kz::CKzComposite();
    auto* exportSettings = new (std::nothrow) kz::CKzExport(doc_.get());
    if (!doc_->RepIO() || !model || !exportSettings) {
        delete model;
        delete exportSettings;
        kz::showMessage(kz::kMsgError, kz::messageText(kz::kMsgInsufficientMemory));
        doc_.reset();
        return false;
    }
    doc_->SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    doc_->SetExport(exportSettings, [](kz::CKzExport* x) { delete x; });
    if (!kind.viewer()) {
        // The library dialog's prompts go to the frame's status bar.
        struct FrameLibraryDialog : kz::shell::LibraryOpenDialog {
            explicit FrameLibraryDialog(CKzApp& app) : app_(app) {}
            void showStatus(const std::string& text) override {
                if (CMainFrame* frame = app_.mainFrame()) frame->SetStatusText(kz::ui::toQt(text));
            }
            CKzApp& app_;
        };
        libraryDialog_ = std::make_unique<FrameLibraryDialog>(*this);
        doc_->libraryChooser = libraryDialog_.get();
        // A report stored in its own file goes on the recent-file list
        // whatever asked for the save (File > Save, or the question before
        // New, Open, Close or Exit), then to the catalogue's listing.
        struct SavedReportStep : kz::ListingCatalogueStep {
            explicit SavedReportStep(CKzApp& app) : ListingCatalogueStep(app), app_(app) {}
            void reportSaved(CKzDoc& doc) override {
                if (CMainFrame* frame = app_.mainFrame()) frame->ReportSaved();
                ListingCatalogueStep::reportSaved(doc);
            }
            CKzApp& app_;
        };
        catalogue_ = std::make_unique<SavedReportStep>(*this);
        kz::doc::setCatalogueStep(catalogue_.get());
    }
    doc_->SetExportSettingsStore(*exportSettings);
    exportSettings->ResetToDefaults();
    kz::connectRecordModel(*doc_, *model, kind.edition);
    doc_->chartRecords = &kz::chart::chartRecordCodec();
    if (!oldReportFonts_)
        oldReportFonts_ = std::make_unique<kz::MachineOldReportFonts>(libraryManager_.GetFontInfoIniPath());
    doc_->oldReportFonts = oldReportFonts_.get();
    if (kind.sql()) doc_->Library().setDefaultExtension("QV6");
    // A designer asks for a file a report names that moved; a viewer
    // reports it and stops.
    if (!kind.viewer()) {
        // The locate dialogs take the filters the settings give.
        // A saved index tag that is gone is chosen again in "DGetTag".
        auto locator = std::make_unique<FrameTagLocator>(
            *model, [doc = doc_.get()](unsigned id) { return doc->GetFilterText(id); }, frame_.get(),
            libraryManager_.settingsFile());
        doc_->fileLocator = locator.get();
        if (kz::sql::SqlTables* tables = kz::sql::SqlTables::of(*model)) {
            tables->setTableChooser(*locator);
            // A data source that wants a logon asks for it in the logon dialog.
            tables->session().setLogonPrompt(kz::sqldlg::logonDialogPrompt());
        }
        fileLocator_ = std::move(locator);
    }
    setActiveDocument(doc_.get());
    return true;
}

CKzApp* CKzApp::instance() { return g_app; }

bool CKzApp::InitInstance(const std::vector<std::string>& args, int showCommand) {
    appSettings_ = kz::readAppSettings(kz::SettingsFile(libraryManager_.settingsFile()), kind.edition);
    const kz::AppSettings& app = appSettings_;
    windowTitle = app.windowTitle;
    helpMenuText = kz::helpMenuText(windowTitle);
    aboutMenuText = kz::aboutMenuText(windowTitle);
    librarian = app.librarian ? 1 : 0;

    // The message box and dialogs of the program, owned by the main frame
    // and captioned with the window title.
    if (unattended && kind.viewer()) {
        // A viewer with no screen (a scheduled job) never waits: a box is
        // answered by Cancel where it has one, else by its default button,
        // and a dialog is cancelled; what they said goes to standard error
        // (the run's messages reach the run status besides).
        kz::setMessageHandler([](int type, std::string_view text) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
            const bool hasCancel = type == kz::kMsgYesNoCancel || type == kz::kMsgOkCancel;
            return hasCancel ? static_cast<int>(kz::kIdCancel) : kz::ui::messageDefaultButton(type);
        });
        kz::setDialogHandler([](std::string_view name, const kz::DialogProc&, std::intptr_t) {
            std::fprintf(stderr, "%.*s: no screen to show the dialog on; cancelled\n", static_cast<int>(name.size()),
                         name.data());
            return kz::kIdDlgCancel;
        });
    } else if (unattended) {
        // Nobody is there to answer a box: messages go to standard error.
        kz::setMessageHandler([](int, std::string_view text) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
            return static_cast<int>(kz::kIdCancel);
        });
    } else {
        kz::ui::installMessageHandler([] { return g_app ? static_cast<QWidget*>(g_app->mainFrame()) : nullptr; },
                                      [] { return g_app ? g_app->windowTitle : std::string(); });
        kz::ui::installDialogHandler([] { return g_app ? static_cast<QWidget*>(g_app->mainFrame()) : nullptr; });
        fileDialogs_ = std::make_unique<kz::ui::QtFileDialogs>(
            [] { return g_app ? static_cast<QWidget*>(g_app->mainFrame()) : nullptr; });
        kz::setFileDialogs(fileDialogs_.get());
    }
    kz::ui::installWaitCursor();

    RegisterAppPath();
    if (!app.showSplash) splashEnabled = 0;
    newShell = 1;

    settings_ = std::make_unique<kz::DocSettings>(kind, libraryManager_);
    frame_ = std::make_unique<CMainFrame>(*this);  // hidden until placed
    if (!CreateDocument()) {
        frame_.reset();
        return false;
    }
    showCommand_ = showCommand;
    if (!StartUp(kz::joinArgv(args), showCommand)) {
        frame_.reset();  // the destroy handler writes back what was read
        return false;
    }
    return true;
}

bool CKzApp::StartUp(const std::string& commandLine, int showCommand) {
    if (kind.sql()) {
        kz::registry::Store store;
        auto owner = store.getString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kzsoft\\Office", "RegisteredOwner");
        userName = owner && owner->size() < 64 ? *owner : std::string();
    } else {
        userName = appSettings_.userName;
    }

    // Settings (the screen first: the unit conversions need its resolution).
    const kz::gdi::ScreenMetrics screen = kz::gdi::screenMetrics();
    colourDisplay = screen.colour() ? 1 : 0;
    pixelsPerInchX = static_cast<std::uint16_t>(screen.pixelsPerInchX);
    pixelsPerInchY = static_cast<std::uint16_t>(screen.pixelsPerInchY);
    // A viewer keeps the settings' notices for its run, which shows them
    // only when someone is there to read a box.
    {
        const KeptMessages kept(kind.viewer() ? &startupNotices_ : nullptr, true);
        if (!settings_->LoadSettings()) return false;
    }
    TellIntlNotice();
    CKzDoc& doc = *doc_;
    // The user is the author and last author of the reports made here.
    if (CKzRepIO* io = doc.RepIO()) {
        io->defaultAuthor = userName;
        io->summary.author = userName;
        io->summary.lastAuthor = userName;
    }
    doc.paths = *settings_->reportPaths;
    doc.reportName = settings_->reportName;
    doc.userId = settings_->userId;
    doc.formatBarShown = settings_->ui.formatBar != 0;
    doc.fileNewPreference = settings_->ui.fileNew;
    doc.measuringSystem = static_cast<std::uint8_t>(settings_->defaults.measure);
    doc.programMeasuringSystem = doc.measuringSystem;
    doc.dataDirectory = settings_->defaults.dataDir;
    doc.libraryDirectory = settings_->defaults.libDir;
    kz::doc::setTemplateFolder(settings_->defaults.templateDir);
    doc.imageDirectory = settings_->defaults.imgDir;
    doc.newReportDefaults = kz::newReportDefaultsFrom(settings_->defaults);
    doc.edition = kind.edition;
    doc.databasesFilter = settings_->defaults.databases;
    doc.indexesFilter = settings_->defaults.indexes;
    doc.programIntl = settings_->intl;
    kz::doc::setLabelsFilePath(libraryManager_.GetLabelsIniPath());
    if (settings_->programPaths) doc.udfFolder = std::string(settings_->programPaths->get(kz::kProgSharedFolder));
    // The user-defined functions, loaded once now and again when a report
    // is made or opened after their library changed.
    doc.SetFunctionFolder(doc.udfFolder, kind.edition);
    doc.RefreshUdfs();
    doc.screenDpiX = pixelsPerInchX;
    // The data engine reads its settings from the record model.
    if (kz::CKzComposite* model = doc.RecordModel()) {
        kz::applyEngineSettings(*model, *settings_);
        kz::attachDictionaries(doc, *model, *settings_, kind.viewer() ? settings_->userId : userName, kind.viewer(),
                               dictionaries_);
    }
    // The sort-order file of the program's folders: comparison flags,
    // collation tables and the space-dot character.
    if (kz::CKzComposite* model = doc.RecordModel()) {
        std::vector<std::string> folders;
        for (const std::string& f : {libraryManager_.programFolder(), libraryManager_.appPathsFolder()})
            if (!f.empty()) folders.push_back(f);
        const kz::SortOrder order = kz::readSortOrderFile(folders, kind.sql(), model->compare.oemCodePage);
        kz::applySortOrder(order, *model);
        // The designer says the file's problems in boxes; a viewer's run
        // says them once it knows whether anyone is there to read a box.
        if (kind.viewer())
            startupMessages_.insert(startupMessages_.end(), order.messages.begin(), order.messages.end());
        else
            for (const std::string& m : order.messages) kz::showMessage(kz::kMsgError, m);
    }
    // Pattern matching: the escape character, or the SQL edition's '%'
    // and '_' in its place.
    kz::ComparisonSettings& matching = kz::comparisonSettings();
    matching.escapeChar = settings_->wildcardEscape;
    matching.multiWildcard = kind.sql() ? settings_->wildcardAny : '\0';
    matching.singleWildcard = kind.sql() ? settings_->wildcardOne : '\0';

    // The output driver, with its interface version. A viewer refused one
    // goes on to its run all the same, which says why and ends: only the
    // run knows where its status goes and whether a box may be shown.
    {
        const KeptMessages kept(kind.viewer() ? &startupMessages_ : nullptr);
        outputDriver = LoadVersionedDll(libraryManager_.GetOutputDriverPath(), 1);
        if (outputDriver) {
            doc.outputDriver = outputDriver;
            // A module whose table is not a page driver's of this interface
            // is refused like one that cannot be loaded.
            doc.pageDriver = kz::drivers::DriverModule::fromExport(
                reinterpret_cast<KzDriverTableFn>(kz::moduleSymbol(outputDriver, "kzDriverTable")), kKzPageDriver);
            if (!doc.pageDriver)
                kz::showMessage(
                    kz::kMsgError,
                    kz::messageText(kStrCannotLoadDriver, {std::string_view(libraryManager_.GetOutputDriverPath())}));
        }
    }
    if (!doc.pageDriver) {
        if (!kind.viewer()) return false;
        startupRefused_ = true;
    }
    // The driver draws pictures from the process's image store.
    if (auto imageFuncs =
            outputDriver ? reinterpret_cast<KzImageFuncsFn>(kz::moduleSymbol(outputDriver, "pwImgFuncs")) : nullptr)
        imageFuncs(&kz::gdi::ImageStore::driverFuncs());

    bool fileNamed = false;
    if (kind.viewer()) {
        // Both viewers: their switches, keys and run control (the SQL
        // viewer's own differences come with its edition).
        if (!StartViewer(commandLine)) return false;
    } else if (!ParseCommandLine(commandLine, fileNamed)) {
        return false;
    }

    kz::ProgramPaths& pp = *settings_->programPaths;
    std::string dict(pp.get(kz::kProgDictFolder));
    pp.set(kz::kProgDictTable, dict + "dictfld.dbf");
    pp.set(kz::kProgDictIndex, dict + "dictfld.cdx");
    if (!kind.sql()) BuildWorkFolder();

    splashPhase_ = !fileNamed && commandOptions.gIndex == 0 && showCommand != 7;
    if (!kind.viewer()) {
        ResolveLibraryArgument();
        LoadExtensionLibrary();
    }
    frame_->setWindowTitle(kz::ui::toQt(windowTitle));
    if (!splashPhase_) {
        frame_->RestorePlacement();
        frame_->SetSinglePane(false);
    }

    if (kind.viewer()) {
        // The viewer's main window stays hidden; its run starts once the
        // message loop runs.
        QTimer::singleShot(0, frame_.get(), [this] { RunViewer(); });
        return true;
    }
    OpenCommandLineReport();
    // The report the command line opened heads the recent files; the bars
    // follow it.
    if (!kind.viewer()) frame_->ReportChanged();
    if (reportOpen || !splashPhase_) {
        frame_->RestorePlacement();
        frame_->SetSinglePane(false);
    }
    if (commandOptions.gIndex) {
        if (reportOpen) {
            // Printed at once to the report's printer, without the print
            // dialog (its parameters are still asked for); then the
            // program ends.
            kz::designerPrintReport(*doc_, false);
            return false;
        }
        kz::showMessage(kz::kMsgError, kz::messageText(kz::kStrGNeedsReport));
    }
    // The Menu of a text definition named with /S.
    if (reportOpen) kz::PostScriptMenuActions(frame_.get(), *doc_);
    if (reportOpen || !splashPhase_) return true;

    if (!appSettings_.longSplash) splashDuration_ = 100;
    if (frame_->StartFrameTimer(CMainFrame::kTimerSplash, splashDuration_)) {
        frame_->setEnabled(false);
        frame_->ShowSplash(true);
    } else {
        frame_->RestorePlacement();
    }
    return true;
}

int CKzApp::Run() {
    if (!frame_) return 1;
    const int r = QApplication::exec();
    return exitStatus != 0 ? exitStatus : r;
}

bool CKzApp::ParseCommandLine(const std::string& text, bool& fileNamed) {
    fileNamed = false;
    auto isCompound = [](std::string_view p) { return kz::doc::isCompoundFile(kz::files::resolvePath(p)); };
    if (!kz::parseCommandLine(text, kind.edition, commandLine, commandOptions, isCompound)) {
        // A file named that cannot be read (a folder, a device, a pipe, one
        // too large or not the user's to read) is said as such, not as a
        // wrong argument.
        const std::filesystem::path named = kz::files::resolvePath(commandOptions.plainName);
        if (const auto cause = kz::files::unreadableFileCause(named, kz::storage::kCompoundFileLimit)) {
            kz::showMessage(kz::kMsgError, *cause);
            return false;
        }
        // A file that is there but opens as none of the kinds a file named
        // alone may be: named, with what it should have been. The argument
        // itself is well formed, so the words of a wrong argument would
        // mislead.
        if (!commandOptions.plainName.empty() && kz::files::isRegularFile(named) &&
            kz::plainArgumentKind(commandOptions.plainName, kind.edition, isCompound) == kz::PlainArgumentKind::None) {
            kz::showMessage(kz::kMsgError, kz::notOpenedText(named.string(), kind.edition));
            return false;
        }
        CommandLineError(kz::kMsgBadCommandLine);
        return false;
    }
    fileNamed = commandOptions.fileNamed;
    settings_->userId = commandOptions.userId;
    if (doc_) doc_->userId = commandOptions.userId;
    if (doc_) doc_->quietData = commandOptions.quietData;
    // /E: text added to every connect string of the session; attributes
    // that outside input may not set are refused.
    kz::CKzComposite* model = doc_ ? doc_->RecordModel() : nullptr;
    kz::sql::SqlTables* tables = model ? kz::sql::SqlTables::of(*model) : nullptr;
    std::string error;
    if (tables && !commandOptions.connectSuffix.empty() &&
        !tables->session().SetProgramConnectSuffix(commandOptions.connectSuffix, &error)) {
        kz::showMessage(kz::kMsgError, kz::messageText(kz::kMsgBadCommandLine) + (error.empty() ? "" : ": " + error));
        return false;
    }
    return true;
}

void CKzApp::TellIntlNotice() {
    if (!settings_ || settings_->intlNotice.empty()) return;
    if (kind.viewer())
        std::fprintf(stderr, "%s\n", settings_->intlNotice.c_str());
    else
        kz::showMessage(kz::kMsgWarning, settings_->intlNotice);
    settings_->intlNotice.clear();
}

void CKzApp::CommandLineError(unsigned id) { kz::showMessage(kz::kMsgError, kz::messageText(id)); }

void CKzApp::ResolveLibraryArgument() {
    if (!commandLine.lIndex) return;
    std::string value(commandLine.arg(commandLine.lIndex));
    if (value.empty()) return;
    kz::ReportPaths& paths = reportPaths();
    paths.set(kz::kPathReportFile, value);
    // LIBNAME() names the library while it is in use.
    if (doc_) doc_->libraryInUse = true;
    if (kz::files::fileExists(value)) return;
    std::string folder = settings_->defaults.libDir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (!folder.empty() && kz::files::fileExists(folder + value)) {
        paths.set(kz::kPathReportFile, folder + value);
    } else {
        paths.clear(kz::kPathReportFile);
        if (doc_) doc_->libraryInUse = false;
    }
}

void CKzApp::LoadExtensionLibrary() {
    if (!commandOptions.dIndex) return;
    std::string error;
    extensionLibrary =
        kz::loadPlainLibrary(libraryManager_, std::string(commandLine.arg(commandOptions.dIndex)), &error);
    if (!extensionLibrary) {
        std::fprintf(stderr, "kzd: /D library not loaded: %s\n", error.c_str());
        commandOptions.dIndex = 0;
    }
}

void CKzApp::FreeExtensionLibrary() {
    if (extensionLibrary) kz::freeModule(extensionLibrary);
    extensionLibrary = nullptr;
}

bool CKzApp::OpenCommandLineReport() {
    reportOpen = false;
    if (!doc_) return false;
    CKzDoc& d = *doc_;
    d.reportOpen = false;
    const kz::CommandLineTable& t = commandLine;
    if (t.sIndex) {
        // A report from the text report definition of a wizard script, on
        // the master table the script names.
        const std::string script(t.arg(t.sIndex));
        std::string master;
        if (d.ReadScriptMasterTable(script, &master)) {
            reportOpen = d.NewReport(kz::doc::NewReportMode::FromScript, master) == kz::Outcome::Done;
        } else if (kz::files::fileExists(script)) {
            kz::showMessage(kz::kMsgError, kz::messageText(kz::kStrNoMasterTable));
        }
        d.reportOpen = reportOpen;
        return reportOpen;
    }
    if (commandOptions.queryIndex) {
        // A query definition: a new report on its query, in the SQL edition.
        if (!kind.sql()) {
            kz::showMessage(kz::kMsgError, kz::messageText(kz::kStrCannotOpenKind));
            return false;
        }
        const std::string file(t.arg(commandOptions.queryIndex));
        reportOpen = kz::sqldlg::openQueryDefinition(d, file) == kz::Outcome::Done;
        d.reportOpen = reportOpen;
        return reportOpen;
    }
    const bool sql = kind.sql();
    std::string name;
    if (t.lIndex && !t.rIndex) {
        // A library alone: the report is its only entry, when it has one.
        // Found where it moved, as the libraries a report names are.
        const std::string path = d.FindLibraryFile(std::string(d.paths.get(kz::kPathReportFile)));
        d.paths.set(kz::kPathReportFile, path);
        std::uint16_t format = sql ? 8 : 5;
        kz::LibraryEngine& engine = d.Library();
        kz::LibraryFile* lib = path.empty()
                                   ? nullptr
                                   : engine.OpenLibraryFile(kz::files::resolvePath(path), kz::LibraryShare::DenyWrite,
                                                            kz::LibraryAccess::Read, &format, 512);
        if (!lib) {
            const unsigned id = engine.lastError() == kz::LibraryError::CannotOpen || path.empty()
                                    ? kStrCannotOpenLibrary
                                    : kStrErrorOpeningReport;
            kz::showMessage(kz::kMsgError, kz::messageText(id) + "\n" + path);
            return false;
        }
        const bool accepted = sql ? (format == 8 || format == 2) : (format == 5 || format == 0);
        if (!accepted) {
            engine.CloseLibraryFile(lib);
            kz::showMessage(kz::kMsgError, kz::messageText(kz::kStrNotALibrary, {std::string_view(path)}));
            return false;
        }
        kz::LibraryDirNode* dir = engine.ReadLibraryDirectory(lib);
        if (!dir && engine.lastError() != kz::LibraryError::None) {
            engine.CloseLibraryFile(lib);
            return false;
        }
        if (dir && !dir->next) name = dir->name;
        engine.FreeLibraryDirectory(dir);
        engine.CloseLibraryFile(lib);
    } else if (t.rIndex) {
        name = std::string(t.arg(t.rIndex));
    }

    if (!name.empty()) {
        kz::Outcome result = kz::Outcome::Failed;
        if (t.lIndex) {
            // A name the library does not hold is said with the library's
            // error text and the name asked for.
            const std::string path(d.paths.get(kz::kPathReportFile));
            kz::LibraryEngine& engine = d.Library();
            std::uint16_t format = sql ? 8 : 5;
            if (kz::LibraryFile* lib =
                    path.empty() ? nullptr
                                 : engine.OpenLibraryFile(kz::files::resolvePath(path), kz::LibraryShare::DenyWrite,
                                                          kz::LibraryAccess::Read, &format, 512)) {
                kz::LibraryDirNode* entry = engine.FindLibraryEntry(lib, name);
                const bool missing = !entry && engine.lastError() == kz::LibraryError::NoSuchName;
                const std::string why = missing ? engine.GetLibraryErrorText() : std::string();
                engine.FreeLibraryDirectory(entry);
                engine.CloseLibraryFile(lib);
                if (missing) {
                    kz::showMessage(kz::kMsgError, kz::messageText(kz::kStrLibraryEntryNotRead,
                                                                   {std::string_view(why), std::string_view(name)}));
                    return false;
                }
            }
            result = d.OpenLibraryReport(path, name);
        } else {
            const std::filesystem::path file = kz::files::resolvePath(name);
            if (!kz::doc::isCompoundFile(file)) return false;  // not a report: nothing opens, no message
            d.paths.set(kz::kPathReportFile, name);
            result = d.OpenReportFile(file);
        }
        if (result != kz::Outcome::Done) return false;
        d.reportName = name;
        // The report keeps its output file in its own page options: a report
        // that prints to a file goes on doing so.
        d.settings[kz::kRsOutputKind] = d.Content().page.outputFile.empty() ? 0 : 2;
        d.reportOpen = true;
        reportOpen = true;
    } else if (t.tIndex || t.iIndex) {
        // /T: a blank report on the table, /I: an instant report.
        const std::string table(t.arg(t.tIndex ? t.tIndex : t.iIndex));
        reportOpen = NewReportOnTable(table, t.iIndex != 0) == kz::Outcome::Done;
        d.reportOpen = reportOpen;
    }
    return reportOpen;
}

kz::Outcome CKzApp::NewReportOnTable(const std::string& table, bool instant) {
    if (!doc_) return kz::Outcome::Failed;
    // An instant report that cannot be built goes on as a blank one.
    return doc_->NewReport(instant ? kz::doc::NewReportMode::Instant : kz::doc::NewReportMode::Blank, table);
}

kz::ModuleHandle CKzApp::LoadVersionedDll(const std::string& path, int required) {
    return kz::loadVersionedLibrary(libraryManager_, path, required);
}

void CKzApp::RegisterAppPath() {
    // The user's own registry store: the program's path and folder.
    std::string folder = libraryManager_.programFolder();
    if (folder.empty()) return;
    kz::registry::Store store;
    const std::string key = appPathsKey(kind);
    if (!store.setString(key, "", folder + programName(kind))) return;
    store.setString(key, "Path", folder);
}

void CKzApp::BuildWorkFolder() {
    workFolder.clear();
    auto folder = kz::files::privateWorkFolder();
    if (!folder) return;
    // Work files that programs which ended without removing them left there.
    kz::files::sweepStaleWorkFiles();
    std::string path = folder->string();
    if (path.empty() || path.back() != '/') path += '/';
    if (path.size() <= 49) workFolder = path;
}

void CKzApp::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (settings_ && doc_ && settings_->reportPaths) {
        *settings_->reportPaths = doc_->paths;
        settings_->reportName = doc_->reportName;
    }
    if (settings_) settings_->SaveSettingsAndFree();
    if (doc_) {
        doc_->outputDriver = nullptr;
        doc_->pageDriver.reset();
    }
    if (outputDriver) kz::freeModule(outputDriver);
    outputDriver = nullptr;
    FreeExtensionLibrary();
    if (addOnLibrary_) kz::freeModule(addOnLibrary_);
    addOnLibrary_ = nullptr;
    if (doc_) {
        if (activeDocument() == doc_.get()) setActiveDocument(nullptr);
        doc_.reset();
    }
}

int kzRunProgram(int argc, char** argv, kz::ProgramKind kind) { return kzRunProgram(argc, argv, kind, nullptr); }

int kzRunProgram(int argc, char** argv, kz::ProgramKind kind, ViewerServiceProvider* viewerServices) {
    // A viewer started with no display (a scheduled job) runs on the
    // platform that needs none rather than stopping before its run.
    if (kind.viewer() && unsetVariable("QT_QPA_PLATFORM") && unsetVariable("DISPLAY") &&
        unsetVariable("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_programName = std::string(files::fileNamePart(argc > 0 ? argv[0] : "kzreport"));
    g_previousHandler = qInstallMessageHandler(startingWindowSystem);
    QApplication qapp(argc, argv);
    // Up: what Qt said meanwhile goes out as it would have.
    qInstallMessageHandler(g_previousHandler);
    for (const QString& t : g_heldTexts) std::fprintf(stderr, "%s\n", t.toLocal8Bit().constData());
    g_heldTexts.clear();
    std::vector<std::string> args;
    std::string screenshot;
    int first = 1;
    if (argc >= 3 && std::string(argv[1]) == "--screenshot") {
        screenshot = argv[2];
        first = 3;
    }
    // Names on the command line come as the desktop or the shell gives
    // them (UTF-8) and are taken in as every name inside is.
    for (int i = first; i < argc; ++i) args.emplace_back(codepage::ansiFromOutside(argv[i]));

    CKzApp app(kind);
    if (kind.viewer()) {
        // The viewer's picture is of its preview, taken where the run shows it.
        app.previewScreenshot = screenshot;
        screenshot.clear();
    }
    // A viewer on the platform without a screen has nobody to answer it.
    app.unattended = !screenshot.empty() || (kind.viewer() && QGuiApplication::platformName() == "offscreen");
    app.viewerServices = viewerServices;
    if (!app.InitInstance(args, 1)) return app.exitStatus != 0 ? app.exitStatus : 1;
    if (!screenshot.empty()) {
        QTimer::singleShot(0, [&app, screenshot] {
            CMainFrame* frame = app.mainFrame();
            if (frame->FrameTimerActive(CMainFrame::kTimerSplash)) frame->EndSplash();
            frame->RestorePlacement();
            frame->SetSinglePane(false);
            // What is open, for the one who asked for the picture.
            if (CKzDoc* doc = app.document(); doc && app.reportOpen) {
                const kz::CKzComposite* model = doc->RecordModel();
                std::printf("Report open: %s on the master table %s (%u fields)\n",
                            doc->reportName.empty() ? doc->titleName.c_str() : doc->reportName.c_str(),
                            std::string(doc->paths.get(kz::kPathMasterTable)).c_str(),
                            model ? model->fieldCount() : 0u);
            }
            QApplication::processEvents();
            bool saved = frame->grab().save(QString::fromStdString(screenshot), "PNG");
            if (!saved) std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
            frame->close();
            if (!saved) QCoreApplication::exit(1);
        });
    }
    return app.Run();
}

}  // namespace kz
