#include "app/designer_export.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>

#include "app/designer_run_lock.h"
#include "app/printing_dialog.h"
#include "app/record_model_setup.h"
#include "app/status_prompt.h"
#include "chart/report_charts.h"
#include "dialogs/export/html_sheet_dialog.h"
#include "dialogs/export/mail_options_dialog.h"
#include "dialogs/export/viewer_sheet_dialog.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "document/export_entries.h"
#include "export/command_export.h"
#include "export/export_library.h"
#include "export/export_mail.h"
#include "export/export_strings.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "platform/dialogs/message_sink.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/process/process.h"
#include "platform/strings/message_text.h"
#include "services/settings_file.h"
#include "services/doc_settings.h"
#include "viewer/printing_progress.h"

namespace kz {

namespace {

constexpr unsigned kStrExportCanceled = 1023;  // "Report canceled"

constexpr unsigned kStrMailUnavailable = 61840;
constexpr unsigned kStrMailFailed = 61842;

mail::TransportSettings transportOf(const DocSettings& settings) {
    return mailTransportSettings(SettingsFile(settings.libraries().settingsFile()));
}

// Without Auto Send the user addresses the message: the desktop's mail
// program opens a new message with the file attached.
bool composeInMailProgram(const doc::MailOptions& options, const std::string& path) {
    const auto program = process::findInPath("xdg-email");
    if (!program) return false;
    std::vector<std::string> args{"--utf8", "--subject", codepage::toUtf8(options.subject), "--body",
                                  codepage::toUtf8(options.message)};
    for (const mail::Attachment& a : exportAttachments(path)) args.insert(args.end(), {"--attach", a.path});
    const auto pid = process::spawn(*program, args);
    if (pid) process::detach(*pid);
    return pid.has_value();
}

// The export handed on: mailed when the type dialog asked for it, else an
// HTML export shown in the browser when its options ask for that.
void deliver(CKzDoc& doc, CKzExport& x, const DocSettings& settings) {
    const std::string path = x.OutputFileName();
    if (x.mailViaMapi) {
        const doc::MailOptions& options = doc.Content().mail;
        const mail::TransportSettings transport = transportOf(settings);
        if (!options.sendAuto) {
            if (!composeInMailProgram(options, path)) showMessage(kMsgError, messageText(kStrMailUnavailable));
            return;
        }
        std::string error;
        if (!SendExportMail(options, options.recipients, path, transport, &error))
            showMessage(kMsgError, messageText(kStrMailFailed) + "\n" + error);
        return;
    }
    if (x.exportType == static_cast<std::uint8_t>(ExportType::Html) && x.htmlOptions.openInBrowser)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(files::toNativePath(path).string())));
}

// The designer's export host: while the pass runs the "Printing" dialog
// shows where the export goes and how far it got, and its Cancel stops the
// run at its next test (a long export is no longer one the user must wait
// out).
class DesignerExportHost : public LibraryExportHost, private run::PageJobEvents {
public:
    DesignerExportHost(CKzDoc& doc, DocSettings& settings, CKzExport& x)
        : LibraryExportHost(doc, settings.libraries(), false, &gdi::ImageStore::driverFuncs()),
          doc_(doc),
          x_(x),
          printing_(nullptr, false) {
        pages = this;
    }
    void runStarting() override {
        viewer::PrintingRequest shown;
        shown.reportName = doc_.reportName;
        shown.exportRun = true;
        shown.exportType = x_.exportType;
        shown.exportPath = x_.OutputFileName();
        printing_.open(viewer::printingTexts(shown));
    }
    void runEnded() override { printing_.close(); }
    int checkCancel() override {
        if (printing_.cancelled()) return run::kCancelled;
        return LibraryExportHost::checkCancel();
    }

private:
    void pageNumber(int page) override {
        if (page > 0) printing_.pageNumber(static_cast<unsigned long>(page));
    }
    void recordsProcessed(int records) override {
        if (records >= 0) printing_.recordsProcessed(static_cast<unsigned long>(records));
    }

    CKzDoc& doc_;
    CKzExport& x_;
    PrintingDialog printing_;
};

