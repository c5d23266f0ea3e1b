#include "viewer/document_report_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "chart/report_charts.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/sql_run_filter.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter_model.h"
#include "document/export_entries.h"
#include "export/export_library.h"
#include "export/export_strings.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/profile/profile.h"
#include "platform/strings/message_text.h"
#include "run/job/page_job.h"
#include "run/pass/read_progress.h"
#include "run/pass/run_strings.h"
#include "sql/sql_tables.h"
#include "viewer/viewer_export_runner.h"
#include "viewer/control_keys.h"
#include "viewer/printer_catalog.h"
#include "viewer/report_reading.h"
#include "viewer/viewer_strings.h"
#include "xbase/xbase_tables.h"

namespace kz::viewer {

namespace {

constexpr unsigned kStrCannotOpenLibrary = 724;    // "Cannot open library file"
constexpr unsigned kStrErrorOpeningReport = 723;   // "Error opening report:"
constexpr unsigned kStrCannotStartPrintJob = 641;  // "Unable to start print job"

void runError(std::string_view text) { showMessage(kMsgError, text); }

}  // namespace

DocumentReportService::DocumentReportService(CKzDoc& doc, std::string defaultIndexExt)
    : doc_(doc), defaultIndexExt_(std::move(defaultIndexExt)) {
    doc_.viewerMode = true;
}

DocumentReportService::~DocumentReportService() { removeWorkingCopy(); }

void DocumentReportService::setBlankReportWithoutRecords(bool on) { doc_.blankReportWithoutRecords = on; }

void DocumentReportService::removeWorkingCopy() {
    if (!workingCopy_.empty()) files::removeFile(workingCopy_);
    workingCopy_.clear();
}

bool DocumentReportService::isReportLibrary(const std::string& path) {
    std::uint16_t format = 5;
    LibraryEngine& engine = doc_.Library();
    LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, &format, 512);
    if (!lib) return false;
    engine.CloseLibraryFile(lib);
    return format == 5 || format == 0;
}

bool DocumentReportService::isCompoundFile(const std::string& path) { return doc::isCompoundFile(path); }

bool DocumentReportService::isCompoundFileInUse(const std::string& path) { return doc_.IsCompoundFileInUse(path); }

namespace {

// The SQL viewer's keys reach the report's statement: the data source to
// read instead of the report's own and the text added to its connect
// string, a condition for the statement (refused when it could end the
// statement or hide the rest of it) and the values of its parameter
// markers. Nothing for a report of the Xbase edition.
bool applySqlRunValues(CKzComposite& model, const RunValues& run) {
    sql::SqlTables* tables = sql::SqlTables::of(model);
    if (!tables) return true;
    tables->SetDataSourceReplacement({}, run.dataSource);
    tables->SetDatabaseReplacement(run.database);
    std::string error;
    // A record without one connects without the text an earlier one gave
    // (the /E text of the command line goes to every connection).
    if (!tables->session().SetConnectSuffix(run.connectSuffix, &error)) {
        runError(messageText(kStrBadValue, {std::string_view("RI_DSOURCE")}) + (error.empty() ? "" : ": " + error));
        return false;
    }
    if (!tables->SetAdditionalCondition(run.where, &error)) {
        runError(messageText(kStrBadValue, {std::string_view("RI_WHERE")}) + (error.empty() ? "" : ": " + error));
        return false;
    }
    tables->SetReplacements(run.replace);
    return true;
}

// The control source's entries as the report's expressions read them.
std::vector<std::pair<std::string, std::string>> entryValues(const std::vector<ControlEntry>& entries) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(entries.size());
    for (const ControlEntry& e : entries) values.emplace_back(e.name, e.value);
    return values;
}

