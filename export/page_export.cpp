#include "export/page_export.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "export/html_page_objects.h"
#include "export/image_list.h"
#include "export/page_export_setup.h"
#include "export/export_output.h"
#include "export/export_strings.h"
#include "platform/fonts/face_family.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"
#include "run/output/driver_page_output.h"
#include "run/pass/run_images.h"
#include "run/pass/run_strings.h"

namespace kz {

namespace {

// The text a driver's answer names. The driver picks the text, not what
// goes into it: a text of ours is shown when the one thing it may take is
// the file's name; an unknown number, or a text that wants anything else,
// shows as a plain text with the number.
std::string driverAnswerText(unsigned id, const std::string& file) {
    const std::optional<std::string_view> pattern = stringTableText(id);
    bool known = pattern.has_value();
    int texts = 0;
    for (std::size_t i = 0; known && i < pattern->size(); ++i) {
        if ((*pattern)[i] != '%') continue;
        if (++i < pattern->size() && (*pattern)[i] == '%') continue;
        while (i < pattern->size() && std::strchr("-+ #0123456789.", (*pattern)[i])) ++i;
        known = i < pattern->size() && (*pattern)[i] == 's' && ++texts == 1;
    }
    if (!known) return "Message " + std::to_string(id);
    return formatMessage(*pattern, {std::string_view(file)});
}

}  // namespace

namespace {

// The driver's end of page, told to the export's events as a print job
// tells its host.
class CountingExportOutput : public run::DriverPageOutput {
public:
    CountingExportOutput(const drivers::DriverModule& module, KzPageContext& ctx, run::PageJobEvents& events)
        : DriverPageOutput(module, ctx), ctx_(ctx), events_(events) {}
    int endPage(bool visible) override {
        const int r = DriverPageOutput::endPage(visible);
        if (r >= 0 && visible && !events_.pageEnded(++pages_)) ctx_.abortRequested = 1;
        if (r >= 0 && visible && run) events_.pageNumber(run->pageNumber());
        if (r >= 0 && run) events_.recordsProcessed(run->recordsPrinted());
        return r;
    }
    // The pages ended where they are seen, as the run status counts them.
    int pages() const { return pages_; }
    const run::ReportRun* run = nullptr;  // whose page counter numbers the pages

private:
    KzPageContext& ctx_;
    run::PageJobEvents& events_;
    int pages_ = 0;
};

// Starts the driver's output into the context's file: the driver's start
// entry, handed for HTML the report's objects (read during the call only).
// The driver's answer: 0 to go on, else the text it asks to show (a
// negative one stops the export).
int startDriverOutput(CountingExportOutput& page, const PageExportSettings& s, PageExportStart& start,
                      const std::vector<KzFontFace>& faces, run::RunLayout& layout, run::RunFields& fields,
                      const std::string& name) {
    if (!page.ordinals().has(run::Ordinal::StartExport)) return 0;
    KzPageContext& ctx = start.context;
    HtmlPageObjects objects;
    if (s.exportType == 8) {
        HtmlPageObjectSettings o;
        for (const KzFontFace& f : faces) o.faces.emplace_back(f.face, strnlen(f.face, sizeof f.face));
        o.defaultFace = s.defaultFace;
        o.recordColumns = s.recordColumns;
        o.columnWidth = s.columnWidth;
        o.pageFile = name;
        o.options = s.htmlOptions;
        objects = buildHtmlPageObjects(layout, fields, o);
        ctx.pageObjects = objects.data();
        ctx.pageObjectCount = objects.count();
    }
    const int answer = page.startExport(start.page, "", s.driverName.c_str());
    ctx.pageObjects = nullptr;
    ctx.pageObjectCount = 0;
    return answer;
}

// The driver's state and a file it never took, released.
void releaseDriverOutput(KzPageContext& ctx) {
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    ctx.driverState = nullptr;
    if (ctx.outputFd >= 0) ::close(ctx.outputFd);
    ctx.outputFd = -1;
}

// Ends the driver's output of the current file: false when the driver
// could not write it whole. Its state goes with it.
bool endDriverOutput(const drivers::DriverModule& driver, KzPageContext& ctx, int status) {
    const KzDriverEntry end = driver.entry(kKzOrdEndOutput);
    const bool whole = !end.endOutput || end.endOutput(&ctx, status) != 0;
    releaseDriverOutput(ctx);
    return whole;
}

// The parts of a burst export: at each part change the driver ends the
// finished part's file and starts again in a new one. The finished files
// are kept, not yet in the target's place.
class ExportParts : public run::BurstParts {
public:
    ExportParts(const drivers::DriverModule& driver, CountingExportOutput& page, const PageExportSettings& s,
                PageExportStart& start, const std::vector<KzFontFace>& faces, run::RunLayout& layout,
                run::RunFields& fields, run::RunHost& host, std::unique_ptr<ExportOutputFile> first)
        : driver_(driver),
          page_(page),
          s_(s),
          start_(start),
          faces_(faces),
          layout_(layout),
          fields_(fields),
          host_(host),
          name_(s.target.string()) {
        current_.file = std::move(first);
    }