// An export of the designer: the parameters asked as before a print (those
// that keep their design default take it back when the export is over), the
// report held for the run, and the export host as every designer export
// has it; `body` runs the export itself. Its answer: 1 when the export ran.
int designerExportRun(CKzDoc& doc, DocSettings& settings, CKzExport& x, ExportRunReport& report,
                      const std::function<int(LibraryExportHost&)>& body) {
    params::ParameterPrompt prompt(doc);
    struct Restore {
        params::ParameterPrompt& prompt;
        ~Restore() { prompt.restoreDesignDefaults(); }
    } restore{prompt};
    if (const int asked = params::AskParameterValues(prompt); asked != 0) {
        if (asked < 0) showMessage(kMsgError, messageText(kStrExportCanceled));
        return 0;
    }
    const DesignerRunLock lock(doc, DesignerRunLock::Kind::Run);
    gdi::EmbeddedItemCache embedded;
    DesignerExportHost host(doc, settings, x);
    host.charts = &chart::reportChartsMaker();
    host.pictures = &gdi::ImageStore::instance();
    host.embedded = &embedded;
    host.tandem = tandemOptionsFrom(settings);
    host.delimited.keepNumFormats = settings.ui.csvKeepNumFormats != 0;
    host.delimited.keepDateFormats = settings.ui.csvKeepDateFormats;
    int result = 0;
    try {
        result = body(host);
    } catch (const std::exception& e) {
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(x.OutputFileName()))}) +
                        ": " + e.what());
        return 0;
    }
    // A driver that could not write (a full disk) may stop the run without
    // a word of its own.
    if (result != 1 && host.lastMessage == 0 && report.runState != run::kCancelled && !report.declined)
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(x.OutputFileName()))}));
    return result;
}

// What a library's callbacks change in the designer's report, and the
// exports it asks for: its chosen fields on a layout of one line, the
// report's own layout put back afterwards.
class DesignerExportRunner : public doc::ExportRunner {
public:
    DesignerExportRunner(CKzDoc& doc, DocSettings& settings) : doc_(doc), settings_(settings) {}
    void markModified() override {
        doc_.modified = true;
        changed = true;
    }
    void errorBox(std::string_view text) override { showMessage(kMsgError, text); }
    bool doExport(const doc::ExportRunSettings& s) override {
        CKzExport* x = doc_.Export();
        if (!x) return false;
        ExportRunReport report;
        return designerExportRun(doc_, settings_, *x, report, [&](LibraryExportHost& host) {
                   return RunCommandExport(doc_, *x, host, s, &report);
               }) == 1;
    }
    bool changed = false;

private:
    CKzDoc& doc_;
    DocSettings& settings_;
};

// The viewer-file sheet's exports: the designer's run of the report's
// current type (the sheet made it the viewer file).
class ViewerSheetExports : public exportdlg::ViewerSheetServices {
public:
    ViewerSheetExports(CKzDoc& doc, DocSettings& settings) : doc_(doc), settings_(settings) {}
    bool hasEmbeddedObjects() const override { return !doc_.embedded.empty(); }
    void runExport() override { runDesignerExport(doc_, settings_); }

private:
    CKzDoc& doc_;
    DocSettings& settings_;
};

}  // namespace

void addSettingsExportEntries(doc::ExportEntries& entries, const DocSettings& settings) {
    const SettingsFile ini(settings.libraries().settingsFile());
    for (int i = 1;; ++i) {
        const std::string value = ini.getString("Export", "Export" + std::to_string(i), "", 1024);
        if (value.empty()) break;
        const std::size_t comma = value.find(',');
        const std::string library = comma == std::string::npos ? std::string() : value.substr(comma + 1);
        entries.AddExportEntry(value.substr(0, comma), library.c_str());
    }
}

