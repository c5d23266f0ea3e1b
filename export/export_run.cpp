#include "export/export_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/kz_doc.h"
#include "export/burst_mail.h"
#include "export/export_output.h"
#include "export/export_strings.h"
#include "export/kz_export.h"
#include "export/page_export.h"
#include "export/page_export_setup.h"
#include "export/record_columns.h"
#include "export/record_driver_host.h"
#include "export/record_export_settings.h"
#include "export/result_set.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/files/process_temp_file.h"
#include "platform/strings/message_text.h"
#include "run/pass/run_from_document.h"

namespace kz {

namespace {

constexpr unsigned kStrReportCanceled = 1023;  // "Report canceled"

bool isBurstType(int type) {
    return type == static_cast<int>(ExportType::Text) || type == static_cast<int>(ExportType::RichText) ||
           type == static_cast<int>(ExportType::Html);
}

void say(run::RunHost& host, unsigned id, std::string_view name = {}) {
    // The messages about the output file name it, also when it has no name.
    if (id == kStrCannotCreateOutput || id == kStrErrorWritingExport) {
        host.message(id, messageText(id, {std::string_view(exportFileShown(name))}));
        return;
    }
    host.message(id, name.empty() ? messageText(id) : messageText(id, {name}));
}

// The facts of every run field (one per field entry, same index).
ExportFieldFactsTable factsOf(const CKzComposite& model, const run::RunFields& fields) {
    ExportFieldFactsTable table(static_cast<std::size_t>(fields.count()));
    for (int i = 0; i < fields.count() && i < static_cast<int>(model.fields.size()); ++i) {
        const FieldEntry& e = *model.fields[static_cast<std::size_t>(i)];
        ExportFieldFacts& f = table[static_cast<std::size_t>(i)];
        f.name = e.name;
        f.fieldFlags = e.fieldFlags;
        f.displayWidth = e.displayWidth;
        f.decimals = e.decimals;
        f.picture = e.picture;
        f.format2 = e.format2;
        f.fullValueWidth = e.width;
    }
    return table;
}

// The driver's side of a record-style run: the output opened at the first
// record, one line of fields at a time, and the host's answers about its
// objects.
class RecordRunSink : public RecordExportSink, public RecordExportFields {
public:
    RecordRunSink(const drivers::DriverModule& module, int objectCount, RecordDriverSettings settings,
                  std::string target, run::RunHost& host)
        : driver(module, *this, objectCount), settings_(std::move(settings)), target_(std::move(target)), host_(host) {}

    bool OpenOutput() override {
        const unsigned id = driver.open(settings_);
        if (id == 0) return true;
        say(host_, id, id == kStrErrorWritingExport ? std::string_view(target_) : std::string_view());
        return false;
    }
    void beginLine() override { driver.beginLine(); }
    std::int32_t write(int objectIndex, const KzFieldValue& value) override { return driver.write(objectIndex, value); }
    std::string outputName() const override { return target_; }

    bool accept(int index) override { return pass && pass->acceptsObject(index); }
    void describe(int index, KzColumnInfo& info) override {
        if (pass) info = pass->describeObject(index);
    }
    bool isBlank(int, const KzFieldValue& value) override {
        if (value.nullFlag) return true;
        switch (value.kind) {
        case kKzValueNumber: return isBlankNumber(value.number) || isInfiniteNumber(value.number);
        case kKzValueDate:
        case kKzValueDateTime: return value.year == 0;
        default: return false;
        }
    }