    bool nextPart() override {
        if (!endDriverOutput(driver_, start_.context, 0)) return failed(kStrErrorWritingExport);
        std::string error;
        auto next = ExportOutputFile::create(s_.target, &error);
        if (!next) return failed(kStrCannotCreateOutput);
        done.push_back(std::move(current_));
        current_ = ExportPart{};
        current_.file = std::make_unique<ExportOutputFile>(std::move(*next));
        start_.context.outputFd = current_.file->releaseDescriptor();
        const int answer = startDriverOutput(page_, s_, start_, faces_, layout_, fields_, name_);
        if (answer < 0) {
            const auto id = static_cast<unsigned>(-answer);
            host_.message(id, driverAnswerText(id, name_));
            message = id;
            return false;
        }
        return true;
    }
    void sendTo(const std::string& address) override {
        std::vector<std::string>& a = current_.addresses;
        if (std::find(a.begin(), a.end(), address) == a.end()) a.push_back(address);
    }
    // The part in progress, once the run has ended it.
    void finish() { done.push_back(std::move(current_)); }

    std::vector<ExportPart> done;
    unsigned message = 0;

private:
    bool failed(unsigned id) {
        message = id;
        host_.message(id, messageText(id, {std::string_view(name_)}));
        return false;
    }

    const drivers::DriverModule& driver_;
    CountingExportOutput& page_;
    const PageExportSettings& s_;
    PageExportStart& start_;
    const std::vector<KzFontFace>& faces_;
    run::RunLayout& layout_;
    run::RunFields& fields_;
    run::RunHost& host_;
    std::string name_;
    ExportPart current_;
};

}  // namespace

PageExportResult runPageExport(const drivers::DriverModule& driver, const PageExportSettings& s, run::RunLayout& layout,
                               run::RunFields& fields, run::RecordSource& source, run::RunSettings runSettings,
                               run::RunHost& host) {
    PageExportResult result;
    std::error_code ignored;
    const std::string name = s.target.string();
    auto out = ExportOutputFile::create(s.target);
    if (!out) {
        result.message = kStrCannotCreateOutput;
        host.message(result.message, messageText(result.message, {std::string_view(name)}));
        return result;
    }
    std::vector<KzFontFace> faces = s.faces;
    if (faces.empty()) {
        KzFontFace arial{};
        std::snprintf(arial.face, sizeof arial.face, "%s", std::string(fonts::kEmptyListFace).c_str());
        arial.flags = 1;
        faces.push_back(arial);
    }
    const int faceCount = static_cast<int>(faces.size());
    for (run::RunObject& o : layout.objects)
        if (o.font < 0 || o.font >= faceCount) o.font = 0;
    for (int f = 0; f < fields.count(); ++f) {
        int& font = fields.at(f).format.fontIndex;
        if (font < 0 || font >= faceCount) font = 0;
    }
    PageExportStart start = pageExportStart(s, faces);
    KzPageContext& ctx = start.context;
    ctx.outputFd = out->releaseDescriptor();
    ctx.outputName = name.c_str();

    CountingExportOutput page(driver, ctx, *s.events);
    const bool burst = s.burstLevel >= 0;
    std::unique_ptr<ExportParts> parts;
    if (burst) {
        parts = std::make_unique<ExportParts>(driver, page, s, start, faces, layout, fields, host,
                                              std::make_unique<ExportOutputFile>(std::move(*out)));
        out.reset();
    }
    bool go = true;
    if (const int answer = startDriverOutput(page, s, start, faces, layout, fields, name); answer != 0) {
        // A driver's answer is a text to show; a negative one stops the export.
        const unsigned id = static_cast<unsigned>(answer < 0 ? -answer : answer);
        result.message = id;
        host.message(id, driverAnswerText(id, name));
        go = answer > 0;
    }
    bool whole = true;
    if (go) {
        if (burst) {
            runSettings.burstLevel = s.burstLevel;
            runSettings.burstSendToField = s.burstSendToField;
            runSettings.copies = 1;
        }
        run::ReportRun report(layout, fields, source, page, runSettings, host);
        if (parts) report.setBurstParts(*parts);
        std::unique_ptr<run::RunCharts> charts;
        if (s.charts && s.document && s.model)
            charts = s.charts->make(*s.document, *s.model, layout, fields, source, page);
        if (charts) report.setCharts(*charts);
        const std::unique_ptr<run::PictureImages> images =
            s.images && s.document ? run::makePictureImages(*s.document, *s.images) : nullptr;
        if (images) report.setImages(*images);
        page.run = &report;
        result.runState = report.RunReport();
        page.run = nullptr;
        s.events->recordsProcessed(report.recordsPrinted());
        if (parts && parts->message) result.message = parts->message;
        // A picture file that could not be drawn is said once the pages are
        // made: the export went on without it.
        if (images && !images->failure().empty() && result.runState == run::kRunning)
            host.message(run::kStrCannotOpenFile, images->failure());
        // A run that output nothing (no record selected) has said so ("No
        // records found"): the driver's file is dropped and the target
        // stays as it was. Pages whose lines print nothing are pages all
        // the same: counted, they are written.
        if (result.runState == run::kRunning && !report.outputProduced() && page.pages() == 0) {
            result.runState = run::kStopped;
            result.message = run::kStrNoRecords;
        }
        // The end's answer says whether the driver wrote its file whole: a
        // driver that could not is a failed export, not a good one.
        whole = endDriverOutput(driver, ctx, result.runState < 0 ? result.runState : 0);
        if (!whole && result.runState >= 0) {
            result.runState = run::kFailed;
            result.message = kStrErrorWritingExport;
            host.message(result.message, messageText(result.message, {std::string_view(name)}));
        }
    } else {
        releaseDriverOutput(ctx);
    }
    if (!s.imageListFile.empty()) result.imagesListed = ImageList(s.imageListFile).count();
    const auto dropImageList = [&] {
        // A failed export leaves no list of pictures for a file it did not write.
        if (result.imagesListed > 0) std::filesystem::remove(s.imageListFile, ignored);
    };
    if (!go || result.runState < 0) {
        dropImageList();
        return result;  // the target stays as it was
    }
    if (parts) {
        // The parts go in place once they have been handed on.
        parts->finish();
        result.parts = std::move(parts->done);
        result.done = true;
        return result;
    }
    std::string error;
    if (!out->commit(&error)) {
        dropImageList();
        result.message = kStrErrorWritingExport;
        host.message(result.message, messageText(result.message, {std::string_view(name)}));
        return result;
    }
    result.done = true;
    return result;
}

}  // namespace kz