namespace {

// The designer's answers to the type dialog. The export entries are the
// report's own and those the settings file lists ([Export] Export1, ...:
// a name, a comma, the library text); they go back into the report only
// when a library changed one of them.
class DesignerExportDialogs : public exportdlg::ExportDialogServices {
public:
    DesignerExportDialogs(CKzDoc& doc, DocSettings& settings, std::function<void(const std::string&)> status)
        : doc_(doc),
          settings_(settings),
          status_(std::move(status)),
          runner_(doc, settings),
          entries_(*doc.RecordModel(), runner_) {
        entries_.loadStored(doc.Content().exportEntries);
        addSettingsExportEntries(entries_, settings);
    }
    ~DesignerExportDialogs() override {
        if (runner_.changed) entries_.store(doc_.Content().exportEntries);
    }
    DesignerExportDialogs(const DesignerExportDialogs&) = delete;
    DesignerExportDialogs& operator=(const DesignerExportDialogs&) = delete;

    bool mailAvailable() const override { return mail::transportAvailable(transportOf(settings_)); }
    std::vector<std::string> exportEntryLines() override {
        std::vector<std::string> lines;
        for (int i = 0; i < expr::kExportEntryCount; ++i)
            if (const doc::LiveExportEntry* e = entries_.GetExportEntry(i))
                lines.push_back(e->name + "\t" + e->library);
        return lines;
    }
    int exportEntryType(const std::string& line) override { return entries_.FindExportEntryType(line); }
    bool runExportEntry(int index) override {
        const doc::LiveExportEntry* e = entries_.GetExportEntry(index);
        if (!e) return false;
        const std::string library = e->library;
        const std::string name = e->name;
        return RunInteractiveExport(entries_, index, library, name, QApplication::activeWindow()) &&
               entries_.WasExportRun();
    }
    int runHtmlSheet(CKzExport& x) override {
        const DefaultSettings& d = settings_.defaults;
        return exportdlg::runHtmlExportSheet(QApplication::activeWindow(), x,
                                             {d.libDir, d.imgDir, d.dataDir, d.imgExt});
    }
    int runViewerSheet(CKzExport& x) override {
        ViewerSheetExports exports(doc_, settings_);
        return exportdlg::runViewerExportSheet(QApplication::activeWindow(), x,
                                               SettingsFile(settings_.libraries().settingsFile()), exports);
    }
    void runMailOptions(CKzExport& /*x*/, bool burstAllowed) override {
        exportdlg::runMailOptionsDialog(doc_, burstAllowed, [this](int field) { showFieldPrompt(field); });
    }
    bool colouredBands() const override { return settings_.ui.bandClr != 0; }

private:
    // The status-bar prompt of a field the dialog selected (none: empty).
    void showFieldPrompt(int field) {
        if (!status_) return;
        std::string text;
        if (CKzComposite* model = doc_.RecordModel(); model && field >= 0) {
            PromptOptions options;
            options.viewHasFocus = false;
            options.fieldListComments = settings_.ui.fieldLists == 1;
            options.showCalcComment = settings_.ui.showCalcComment != 0;
            text = objectPrompt(doc_, *model, {PromptObject::Kind::Field, field}, options);
        }
        status_(text.substr(0, std::min(text.size(), kPromptChars)));
    }

    CKzDoc& doc_;
    DocSettings& settings_;
    std::function<void(const std::string&)> status_;
    DesignerExportRunner runner_;
    doc::ExportEntries entries_;
};

}  // namespace

bool runDesignerExport(CKzDoc& doc, DocSettings& settings) {
    CKzExport* x = doc.Export();
    if (!x) return false;
    ExportRunReport report;
    const int result = designerExportRun(doc, settings, *x, report,
                                         [&](LibraryExportHost& host) { return DoExport(*x, host, 0, 1, &report); });
    // A cancelled or failed run mails nothing and opens nothing; a burst
    // run mailed its parts itself.
    if (result == 1 && !report.burst) deliver(doc, *x, settings);
    return result == 1;
}

bool designerExportReport(CKzDoc& doc, DocSettings& settings, std::function<void(const std::string&)> status) {
    CKzExport* x = doc.Export();
    if (!x || !doc.reportOpen || !doc.RecordModel()) return false;
    DesignerExportDialogs dialogs(doc, settings, std::move(status));
    if (!exportdlg::runExportTypeDialog(*x, dialogs)) return false;
    return runDesignerExport(doc, settings);
}

}  // namespace kz