    RecordDriverHost driver;
    RecordExportPass* pass = nullptr;

private:
    RecordDriverSettings settings_;
    std::string target_;
    run::RunHost& host_;
};

int recordStyleExport(CKzExport& x, ExportRunHost& host, const drivers::DriverModule& module, const std::string& name,
                      run::RunLayout& layout, run::RunFields& fields, run::RecordSource& source, bool selectedBandOnly,
                      const std::vector<int>& placed, const run::FormatSettings& format, ExportRunReport& report) {
    const CKzComposite& model = *x.document->RecordModel();
    if (!module.has(kKzOrdOpenRecords) || !module.has(kKzOrdWriteField)) {
        say(host, kStrCannotLoadDriver);
        return 0;
    }
    auto out = ExportOutputFile::create(name);
    if (!out) {
        say(host, kStrCannotCreateOutput, name);
        return 0;
    }
    ExportFieldFactsTable facts = factsOf(model, fields);
    // The result set's own placements count as used fields of the report.
    for (int f : placed)
        if (f >= 0 && f < static_cast<int>(facts.size())) facts[static_cast<std::size_t>(f)].fieldFlags |= kFfUsed;
    RecordRunSink sink(module, static_cast<int>(layout.objects.size()),
                       recordDriverSettings(x, out->tempPath().string(), name, host.workFolder()), name, host);
    RecordPassSettings ps;
    ps.exportType = normalisedExportType(x.exportType);
    ps.band = exportBandOf(x);
    ps.selectedBandOnly = selectedBandOnly;
    ps.delimited = host.delimitedValueSettings();
    ps.format = format;
    RecordExportPass pass(layout, fields, facts, source, sink, ps, host, host.memos());
    sink.pass = &pass;
    pass.counts = &host.pageEvents();
    x.selectedBandOnly = selectedBandOnly ? 1 : 0;
    const bool ran = pass.RunRecordExport();
    x.selectedBandOnly = 1;
    report.runState = pass.runState();
    report.recordsRead = pass.recordsRead();
    report.memosCut = pass.memosCut();
    bool closed = true;
    if (sink.driver.isOpen()) {
        closed = sink.driver.close();
        if (!closed && pass.runState() == run::kRunning) say(host, kStrErrorWritingExport, name);
    }
    if (!ran || !closed || pass.runState() != run::kRunning || pass.recordsRead() == 0) return 0;
    std::string error;
    if (!out->commit(&error)) {
        say(host, kStrErrorWritingExport, name);
        return 0;
    }
    report.fileWritten = true;
    return 1;
}

// The group level and address field of a burst export, as Mail Options
// stored them; none (after the message that says what is missing) when the
// report no longer has them.
struct BurstChoice {
    int level = -1;
    int sendToField = -1;
};
std::optional<BurstChoice> burstChoiceOf(const CKzDoc& doc, const CKzComposite& model, run::RunHost& host) {
    const doc::MailOptions& mail = doc.Content().mail;
    BurstChoice c;
    c.level = mail.burstLevel - 10;
    if (c.level < 0 || c.level > 7 || doc.groups[static_cast<std::size_t>(c.level)].field < 0) {
        say(host, kStrSelectBurstLevel);
        return std::nullopt;
    }
    c.sendToField = mail.addressField;
    if (c.sendToField < 0 || c.sendToField >= static_cast<int>(model.fields.size())) {
        say(host, kStrSelectSendToField);
        return std::nullopt;
    }
    return c;
}

// The parts of a burst export handed on: mailed (not by the viewers), then
// the last part in the target's place. Refusals and failures are reported
// in one message; the answer is 1 only when every part was sent.
int deliverParts(CKzExport& x, ExportRunHost& host, std::vector<ExportPart>& parts, const std::string& name,
                 ExportRunReport& report) {
    int result = 1;
    if (!host.viewer()) {
        const BurstDelivery d = mailBurstParts(parts, name, x.document->Content().mail, host);
        report.partsMailed = d.sent;
        if (!d.notSent.empty()) {
            std::string text = messageText(kStrMailNotSent);
            for (const std::string& line : d.notSent) text += "\n" + line;
            host.message(kStrMailNotSent, text);
            result = 0;
        }
    }
    std::string error;
    if (parts.empty() || !parts.back().file->commit(&error)) {
        say(host, kStrErrorWritingExport, name);
        return 0;
    }
    report.fileWritten = true;
    return result;
}

int pageStyleExport(CKzExport& x, ExportRunHost& host, const drivers::DriverModule& module, std::string_view driverName,
                    const std::string& name, run::RunLayout& layout, run::RunFields& fields, run::RecordSource& source,
                    run::RunSettings rs, const std::optional<BurstChoice>& burst, ExportRunReport& report) {
    PageExportSettings s = pageExportSettings(x, rs);
    if (burst) {
        s.burstLevel = burst->level;
        s.burstSendToField = burst->sendToField;
        report.burst = true;
    }
    s.target = name;
    s.driverName = std::string(driverName);
    if (s.exportType == 8) {
        x.htmlOptions.FillDriverBlock();
        s.htmlOptions = &x.htmlOptions.block;
    }
    if (s.exportType == 9) s.imageListFile = x.imageListFile;
    s.charts = host.charts;
    s.document = x.document;
    s.model = x.document->RecordModel();
    s.images = &host.imageLibrary();
    s.events = &host.pageEvents();
    PageExportResult r = runPageExport(module, s, layout, fields, source, rs, host);
    if (s.exportType == 9) x.imageListCount = r.imagesListed;
    report.runState = r.runState;
    if (burst) return r.done ? deliverParts(x, host, r.parts, name, report) : 0;
    report.fileWritten = r.done;
    return r.done ? 1 : 0;
}

}  // namespace

unsigned ProbeExportTarget(const std::string& target, bool viewer, run::RunHost& host) {
    // Another run writing the same output at this moment: refused, and
    // said, rather than left to replace that run's file or be replaced.
    if (const auto writer = files::otherWriterOf(target)) {
        host.message(kStrCannotCreateOutput, messageText(kStrCannotCreateOutput, {std::string_view(target)}) +
                                                 ": another run (process " + std::to_string(*writer) +
                                                 ") is writing it");
        return kStrCannotCreateOutput;
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        // Only a regular file is ever replaced by an export.
        if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) st.st_mode = S_IFREG;
        if (!S_ISREG(st.st_mode)) {
            say(host, kStrCannotCreateOutput, target);
            return kStrCannotCreateOutput;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            say(host, kStrOutputReadOnly, target);
            return kStrOutputReadOnly;
        }
        return 0;
    }
    if (!viewer) return 0;
    // The viewers prove the file can be written: a file of their own made
    // beside it, as the output's will be, and removed. The target's own
    // name is never taken, not even for a moment, so that another run
    // making the same output does not find it there.
    const std::filesystem::path path(target);
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    auto probe = files::createProcessTempFile(path.has_parent_path() ? path.parent_path() : ".",
                                              "." + path.stem().string() + ".", ext.empty() ? "tmp" : ext);
    if (!probe) {
        say(host, kStrCannotCreateOutput, target);
        return kStrCannotCreateOutput;
    }
    ::close(probe->fd);
    files::removeFile(probe->path);
    return 0;
}