// What the report's expressions learn of the run: that it is a viewer's,
// its mode, its entries, and whether its keys replaced the report's query
// (RI_QUERY or RI_INCLUDE "O" with RI_FILTER) or removed it ("E", or "O"
// without a filter).
expr::ViewerRunState viewerRunState(RunMode mode, const RunValues& run, const std::vector<ControlEntry>& entries) {
    expr::ViewerRunState state;
    state.viewer = true;
    state.runMode = static_cast<int>(mode);
    state.parameters = entryValues(entries);
    if (run.queryLetter == 'O' && !run.filter.empty()) {
        state.query = expr::QueryOverride::Replaced;
        state.queryText = run.filter;
    } else if (run.queryLetter == 'O' || run.queryLetter == 'E') {
        state.query = expr::QueryOverride::Removed;
    }
    return state;
}

}  // namespace

Outcome DocumentReportService::loadWithRun(CKzDoc& d, RunValues& run, const std::string& reportFile) {
    // Files the report names are looked for beside the report itself, not
    // beside the working copy it is read from.
    if (!reportFile.empty()) d.paths.set(kPathReportFile, reportFile);
    applyRunPaths(d.content, run, defaultIndexExt_);
    // The run's bounds for an index it names are read once the index is
    // open: its key's type and length are the index's own.
    const bool scopeOnceOpen = run.scopeLetter == 'O' && !run.masterIndexFile.empty();
    bool scopeTaken = true;
    if (scopeOnceOpen)
        d.content.scope = doc::Scope{};
    else
        scopeTaken = viewer::applyRunScope(d.content, run);
    // The report dictionary is read for a run that shows the query dialog.
    if (CKzComposite* m = d.RecordModel())
        m->dictionary->enableForRun(run.queryLetter == 'I' || run.queryLetter == '?');
    if (CKzComposite* m = d.RecordModel(); m && !applySqlRunValues(*m, run)) return Outcome::Failed;
    const Outcome loaded = d.LoadIntoModel();
    if (loaded != Outcome::Done) return loaded;
    CKzComposite* model = d.RecordModel();
    if (!model) return Outcome::Done;
    // A related table without a record for its link is told in one line.
    model->engine.viewerMessages = true;
    if (scopeOnceOpen) {
        // The key's own length, as a report keeps it: a text bound's buffer
        // holds the key and its end.
        if (const TableSlot* master = model->Slot(0); master && model->scope.type != 0) {
            const bool textBound = model->scope.type == 'C' || model->ScopeHasTextKeys();
            d.content.index.keyLength =
                static_cast<std::uint16_t>(std::clamp(master->keyLength - (textBound ? 1 : 0), 0, 0xFFFF));
        }
        scopeTaken = viewer::applyRunScope(d.content, run);
        if (scopeTaken) applyContentScopeToModel(*model, d.content.scope, run);
    }
    if (scopeTaken) applyRunTextKeyScope(*model, run);
    applyRunDateScope(*model, run);
    dropUnusedEntries(d, run, *model);
    // "Include all records" and a run filter both set the report's
    // stored query aside.
    if (run.queryLetter == 'E' || run.queryLetter == 'O') model->query.code.clear();
    model->controlFilterField = -1;  // a filter of an earlier run is gone with its report
    model->controlFilterUsesTotals = false;
    if (run.queryLetter == 'O' && !run.filter.empty() && compileRunFilter(*model, run.filter) != 0)
        return Outcome::Failed;
    expr::setViewerRun(*model, viewerRunState(runMode_, run, entries_));
    // The run's filter goes to the data source as far as it compares
    // as the engine does; the engine still tests every row.
    if (sql::SqlTables* tables = sql::SqlTables::of(*model))
        tables->SetRunFilterSql(doc::RunFilterToSqlWhere(*model, tables->session().DateFormatTemplate()));
    return Outcome::Done;
}

