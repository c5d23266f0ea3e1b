#include "run/job/page_job.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/files/path_names.h"
#include "platform/fonts/face_family.h"
#include "run/job/text_pages.h"
#include "run/page_faces.h"
#include "run/output/driver_page_output.h"
#include "run/pass/report_record_set.h"
#include "run/pass/run_from_document.h"
#include "run/pass/run_strings.h"
#include "run/report_fonts.h"
#include "services/work_blocks.h"

namespace kz::run {

namespace {

constexpr int kDeviceDpi = 1200;

// The run's end of page, counted so that the host hears of every page.
class CountingOutput : public DriverPageOutput {
public:
    CountingOutput(const drivers::DriverModule& module, KzPageContext& ctx, PageJobEvents& events)
        : DriverPageOutput(module, ctx), ctx_(ctx), events_(events) {}
    int endPage(bool visible) override {
        const int held = ctx_.heldPages;
        const int r = DriverPageOutput::endPage(visible);
        if (r >= 0 && visible && !events_.pageEnded(++pages)) ctx_.abortRequested = 1;
        if (r >= 0 && visible && run) events_.pageNumber(run->pageNumber());
        if (r >= 0 && run) events_.recordsProcessed(run->recordsPrinted());
        // A page held for the preview is shown at once; the user may end
        // the preview there, which stops the run.
        if (r >= 0 && ctx_.outputToPreview && ctx_.heldPages > held && !previewEnded &&
            !events_.previewPageHeld(*this, ctx_, previewEnd)) {
            previewEnded = true;
            return -1;
        }
        return r;
    }
    int pages = 0;
    const ReportRun* run = nullptr;
    bool previewEnded = false;  // the user ended the preview while the run went on
    PreviewEnd previewEnd = PreviewEnd::Closed;

private:
    KzPageContext& ctx_;
    PageJobEvents& events_;
};

// A font number the face list does not have draws in the first face.
void fitFontNumbers(DocumentRun& prepared, const PageJobSetup& setup) {
    const int faces = static_cast<int>(setup.faces.size());
    for (RunObject& o : prepared.layout.objects) o.font = fittedFont(o.font, faces);
    for (int f = 0; f < prepared.fields.count(); ++f) {
        int& font = prepared.fields.at(f).format.fontIndex;
        font = fittedFont(font, faces);
    }
}

// The counting run's host: the job's, except that "no records" is left to
// the run that prints (it would say so a second time).
class CountingHost : public RunHost {
public:
    explicit CountingHost(RunHost& job) : job_(job) {}
    void message(unsigned id, const std::string& text) override {
        if (id != kStrNoRecords) job_.message(id, text);
    }
    void status(const std::string& text) override { job_.status(text); }
    int checkCancel() override { return job_.checkCancel(); }
    void showStatus(const RunStatusLines& lines) override { job_.showStatus(lines); }
    bool cancelRequested() override { return job_.cancelRequested(); }
    void endStatus() override { job_.endStatus(); }

private:
    RunHost& job_;
};

// The file a job writes is kept when the run asked to keep it and the
// driver's end says it was finished whole; a run that ended well but whose
// file could not be finished (a full disk at the last flush) has failed.
void noteFileEnd(PageJobResult& result, const PageJobRequest& request, bool keep, bool ended) {
    if (request.preview || request.printer) return;
    result.written = keep && ended;
    if (keep && !ended) {
        result.writeFailed = true;
        result.runState = kFailed;
    }
}

// countPages: the whole report once with no page shown, through the job's
// own driver so that its lines measure as they will when printed; then the
// spent run is prepared again, its LASTPAGE() answering the count. One
// copy is enough: every copy has the same pages. Answers the run state.
int countPages(CKzDoc& doc, CKzComposite& model, DocumentRun& prepared, const drivers::DriverModule& driver,
               KzPageContext& ctx, RunSettings settings, const PageJobSetup& setup, RunHost& host, std::string& error,
               ReportRecordSet& records, drivers::EmbeddedItems& items, const fonts::FontProvider* lineFonts) {
    DriverPageOutput unseen(driver, ctx);
    settings.startPage = settings.endPage = kNoPageLimit;
    settings.copies = 1;
    settings.copiesField = -1;
    int pages = 0;
    {
        CountingHost counting(host);
        ReportRun run(prepared.layout, prepared.fields, *prepared.source, unseen, settings, counting);
        const int state = run.RunReport();
        if (state != kRunning) return state;
        pages = run.pageNumber();
    }
    if (!prepareDocumentRun(doc, model, prepared, &error, &records, nullptr, items, lineFonts))
        return records.cancelled() ? kCancelled : kFailed;
    host.endStatus();
    fitFontNumbers(prepared, setup);
    prepared.source->setLastPage(pages);
    return kRunning;
}

}  // namespace

PageJobEvents& noPageJobEvents() {
    static PageJobEvents none;
    return none;
}

PaperSize paperSizeOf(int paperCode) {
    switch (paperCode) {
    case 1: return {850, 1100};    // Letter
    case 3: return {1100, 1700};   // Tabloid
    case 4: return {1700, 1100};   // Ledger
    case 5: return {850, 1400};    // Legal
    case 7: return {725, 1050};    // Executive
    case 8: return {1169, 1654};   // A3
    case 9: return {827, 1169};    // A4
    case 11: return {583, 827};    // A5
    case 13: return {1012, 1433};  // B4 (JIS)
    case 14: return {717, 1012};   // B5 (JIS)
    default: return {};
    }
}

PageJobSetup pageJobSetup(const CKzDoc& doc, const PageJobRequest& request) {
    PageJobSetup s;
    const doc::ReportSettings& words = doc.settings;
    s.landscape = words[kRsLandscape] != 0;
    // The page: the paper the run asks for, else the report's own size,
    // else Letter; held portrait and turned for landscape. The report keeps
    // its paper in tenths of a millimetre whatever its measuring system.
    PaperSize paper = paperSizeOf(request.paperCode);
    if (paper.width == 0 && words[kRsPageWidth] > 0 && words[kRsPageLength] > 0) {
        const auto hundredths = [](std::int32_t tenthsMm) {
            return static_cast<int>((static_cast<std::int64_t>(tenthsMm) * 100 + 127) / 254);
        };
        paper = {hundredths(std::min(words[kRsPageWidth], words[kRsPageLength])),
                 hundredths(std::max(words[kRsPageWidth], words[kRsPageLength]))};
    }
    if (paper.width == 0) paper = {850, 1100};
    s.widthHundredths = s.landscape ? paper.height : paper.width;
    s.heightHundredths = s.landscape ? paper.width : paper.height;
    const bool metric = doc.measuringSystem != 1;
    const int left = std::clamp<std::int32_t>(words[kRsLeftMargin], 0, 65535);
    s.leftMarginHundredths = metric ? left * 100 / 254 : left;  // tenths of a millimetre
    s.topMargin720 = std::max(0, doc.topMargin720);
    s.bottomMargin720 = std::max(0, doc.bottomMargin720);
    s.charsPerInch = doc.CharsPerInch();
    s.faces = reportPageFaces(doc);
    return s;
}

PageJobResult RunPageJob(CKzDoc& doc, CKzComposite& model, const drivers::DriverModule& driver,
                         const PageJobRequest& request, RunHost& host, PageJobEvents& events) {
    PageJobResult result;
    // The records: the record model's own reader, with its relations,
    // calculations and totals.
    drivers::EmbeddedItems& items = request.embedded ? *request.embedded : drivers::noEmbeddedItems();
    // The items go when the job's pages have gone (the driver's state last).
    struct ReleaseItems {
        drivers::EmbeddedItems& items;
        ~ReleaseItems() { items.release(); }
    } releaseItems{items};
    // The report's query and sort, their status lines and cancel the host's
    // (kept past the prepared run, whose source ends with it).
    ReportRecordSet records(host);
    DocumentRun prepared;
    // The test pattern reads no record: the layout alone; a listing
    // neither.
    const bool listing = request.textLines != nullptr;
    const bool ready = listing               ? true
                       : request.testPattern ? buildRunLayout(doc, model, prepared.layout, prepared.fields,
                                                              &result.error, nullptr, items, request.lineFonts)
                                             : prepareDocumentRun(doc, model, prepared, &result.error, &records,
                                                                  nullptr, items, request.lineFonts);
    if (request.testPattern) prepared.settings = runSettingsOf(doc, model);
    host.endStatus();
    if (ready && records.sorted()) events.runCounts(records.sortRead(), records.sortSelected());
    if (!ready) {
        if (records.cancelled()) {
            result.runState = kCancelled;
            result.error.clear();
        }
        return result;
    }

    PageJobSetup setup = pageJobSetup(doc, request);
    const int listingFont = listing ? textFaceNumber(setup.faces) : 0;
    fitFontNumbers(prepared, setup);

    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.keptBlank = 183;
    ctx.fonts = setup.faces.data();
    ctx.fontCount = static_cast<int>(setup.faces.size());
    ctx.courierFont = courierFaceOf(setup.faces);
    ctx.courierNewFont = -1;
    for (std::size_t i = 0; i < setup.faces.size(); ++i) {
        const std::string face = setup.faces[i].face;
        if (face == "Courier New" && ctx.courierNewFont < 0) ctx.courierNewFont = static_cast<int>(i);
    }
    std::snprintf(ctx.lineDrawFace, sizeof ctx.lineDrawFace, "%s", std::string(kLineDrawFace).c_str());
    ctx.charsPerInch = setup.charsPerInch;
    ctx.screenDpiX = ctx.screenDpiY = 96;
    ctx.pageLength = setup.heightHundredths * 720 / 100;
    ctx.fastPrint = 1;
    ctx.overPrint = 1;
    ctx.deviceDpiX = ctx.deviceDpiY = kDeviceDpi;
    ctx.printQuality = ctx.yResolution = kDeviceDpi;
    ctx.physicalWidth = setup.widthHundredths * kDeviceDpi / 100;
    ctx.physicalHeight = setup.heightHundredths * kDeviceDpi / 100;
    ctx.printableHeight = ctx.pageLength;
    ctx.leftMarginDevice = setup.leftMarginHundredths * kDeviceDpi / 100;
    ctx.heldPages = 1;
    ctx.minMemoryKb = 256;
    ctx.exportType = -1;
    ctx.outputFd = -1;
    ctx.outputName = request.preview ? nullptr : request.outputFile.c_str();
    ctx.outputToPreview = request.preview ? 1 : 0;
    ctx.printer = request.preview ? nullptr : request.printer;
    ctx.previewActive = request.preview ? 1 : 0;
    ctx.zoomLevel = std::clamp(request.zoomLevel, 0, 2);
    ctx.landscape = setup.landscape ? 1 : 0;

    RunSettings settings = prepared.settings;
    settings.topMargin = setup.topMargin720;
    settings.bottomMargin = setup.bottomMargin720;
    settings.startPage = std::max(1, request.firstPage);
    settings.endPage = request.lastPage > 0 ? request.lastPage : kNoPageLimit;
    settings.copies = std::max(1, request.copies);
    if (request.testPattern || listing) settings.startPage = 1, settings.endPage = kNoPageLimit, settings.copies = 1;

    {
        CountingOutput out(driver, ctx, events);
        KzJobStart job{};
        if (!out.startJob(job)) {
            // The file is named as messages name files (ANSI), not as the driver is given it.
            result.error = "the page output could not start (" + files::fromNativePath(request.outputFile) + ")";
        } else {
            // A report that prints the last page's number runs whole once
            // first, unseen, to count its pages.
            const int counted = !listing && prepared.needsFullPrePass
                                    ? countPages(doc, model, prepared, driver, ctx, settings, setup, host, result.error,
                                                 records, items, request.lineFonts)
                                    : kRunning;
            if (listing) {
                result.runState = PrintTextLines(*request.textLines, out, listingFont, host);
                result.pages = out.pages;
                if (out.previewEnded) {
                    result.runState = kRunning;
                    result.preview = out.previewEnd;
                } else if (request.preview && result.runState == kRunning) {
                    result.preview = events.showPreview(out, ctx);
                }
                const bool ended = out.endOutput(result.runState == kRunning ? 0 : result.runState);
                noteFileEnd(result, request, result.runState == kRunning, ended);
            } else if (counted != kRunning) {
                // Cancelled or failed while counting: nothing is kept.
                result.runState = counted;
                out.endOutput(counted);
            } else {
                RecordSource noRecords;
                RecordSource& source = prepared.source ? *prepared.source : noRecords;
                ReportRun run(prepared.layout, prepared.fields, source, out, settings, host);
                out.run = &run;
                std::unique_ptr<RunCharts> charts =
                    request.charts && !request.testPattern
                        ? request.charts->make(doc, model, prepared.layout, prepared.fields, source, out)
                        : nullptr;
                if (charts) run.setCharts(*charts);
                const std::unique_ptr<PictureImages> images =
                    request.images ? makePictureImages(doc, *request.images) : nullptr;
                if (images) run.setImages(*images);
                result.runState = request.testPattern ? run.RunSampleReport() : run.RunReport();
                result.pages = run.pageNumber();
                out.run = nullptr;
                // A picture file that could not be drawn is said once the
                // pages are made: the report printed without it.
                if (images && !images->failure().empty() && result.runState == kRunning)
                    host.message(kStrCannotOpenFile, images->failure());
                events.recordsProcessed(run.recordsPrinted());
                if (out.previewEnded) {
                    // Stopped by the preview's own command: a good end.
                    result.runState = kRunning;
                    result.preview = out.previewEnd;
                } else if (request.preview && result.runState == kRunning && ctx.heldPages > 0) {
                    // The preview shows the held pages until the user ends it;
                    // a run that held none (no records, or a starting page
                    // past its last) has said so and opens no empty preview.
                    result.preview = events.showPreview(out, ctx);
                }
                // The driver keeps its output only when the run ended well
                // and printed something: a run of no records, or one that
                // starts past its last page, must not put a blank page in
                // place of the file already there. Pages whose lines print
                // nothing (a blank layout, empty texts) are pages all the
                // same: counted, they are written.
                const bool printed =
                    result.runState == kRunning && (request.testPattern || run.outputProduced() || out.pages > 0);
                const int endStatus = printed ? 0 : result.runState == kRunning ? kStopped : result.runState;
                const bool ended = out.endOutput(endStatus);
                noteFileEnd(result, request, printed, ended);
            }
        }
    }
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    return result;
}

}  // namespace kz::run
