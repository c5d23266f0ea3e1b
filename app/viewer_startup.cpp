// The viewer's part of start-up: its command line, the switches that
// replace settings, the /AL library, and the run loop posted once the
// message loop runs.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/printing_dialog.h"
#include "app/run_status_window.h"
#include "app/viewer_previewer.h"
#include "app/specification_listing.h"
#include "app/viewer_export_dialogs.h"
#include "app/viewer_services.h"
#include "app/viewer_window.h"
#include "dialogs/data/query_list_dialog.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/files/xb_file.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "services/settings_file.h"
#include "sql/sql_tables.h"
#include "viewer/document_report_service.h"
#include "viewer/fax_detector.h"
#include "viewer/run_status.h"
#include "viewer/viewer_command_line.h"
#include "viewer/viewer_runtime.h"
#include "viewer/viewer_strings.h"

namespace kz {

namespace {

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

}  // namespace

std::unique_ptr<viewer::ReportService> ViewerServiceProvider::makeReportService(CKzDoc& doc,
                                                                                const DocSettings& settings) {
    auto service = std::make_unique<viewer::DocumentReportService>(doc, settings.defaults.indExt);
    TandemBuildOptions tandem;
    tandem.fastBuilder = settings.defaults.tandemBuilder;
    tandem.fastBuilderTimeout = std::chrono::seconds(settings.defaults.tandemBuilderTimeout);
    service->setTandemOptions(std::move(tandem));
    service->setLibraries(&settings.libraries());
    service->setDelimitedValueSettings({settings.ui.csvKeepNumFormats != 0, settings.ui.csvKeepDateFormats});
    service->setExportDialog(
        [&settings](CKzExport& x, doc::ExportEntries& entries) { return runViewerExportDialog(x, settings, entries); });
    service->setSpecificationLines(&documentSpecification());
    return service;
}

std::unique_ptr<viewer::PrinterCatalog> ViewerServiceProvider::makePrinterCatalog() {
    return std::make_unique<viewer::CupsPrinterCatalog>();
}

ViewerServiceProvider& defaultViewerServices() {
    static ViewerServiceProvider provider;
    return provider;
}

namespace {

// A refused command line's status, where the run's would have gone (the
// switches read before the refusal name the place): a caller reading it
// learns of the refusal, not of an earlier run. A run that prints a report
// alone, or converses with the run-time library, writes no status file.
void writeRefusalStatus(const viewer::ViewerCommandLine& cl, const ProgramPaths* paths, bool sql,
                        std::string_view message) {
    if (!paths || cl.conversationMode() || cl.mode == viewer::RunMode::PrintReport) return;
    viewer::StatusNameInputs in;
    in.oSwitch = cl.statusFile;
    in.mode = cl.mode;
    in.hadArguments = cl.hadArguments;
    in.startupFolder = std::string(paths->get(kProgStartFolder));
    in.linkFolder = std::string(paths->get(kProgSharedFolder));
    in.sql = sql;
    const viewer::StatusForm form = sql ? viewer::StatusForm::Text : viewer::fileFormFor(cl.mode);
    const std::string file = viewer::statusFileName(in);
    if (!viewer::writeRefusedStatus(file, form, sql, message))
        std::fprintf(stderr, "%s: the run status %s could not be written\n", sql ? "kqdrun" : "kzdrun", file.c_str());
}

// The SQL viewer's switch refused: its status, then its message.
void refuse(const viewer::ViewerCommandLine& cl, const ProgramPaths* paths, const std::string& message) {
    writeRefusalStatus(cl, paths, true, message);
    showMessage(kMsgError, message);
}

// The SQL viewer's switches on its data layer; false after the message.
bool applySqlViewerSwitches(CKzDoc* doc, viewer::ViewerCommandLine& cl, const ProgramPaths* paths) {
    sql::SqlTables* tables = doc && doc->RecordModel() ? sql::SqlTables::of(*doc->RecordModel()) : nullptr;
    if (!tables) return true;
    sql::SqlSession& session = tables->session();
    // The reports' logon: /U and /P; a password also from a file only its
    // owner reads (/P@file) or from the environment, so that none need
    // stand on a command line others can list.
    std::optional<std::string> password;
    if (cl.password) {
        std::string error;
        password = viewer::passwordFromSwitch(*cl.password, &error);
        if (!password) {
            refuse(cl, paths, "kqdrun: " + error);
            return false;
        }
    } else if (const char* env = std::getenv("KQDRUN_PASSWORD")) {
        password = std::string(env);
    }
    if (password) session.SetLogonPassword(*password);
    if (cl.userName) session.SetLogonUserName(*cl.userName);
    // The control table's logon: /CP (also from a file), else the reports'.
    if (cl.controlPassword) {
        std::string error;
        std::optional<std::string> control = viewer::passwordFromSwitch(*cl.controlPassword, &error);
        std::fill(cl.controlPassword->begin(), cl.controlPassword->end(), '\0');
        if (!control) {
            refuse(cl, paths, "kqdrun: " + error);
            return false;
        }
        cl.controlPassword = std::move(control);
    } else if (password) {
        cl.controlPassword = *password;
    }
    if (cl.password) std::fill(cl.password->begin(), cl.password->end(), '\0');
    if (password) std::fill(password->begin(), password->end(), '\0');
    std::string error;
    if (cl.connectText && !session.SetProgramConnectSuffix(*cl.connectText, &error)) {
        refuse(cl, paths, viewer::refusalText({viewer::kStrBadArgument, 0}) + (error.empty() ? "" : ": " + error));
        return false;
    }
    return true;
}

}  // namespace

bool CKzApp::StartViewer(const std::string& commandLine) {
    // The viewer's dialogs and boxes are centred on the screen, from the
    // refusal of its command line on.
    ui::setDialogsCentredOnScreen(true);
    viewerCommandLine_ = std::make_unique<viewer::ViewerCommandLine>();
    viewer::ViewerCommandLine& cl = *viewerCommandLine_;
    const ProgramPaths* paths = settings_ ? settings_->programPaths.get() : nullptr;
    auto isCompound = [](std::string_view p) { return doc::isCompoundFile(files::resolvePath(p)); };
    if (auto refused = viewer::parseViewerCommandLine(commandLine, cl, isCompound, kind.sql())) {
        const std::string message = viewer::refusalText(*refused);
        viewer::readStatusPlaceAfterRefusal(cl, kind.sql());
        writeRefusalStatus(cl, paths, kind.sql(), message);
        showMessage(kMsgError, message);
        exitStatus = static_cast<int>(viewer::ExitStatus::RunError);
        return false;
    }
    if (cl.noSplash) splashEnabled = 0;
    if (kind.sql() && !applySqlViewerSwitches(doc_.get(), cl, paths)) {
        exitStatus = static_cast<int>(viewer::ExitStatus::RunError);
        return false;
    }
    // The switches replace the settings read at start-up.
    DefaultSettings& d = settings_->defaults;
    if (cl.dataDir) d.dataDir = withSlash(*cl.dataDir);
    if (cl.imageDir) d.imgDir = withSlash(*cl.imageDir);
    if (cl.libraryDir) d.libDir = withSlash(*cl.libraryDir);
    if (cl.allowWrites)
        d.allowW = (!cl.allowWrites->empty() && (*cl.allowWrites)[0] != 'N' && (*cl.allowWrites)[0] != 'n') ? 1 : 0;
    if (cl.indexExt) d.indExt = *cl.indexExt;
    if (cl.memoEditor && doc_ && doc_->RecordModel()) {
        const bool oem = !cl.memoEditor->empty() && ((*cl.memoEditor)[0] == 'O' || (*cl.memoEditor)[0] == 'o');
        doc_->RecordModel()->settings.memoEd = !oem;
    }
    if (doc_) doc_->dataDirectory = d.dataDir;
    // A conversation needs both of its names.
    if (cl.conversationId && !cl.conversationNames) {
        exitStatus = static_cast<int>(viewer::ExitStatus::RunError);
        return false;
    }
    if (cl.addOnLibrary) {
        std::string error;
        addOnLibrary_ = loadPlainLibrary(libraryManager_, *cl.addOnLibrary, &error);
        if (!addOnLibrary_) std::fprintf(stderr, "kzdrun: /AL library not loaded: %s\n", error.c_str());
    }
    // A table another program locks is waited for rather than asked about:
    // nobody may be there to answer. How often and how long a try waits
    // are settings (a test shortens them).
    const SettingsFile ini(libraryManager_.settingsFile());
    ReadGuard& guard = readGuard();
    guard.mode = ReadGuard::kWait;
    guard.waitRetries = std::max(0, ini.getInt("Special", "LockWaitTries", 60));
    guard.pausesPerRetry = std::max(0, ini.getInt("Special", "LockWaitSeconds", 5));
    return true;
}

namespace {

// The viewers' parameter prompt, which goes on by itself when left alone;
// a validation to edit ends the run without a box of its own (the run loop
// says what follows).
class ViewerParameterPrompter : public viewer::ParameterPrompter {
public:
    int ask(CKzDoc& doc, const std::vector<std::string>& given) override {
        params::ParameterPrompt prompt(doc, given);
        return params::AskParameterValues(prompt, true, true);
    }
};

// The query list before a run (RI_QUERY "I" or "?"): the designer's own
// dialog over the report the run read.
class ViewerQueryList : public viewer::QueryListPrompter {
public:
    explicit ViewerQueryList(const UiSettings& settings) : settings_(settings) {}
    bool show(CKzDoc& doc) override {
        CKzComposite* model = doc.RecordModel();
        if (!model) return false;
        data::QueryListOptions options;
        options.lists = fields::editorSettings(settings_).lists;
        options.sqlEdition = doc.edition == Edition::Sql;
        return data::runQueryListDialog(nullptr, &doc, *model, options);
    }

private:
    const UiSettings& settings_;
};

}  // namespace

void CKzApp::RunViewer() {
    // The run loop runs once per process.
    if (!viewerCommandLine_ || !doc_ || viewerRan_) return;
    viewerRan_ = true;
    viewer::ViewerEnvironment env;
    const ProgramPaths& pp = *settings_->programPaths;
    env.startupFolder = std::string(pp.get(kProgStartFolder));
    env.linkFolder = std::string(pp.get(kProgSharedFolder));
    env.libraryFolder = withSlash(settings_->defaults.libDir);
    const SettingsFile ini(libraryManager_.settingsFile());
    env.commentsOnlyAtStart = ini.getInt("Special", "CommentsOnlyAtStartOfLine", 1) != 0;
    env.splashEnabled = splashEnabled != 0;
    env.sqlEdition = kind.sql();

    ViewerServiceProvider& provider = viewerServices ? *viewerServices : defaultViewerServices();
    const std::unique_ptr<viewer::PrinterCatalog> printers = provider.makePrinterCatalog();
    const std::unique_ptr<viewer::ReportService> reports = provider.makeReportService(*doc_, *settings_);
    ViewerPreviewer previewer(previewScreenshot, unattended);
    PrintingDialog printing(nullptr, true);
    // The run status dialog, shown when the run asks for it (RI_STATUS).
    QtRunStatusWindow statusWindow;
    viewer::RunStatusDialog runStatus(statusWindow);
    gdi::EmbeddedItemCache embeddedItems;
    ViewerParameterPrompter parameterPrompter;
    ViewerQueryList queryList(settings_->ui);
    if (auto* documentReports = dynamic_cast<viewer::DocumentReportService*>(reports.get())) {
        documentReports->setPreviewer(&previewer), documentReports->setPrinterJobs(&previewer);
        documentReports->setPrintingProgress(&printing);
        documentReports->setRunStatus(&runStatus);
        documentReports->setImageLibrary(&gdi::ImageStore::instance(), &gdi::ImageStore::driverFuncs());
        documentReports->setEmbeddedItems(&embeddedItems);
        documentReports->setLineFonts(&gdi::installedFontProvider());
        documentReports->setParameterPrompter(&parameterPrompter);
        documentReports->setQueryListPrompter(&queryList);
    }
    ViewerWindow window(*frame_, *printers, unattended, kind.sql());
    viewer::ViewerServices services;
    services.reports = reports.get();
    services.frame = &window;
    services.printers = printers.get();
    services.faxProbe = &provider.faxProbe();
    viewer::ExitStatus status;
    {
        viewer::CKzRuntime runtime(*viewerCommandLine_, env, services);
        runtime.setStartupMessages(startupMessages_, startupRefused_);
        runtime.setStartupNotices(startupNotices_);
        status = runtime.RunAll();
    }
    exitStatus = static_cast<int>(status);
    frame_->runActive = false;
    frame_->close();
}

}  // namespace kz