template <typename Open>
OpenResult DocumentReportService::openWithRun(RunValues& run, const std::string& reportFile, Open open) {
    // The run's changes go into the report as it is read: its paths and
    // scope before the content goes into the model, then the unused fields
    // and the run's filter.
    doc_.onReportLoaded = [this, &run, &reportFile](CKzDoc& d) {
        // The step runs once (the load it makes must not come back here):
        // clearing it ends this closure, so what it captured is taken first.
        DocumentReportService& service = *this;
        RunValues& values = run;
        const std::string file = reportFile;
        d.onReportLoaded = nullptr;
        return service.loadWithRun(d, values, file);
    };
    const Outcome o = open();
    doc_.onReportLoaded = nullptr;
    return o == Outcome::Done ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult DocumentReportService::openLibraryReport(const std::string& storedLibrary, const std::string& name,
                                                    RunValues& run, std::string* libraryError) {
    // The run names the library by its file-system path; the document
    // keeps names as the report files do (ANSI).
    const std::string library = doc_.FindLibraryFile(files::fromNativePath(storedLibrary));
    std::uint16_t format = 5;
    LibraryEngine& engine = doc_.Library();
    LibraryFile* lib =
        engine.OpenLibraryFile(files::resolvePath(library), LibraryShare::DenyWrite, LibraryAccess::Read, &format, 512);
    if (!lib) {
        const unsigned id =
            engine.lastError() == LibraryError::CannotOpen ? kStrCannotOpenLibrary : kStrErrorOpeningReport;
        runError(messageText(id) + "\n" + library);
        return OpenResult::Failed;
    }
    if (format != 5 && format != 0) {
        engine.CloseLibraryFile(lib);
        runError(messageText(kStrCannotOpenLibrary) + "\n" + library);
        return OpenResult::Failed;
    }
    LibraryDirNode* node = engine.FindLibraryEntry(lib, name);
    if (!node) {
        if (libraryError) *libraryError = engine.GetLibraryErrorText();
        engine.CloseLibraryFile(lib);
        return OpenResult::NotInLibrary;
    }
    const std::string stored = node->name;
    LibraryEngine::FreeLibraryDirectory(node);
    engine.CloseLibraryFile(lib);
    return openWithRun(run, {}, [&] { return doc_.OpenLibraryReport(library, stored); });
}

OpenResult DocumentReportService::openReportFile(const std::string& path, RunValues& run) {
    removeWorkingCopy();
    // The report is read from a working copy of its own, so that the report
    // file stays free for others while the report runs.
    std::string source = path;
    if (auto bytes = files::readWholeFile(path)) {
        if (auto copy = files::createWorkFile("run", "#RN")) {
            std::size_t done = 0;
            bool ok = true;
            while (done < bytes->size()) {
                const ssize_t n = ::write(copy->fd, bytes->data() + done, bytes->size() - done);
                if (n <= 0) {
                    ok = false;
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(copy->fd);
            if (ok) {
                workingCopy_ = copy->path.string();
                source = workingCopy_;
            } else {
                files::removeFile(copy->path);
            }
        }
    }
    // The document keeps the name as it keeps every stored name (ANSI).
    const std::string stored = files::fromNativePath(path);
    const OpenResult r = openWithRun(run, stored, [&] { return doc_.OpenReportFile(source); });
    if (r == OpenResult::Opened) {
        // The document knows the report by its own file.
        doc_.pathName = path;
        doc_.reportName = path;
        doc_.titleName = std::string(files::fileNamePart(path));
        doc_.paths.set(kPathReportFile, stored);
    }
    return r;
}

OpenResult DocumentReportService::openScriptReport(const std::string& script, const std::string& masterTable,
                                                   RunValues& run) {
    doc_.paths.set(kPathWizardScript, files::fromNativePath(script));
    // The SQL viewer connects before the definition's master table opens:
    // to the run's data source, else to the one the definition names.
    CKzComposite* model = doc_.RecordModel();
    if (sql::SqlTables* tables = model ? sql::SqlTables::of(*model) : nullptr) {
        if (!applySqlRunValues(*model, run)) return OpenResult::Failed;
        std::string source = run.dataSource;
        if (source.empty())
            source = codepage::ansiFromOutside(profile::getStringAt(script, "Report", "DataSource", {}, 33));
        if (!source.empty()) {
            sql::SqlSession& session = tables->session();
            if (session.ConnectDataSource(source, false) != 1) {
                runError(messageText(kStrCannotConnect, {std::string_view(source)}) + "\n" + session.lastError());
                return OpenResult::Failed;
            }
            session.SetCurrentDataSource(source);
        }
    }
    return openWithRun(run, {}, [&] { return doc_.NewReport(doc::NewReportMode::FromScript, masterTable); });
}

std::vector<std::string> DocumentReportService::libraryReportNames(const std::string& library) {
    std::vector<std::string> names;
    std::uint16_t format = 5;
    LibraryEngine& engine = doc_.Library();
    LibraryFile* lib = engine.OpenLibraryFile(library, LibraryShare::DenyWrite, LibraryAccess::Read, &format, 512);
    if (!lib) return names;
    LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    for (LibraryDirNode* n = list; n; n = n->next) names.push_back(n->name);
    LibraryEngine::FreeLibraryDirectory(list);
    engine.CloseLibraryFile(lib);
    return names;
}

std::string DocumentReportService::reportName() { return doc_.reportName; }

std::vector<std::string> DocumentReportService::applyParameterEntries() {
    std::vector<std::string> given;
    CKzComposite* model = doc_.RecordModel();
    if (!model) return given;
    for (const ControlEntry& entry : entries_) {
        // A value still to be asked ("?") is given when it has been answered.
        if (isControlKeyName(entry.name) || (!entry.value.empty() && entry.value[0] == '?')) continue;
        for (const auto& f : model->fields) {
            if (!f || f->isDuplicate() || !(f->fieldFlags & kFfCalculation) || !(f->optionFlags & 0x10u) ||
                !codepage::equalNoCase(f->name, entry.name))
                continue;
            // The value becomes the parameter's constant; one that is not of
            // its type leaves it to the prompt.
            if (expr::setParameterValue(*model, *f, entry.value) == 0) given.push_back(f->name);
        }
    }
    return given;
}

void DocumentReportService::setRunEntries(const std::vector<ControlEntry>& entries) {
    entries_ = entries;
    // Answered values ("?" entries) reach the open report's expressions too.
    if (CKzComposite* model = doc_.RecordModel(); model && doc_.reportOpen)
        expr::exprState(*model).viewerRun.parameters = entryValues(entries_);
    (void)applyParameterEntries();
}

int DocumentReportService::askParameterValues() {
    const std::vector<std::string> given = applyParameterEntries();
    return prompter_ ? prompter_->ask(doc_, given) : 0;
}

bool DocumentReportService::showQueryList(bool startEmpty) {
    CKzComposite* model = doc_.RecordModel();
    if (!model || !queryPrompter_) return false;
    if (startEmpty) model->query.code.clear();
    return queryPrompter_->show(doc_);
}

void DocumentReportService::closeReport() {
    if (doc_.reportOpen) doc_.CloseReport(true);
    doc_.reportOpen = false;
    removeWorkingCopy();
}

std::vector<RunKeyField> DocumentReportService::runKeyFields() {
    std::vector<RunKeyField> out;
    const CKzComposite* model = doc_.RecordModel();
    if (!model) return out;
    for (std::size_t i = 0; i < model->fields.size(); ++i) {
        const FieldEntry& e = *model->fields[i];
        RunKeyField f;
        f.name = e.name;
        if (const TableSlot* slot = model->Slot(e.tableSlot < kMaxTables ? e.tableSlot : -1)) f.alias = slot->alias;
        f.deleted = (e.fieldFlags & kFfMarked) != 0;
        f.sortable = doc::isSortFieldAllowed(*model, static_cast<int>(i));
        f.groupable = doc::isGroupFieldAllowed(*model, static_cast<int>(i));
        out.push_back(std::move(f));
    }
    return out;
}

void DocumentReportService::setSortLevel(int level, int field, bool descending) {
    if (level < 0 || level >= 8) return;
    doc_.sortFields[static_cast<std::size_t>(level)] = field;
    doc_.sortDirections[static_cast<std::size_t>(level)] = descending ? 0 : 1;
}

void DocumentReportService::setGroupLevel(int level, int field) {
    if (level < 0 || level >= 8) return;
    doc_.groups[static_cast<std::size_t>(level)].field = field;
}

bool DocumentReportService::buildTandemIndexes() {
    CKzComposite* model = doc_.RecordModel();
    return !model || BuildTandemIndexes(*model, tandemProgress_ ? *tandemProgress_ : noTandemProgress(), tandem_);
}

MasterTableSettings DocumentReportService::masterTableSettings() {
    MasterTableSettings m;
    const doc::ReportContent& c = doc_.content;
    m.hasIndex = !c.index.path.empty() && static_cast<unsigned char>(c.index.path[0]) != 0xFF;
    m.keyType = static_cast<char>(c.index.keyType);
    m.datePicture = c.formats.shortDate;
    // The order is the open master index's own (a descending tag swaps the
    // ends of the prompt).
    if (CKzComposite* model = doc_.reportOpen ? doc_.RecordModel() : nullptr)
        m.descending = m.hasIndex && model->source().indexDescending(0);
    if (m.keyType == 'N') {
        m.lowScope = c.scope.lowText;
        m.highScope = c.scope.highText;
    } else if (m.keyType == 'C' || m.keyType == 'D' || m.keyType == 'A') {
        m.lowScope.assign(c.scope.lowKey.begin(), c.scope.lowKey.end());
        m.highScope.assign(c.scope.highKey.begin(), c.scope.highKey.end());
    }
    return m;
}

bool DocumentReportService::applyRunScope(RunValues& run) {
    if (!viewer::applyRunScope(doc_.content, run)) return false;
    // The scope prompt comes after the report went into the model.
    if (CKzComposite* model = doc_.reportOpen ? doc_.RecordModel() : nullptr) {
        applyContentScopeToModel(*model, doc_.content.scope, run);
        return applyRunTextKeyScope(*model, run);
    }
    return true;
}

void DocumentReportService::setReportPrinter(const std::string& name, const std::string& port) {
    doc::Printer p;
    p.device = name;
    p.port = port;
    doc_.content.printer = p;
}

std::string DocumentReportService::reportPrinterPort() {
    return doc_.content.printer ? doc_.content.printer->port : std::string();
}

std::string DocumentReportService::reportPrinterName() {
    return doc_.content.printer ? doc_.content.printer->device : std::string();
}

std::string DocumentReportService::reportOutputFile() { return doc_.content.page.outputFile; }

void DocumentReportService::dropStoredPrinter() { doc_.content.printer.reset(); }

bool DocumentReportService::cancelAsked() {
    return (printing_ && printing_->cancelled()) ||
           (runStatus_ && runStatus_->checkCancel(run::kRunning) != run::kRunning);
}

OutputEnd DocumentReportService::notBuilt(const char* what) {
    runError(messageText(kStrOutputNotBuilt, {std::string_view(what)}));
    return OutputEnd::Failed;
}

namespace {

// The run's messages go to the viewer's message family; the preparation's
// status lines to the run status dialog.
struct JobHost : run::RunHost {
    PrintingProgress* printing = nullptr;
    RunStatusDialog* status = nullptr;
    bool cancelled = false;
    JobHost(RunStatusDialog* s, const OutputRequest& request) : status(s) {
        if (status) status->setWanted(request.statusWindow && !request.silent);
    }
    ~JobHost() override {
        if (status) status->CloseStatusDialog();
    }
    JobHost(const JobHost&) = delete;
    JobHost& operator=(const JobHost&) = delete;
    void message(unsigned id, const std::string& text) override {
        said = true;
        // An empty selection is a notice, not a failure of the run.
        showMessage(id == run::kStrNoRecords ? kMsgInformation : kMsgError, text);
    }
    bool said = false;  // the run said why it ended
    void showStatus(const RunStatusLines& lines) override {
        if (status) status->UpdateStatusDialog(cancelled ? run::kCancelled : run::kRunning, lines);
    }
    // Cancel in either dialog stops the preparation at its next test.
    bool cancelRequested() override {
        if (!cancelled && status) cancelled = status->checkCancel(run::kRunning) != run::kRunning;
        if (!cancelled && printing) cancelled = printing->cancelled();
        return cancelled;
    }
    void endStatus() override {
        if (status) status->CloseStatusDialog();
    }
    // Cancel in the "Printing" dialog stops the run at its next test.
    int checkCancel() override { return printing && printing->cancelled() ? run::kCancelled : run::kRunning; }
    void copyStarted(int copy, int /*copies*/) override {
        if (printing) printing->copyNumber(copy);
    }
};

// Output pages reach the run status; a preview's pages the previewer.
struct JobEvents : run::PageJobEvents {
    PageEvents& events;
    Previewer* previewer = nullptr;
    const OutputRequest* request = nullptr;
    explicit JobEvents(PageEvents& e) : events(e) {}
    PrintingProgress* printing = nullptr;
    bool pageEnded(int pages) override { return events.pageOutput(pages); }
    // Pages before the first page to output are made silently.
    void pageNumber(int page) override {
        if (printing && page > 0) printing->pageNumber(static_cast<unsigned long>(page));
    }
    void recordsProcessed(int records) override {
        if (printing && records >= 0) printing->recordsProcessed(static_cast<unsigned long>(records));
    }
    run::PreviewEnd showPreview(run::PageOutput& out, KzPageContext& ctx) override {
        return previewer && request ? previewer->show(out, ctx, *request) : run::PreviewEnd::Closed;
    }
    bool previewPageHeld(run::PageOutput& out, KzPageContext& ctx, run::PreviewEnd& end) override {
        return previewer && request ? previewer->pageHeld(out, ctx, *request, end) : true;
    }
    // The final counts: in the preview's counts pane, else on the status bar.
    void runCounts(std::int64_t read, std::int64_t selected) override {
        const std::string text = messageText(run::kStrRecordsRead) + " " + std::to_string(read) + "   " +
                                 messageText(run::kStrSelected) + " " + std::to_string(selected);
        if (previewer && request)
            previewer->runCounts(text);
        else if (countsLine && *countsLine)
            (*countsLine)(text);
    }
    const std::function<void(const std::string&)>* countsLine = nullptr;
};

OutputEnd endOf(const run::PageJobResult& r) {
    if (r.runState == run::kRunning) return OutputEnd::Done;
    if (r.runState == run::kCancelled) return OutputEnd::Cancelled;
    return OutputEnd::Failed;
}

}  // namespace

std::vector<std::string> DocumentReportService::specificationLines(const OutputRequest& request) {
    if (!request.specification || !specification_) return {};
    return specification_->lines(doc_);
}

int DocumentReportService::validateTotalsAndQuery() {
    CKzComposite* model = doc_.RecordModel();
    return model ? static_cast<int>(model->ValidateTotalsAndQuery(nullptr, false)) : 0;
}

bool DocumentReportService::refusedBeforeRun(const OutputRequest& request) {
    // The test pattern and the listing read no record.
    CKzComposite* model = doc_.RecordModel();
    if (!model || request.testPattern || request.specification) return false;
    const EngineError code = model->ValidateTotalsAndQuery(nullptr, false);
    if (code == EngineError::Ok) return false;
    model->ShowRunError(code);
    return true;
}

OutputEnd DocumentReportService::preview(const OutputRequest& request, PageEvents& events) {
    // The first pass only counts pages for a later output; the run counts
    // them again as it outputs.
    if (request.silent) return OutputEnd::Done;
    CKzComposite* model = doc_.RecordModel();
    if (!model || !doc_.pageDriver || !previewer_) return notBuilt("preview");
    if (refusedBeforeRun(request)) return OutputEnd::Failed;
    run::PageJobRequest job;
    job.preview = true;
    job.charts = &chart::reportChartsMaker();
    job.images = images_;
    job.embedded = embedded_;
    job.lineFonts = lineFonts_;
    job.zoomLevel = 1;  // the viewer's preview opens fitting the page's width
    job.paperCode = paper_;
    // The pages before the first asked for are run but not held, as in a
    // print: the preview shows the range the print would print.
    job.firstPage = request.firstPage > 0 ? request.firstPage : 1;
    job.lastPage = request.lastPage > 0 ? request.lastPage : 999999999;
    job.testPattern = request.testPattern;
    const std::vector<std::string> listing = specificationLines(request);
    if (request.specification) job.textLines = &listing;
    JobHost host(runStatus_, request);
    JobEvents pages(events);
    pages.previewer = previewer_;
    OutputRequest shown = request;
    shown.printerName = reportPrinterName();
    shown.printerPort = reportPrinterPort();
    shown.reportName = doc_.reportName.empty() ? messageText(kz::kStrUntitled) : doc_.reportName;
    pages.request = &shown;
    const run::PageJobResult r = run::RunPageJob(doc_, *model, *doc_.pageDriver, job, host, pages);
    if (!r.error.empty()) runError(messageText(kStrCannotStartPrintJob) + "\n" + r.error);
    if (r.runState != run::kRunning) return endOf(r);
    switch (r.preview) {
    case run::PreviewEnd::PrintRequested: return OutputEnd::PrintRequested;
    case run::PreviewEnd::Restart: return OutputEnd::Restart;
    case run::PreviewEnd::Closed: break;
    }
    return OutputEnd::Done;
}

OutputEnd DocumentReportService::print(const OutputRequest& request, PageEvents& events) {
    // The PDF pseudo-printer (and any printer printing to a file) writes
    // the report's pages as PDF to the output file.
    // The request names the file as the file system does; the report
    // stores its own as every name inside (ANSI).
    std::string file = request.outputFile;
    if (file.empty() && reportPrinterPort() == kPdfPrinterPort) file = files::resolvePath(reportOutputFile()).string();
    CKzComposite* model = doc_.RecordModel();
    if (!model || !doc_.pageDriver) return notBuilt("print");
    if (refusedBeforeRun(request)) return OutputEnd::Failed;
    run::PageJobRequest job;
    job.outputFile = file;
    job.charts = &chart::reportChartsMaker();
    job.images = images_;
    job.embedded = embedded_;
    job.lineFonts = lineFonts_;
    job.copies = request.copies > 0 ? request.copies : 1;
    job.firstPage = request.firstPage > 0 ? request.firstPage : 1;
    job.lastPage = request.lastPage > 0 ? request.lastPage : 999999999;
    job.paperCode = paper_;
    job.testPattern = request.testPattern;
    const std::vector<std::string> listing = specificationLines(request);
    if (request.specification) job.textLines = &listing;
    // Not to a file: a job on the report's printer (the printer makes the copies).
    struct EndJob {
        PrinterJobs* jobs = nullptr;
        ~EndJob() {
            if (jobs) jobs->endJob(false, nullptr);  // a job left on the way prints nothing
        }
    } endJob;
    if (file.empty() && reportPrinterPort() == kPdfPrinterPort) {
        runError(messageText(kStrCannotStartPrintJob) + "\nThe PDF printer writes to a file: none was named.");
        return OutputEnd::Failed;
    }
    if (file.empty()) {
        if (!printerJobs_) return notBuilt("print");
        std::string error;
        job.printer = printerJobs_->startJob(reportPrinterName(), doc_.reportName, job.copies, &error);
        if (!job.printer) {
            runError(messageText(kStrCannotStartPrintJob) + "\n" + error);
            return OutputEnd::Failed;
        }
        endJob.jobs = printerJobs_;
        job.copies = 1;
    }
    // The file as it was: a good run replaces it (a new file of its own).
    struct stat before {};
    const bool existed = !file.empty() && ::stat(file.c_str(), &before) == 0;
    JobHost host(runStatus_, request);
    JobEvents pages(events);
    pages.countsLine = &countsLine_;
    // The "Printing" dialog while the job runs (not for the silent first pass).
    struct ClosePrinting {
        PrintingProgress* progress = nullptr;
        ~ClosePrinting() {
            if (progress) progress->close();
        }
    } closePrinting;
    if (printing_ && !request.silent) {
        PrintingRequest shown;
        shown.reportName = doc_.reportName;
        shown.printerName = reportPrinterName();
        shown.portName = reportPrinterPort();
        shown.toFile = !file.empty();
        shown.runKind = request.specification ? 2 : request.testPattern ? 1 : 0;
        shown.canCancel = request.canCancel;
        shown.windowTitle = request.windowTitle;
        if (!printing_->open(printingTexts(shown))) {
            runError(messageText(kStrCannotStartPrintJob));
            return OutputEnd::Failed;
        }
        closePrinting.progress = printing_;
        host.printing = pages.printing = printing_;
    }
    const run::PageJobResult r = run::RunPageJob(doc_, *model, *doc_.pageDriver, job, host, pages);
    if (!r.error.empty()) runError(messageText(kStrCannotStartPrintJob) + "\n" + r.error);
    // A file the driver could not write (a full disk, while the pages were
    // made or at the end's last flush) stops the run without a word of its
    // own: it is said as every output says it.
    if (!file.empty() && r.error.empty() && (r.writeFailed || !host.said) && r.runState != run::kRunning &&
        r.runState != run::kCancelled)
        runError(messageText(kStrErrorWritingExport, {std::string_view(file)}));
    // The driver's end says whether it kept the file; that the target was
    // indeed replaced is checked once more, as it costs one look.
    if (!file.empty() && r.written) {
        struct stat after {};
        const bool replaced = ::stat(file.c_str(), &after) == 0 &&
                              (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
        if (!replaced) {
            runError(messageText(kStrErrorWritingExport, {std::string_view(file)}));
            return OutputEnd::Failed;
        }
    }
    if (endJob.jobs) {
        // Only a run that ended well sends its pages to the printer.
        PrinterJobs* jobs = std::exchange(endJob.jobs, nullptr);
        std::string error;
        if (!jobs->endJob(r.runState == run::kRunning, &error) && r.runState == run::kRunning) {
            runError(messageText(kStrCannotStartPrintJob) + "\n" + error);
            return OutputEnd::Failed;
        }
    }
    return endOf(r);
}

std::string DocumentReportService::exportFileOf(int exportType) {
    for (const doc::ExportFile& f : doc_.content.exportFiles)
        if (f.exportType == exportType && !f.fileName.empty()) return f.fileName;
    return {};
}

// The export entry of that name runs through its library's run-time entry
// (mode 1 printer, 2 file, 3 display); the library writes the output.
OutputEnd DocumentReportService::runExportEntry(const std::string& name, int mode, const std::string& file) {
    CKzComposite* model = doc_.RecordModel();
    if (!model) {
        runError(messageText(kStrNoExportEntry, {std::string_view(name)}));
        return OutputEnd::Failed;
    }
    ViewerExportRunner runner(*this);
    doc::ExportEntries entries(*model, runner);
    entries.loadStored(doc_.content.exportEntries);
    return RunExportDll(entries, name, mode, file) ? OutputEnd::Done : OutputEnd::Failed;
}

}  // namespace kz::viewer