int DoExport(CKzExport& x, ExportRunHost& host, int /*showDialog*/, int confirm, ExportRunReport* reportOut) {
    // The export dialog is not built: a run that asks for it exports with
    // the report's stored settings.
    ExportRunReport local;
    ExportRunReport& report = reportOut ? *reportOut : local;
    report = ExportRunReport{};
    CKzDoc* doc = x.document;
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    const int type = normalisedExportType(x.exportType);
    const auto facts = exportTypeFacts(type);
    if (!doc || !model || !facts) {
        say(host, kStrCannotStartJob);
        return 0;
    }
    const bool recordStyle = facts->style == ExportStyle::Record;
    if (recordStyle && doc->Paths().get(kPathMasterTable).empty()) {
        say(host, kStrNoMasterTable);
        return 0;
    }
    if (!host.viewer()) {
        const int asked = host.askParameterValues();
        if (asked != 0 || !host.buildTandemIndexes()) {
            if (asked != 1) say(host, kStrReportCanceled);
            return 0;
        }
    }
    if (!host.validateBeforeRun()) return 0;
    // Totals, query and sort that the totals pass cannot compute right are
    // refused before a record is read, not exported wrong.
    if (const EngineError code = model->ValidateTotalsAndQuery(nullptr, false); code != EngineError::Ok) {
        host.message(engineErrorTextId(code), model->RunErrorText(code));
        return 0;
    }
    // Mailed in parts: the text, rich-text and HTML types only; the others
    // are mailed whole by the caller.
    std::optional<BurstChoice> burst;
    if (!host.viewer() && x.mailViaMapi && doc->Content().mail.sendBurst && isBurstType(type)) {
        burst = burstChoiceOf(*doc, *model, host);
        if (!burst) return 0;
    }

    std::string name = x.OutputFileName();
    if (name.empty()) {
        say(host, kStrCannotCreateOutput, name);
        return 0;
    }
    if (!x.ApplyDefaultExtension(name)) {
        say(host, kStrExportToOpenTable);
        return 0;
    }
    x.SetOutputFileName(name);
    if (confirm && !host.viewer() && name != messageText(kStrResultSetName) && ::access(name.c_str(), R_OK) == 0 &&
        !host.askYesNo(messageText(kStrOverwriteFile, {std::string_view(name)}), messageText(kStrExportCaption))) {
        report.declined = true;
        return 0;
    }
    // A result set writes every field the report needs (the viewers run it
    // as a dBASE export).
    if (type == static_cast<int>(ExportType::ResultSet) && !host.viewer()) confirm = 0;
    if (ProbeExportTarget(name, host.viewer(), host) != 0) return 0;

    // The report's layout and fields, and its record model readied as the
    // run's record source (relations, calculations, totals).
    run::DocumentRun prepared;
    std::string error;
    // Page-style exports draw the embedded documents (a viewer file only
    // when its option asks for them); their items go when the run ends.
    const bool embeddedShown =
        !recordStyle && (type != static_cast<int>(ExportType::ViewerFile) || (x.viewerExportFlags & 1) != 0);
    drivers::EmbeddedItems& items = embeddedShown ? host.embeddedItems() : drivers::noEmbeddedItems();
    struct ReleaseItems {
        drivers::EmbeddedItems& items;
        ~ReleaseItems() { items.release(); }
    } releaseItems{items};
    if (!run::prepareDocumentRun(*doc, *model, prepared, &error, nullptr, nullptr, items)) {
        host.message(kStrCannotStartJob, messageText(kStrCannotStartJob) + (error.empty() ? "" : ": " + error));
        return 0;
    }
    run::RunLayout& layout = prepared.layout;
    run::RunFields& fields = prepared.fields;
    // The result set writes every field the report needs, shown or not.
    const std::vector<int> placed = type == static_cast<int>(ExportType::ResultSet) && !host.viewer()
                                        ? PlaceResultSetFields(*doc, *model, layout, type)
                                        : std::vector<int>();
    run::RecordSource* source = prepared.source.get();
    if (!source) {
        say(host, kStrCannotStartJob);
        return 0;
    }
    const auto module = host.loadDriver(facts->driver, type == static_cast<int>(ExportType::Html) ? 2 : 1,
                                        recordStyle ? kKzRecordDriver : kKzPageDriver);
    // The loader said why (one message for one missing driver).
    if (!module) return 0;
    host.runStarting();
    const int result = recordStyle ? recordStyleExport(x, host, *module, name, layout, fields, *source, confirm != 0,
                                                       placed, prepared.settings.format, report)
                                   : pageStyleExport(x, host, *module, facts->driver, name, layout, fields, *source,
                                                     prepared.settings, burst, report);
    host.runEnded();
    host.freeDriver();
    return report.runState == run::kCancelled ? 0 : result;
}

}  // namespace kz
