#include "export/page_export.h"

#include <unistd.h>

#include "export/export_output.h"
#include "export/export_strings.h"
#include "platform/strings/message_text.h"
#include "run/output/driver_page_output.h"

namespace kz {

PageExportResult runPageExport(const drivers::DriverModule& driver, const PageExportSettings& s, run::RunLayout& layout,
                               run::RunFields& fields, run::RecordSource& source, run::RunSettings runSettings,
                               run::RunHost& host) {
    PageExportResult result;
    const std::string name = s.target.string();
    auto out = ExportOutputFile::create(s.target);
    if (!out) {
        result.message = kStrCannotCreateOutput;
        host.message(result.message, messageText(result.message, {std::string_view(name)}));
        return result;
    }
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.keptBlank = 183;
    ctx.charsPerInch = s.charsPerInch;
    ctx.screenDpiX = ctx.screenDpiY = 96;
    ctx.pageLength = s.pageLength;
    ctx.exportType = s.exportType;
    ctx.blankChar = s.blankChar;
    ctx.exportOptions = s.exportOptions;
    ctx.outputFd = out->releaseDescriptor();
    ctx.outputName = name.c_str();
    ctx.title = s.title.c_str();
    ctx.courierFont = ctx.courierNewFont = -1;

    run::DriverPageOutput page(driver, ctx);
    bool go = true;
    if (page.ordinals().has(run::Ordinal::StartExport)) {
        KzExportPage p{};
        p.pageLength = s.pageLength;
        p.leftMargin = s.leftMargin;
        const int answer = page.startExport(p, "", s.driverName.c_str());
        if (answer != 0) {
            // A driver's answer is a text to show; a negative one stops the export.
            const unsigned id = static_cast<unsigned>(answer < 0 ? -answer : answer);
            result.message = id;
            host.message(id, messageText(id));
            go = answer > 0;
        }
    }
    if (go) {
        run::ReportRun report(layout, fields, source, page, runSettings, host);
        result.runState = report.RunReport();
        if (page.ordinals().has(run::Ordinal::EndOutput)) page.endOutput(0);
    }
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    if (ctx.outputFd >= 0) ::close(ctx.outputFd);   // the driver never took it
    if (!go || result.runState < 0) return result;  // the target stays as it was
    std::string error;
    if (!out->commit(&error)) {
        result.message = kStrErrorWritingExport;
        host.message(result.message, messageText(result.message, {std::string_view(name)}));
        return result;
    }
    result.done = true;
    return result;
}

}  // namespace kz
