// The viewers' export run: the report's export of a type, with the run's
// output file, no overwrite question, the write probe of a new target and
// messages to the run status. Whatever goes wrong inside the run ends it as
// failed: the output file made beside the target is removed and the old
// file stays whole.
#include <exception>

#include "chart/report_charts.h"
#include "document/kz_doc.h"
#include "export/export_strings.h"
#include "export/export_types.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "viewer/document_report_service.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

OutputEnd DocumentReportService::exportReport(int exportType, bool withDialog, const OutputRequest& request,
                                              PageEvents&) {
    CKzExport* x = doc_.Export();
    if (!x || !libraries_) return notBuilt("export");
    if (exportType >= 0) {
        if (!exportTypeFacts(exportType)) return notBuilt("export");
        x->exportType = static_cast<std::uint8_t>(exportType);
    }
    if (!request.outputFile.empty()) x->SetOutputFileName(request.outputFile);
    LibraryExportHost host(doc_, *libraries_, true, driverImages_);
    host.charts = &chart::reportChartsMaker();
    host.pictures = images_;
    host.embedded = embedded_;
    ExportRunReport report;
    int result = 0;
    try {
        result = DoExport(*x, host, withDialog ? 1 : 0, 1, &report);
    } catch (const std::exception& e) {
        const std::string name = x->OutputFileName();
        showMessage(kMsgError, messageText(kStrErrorWritingExport, {std::string_view(name)}) + ": " + e.what());
        return OutputEnd::Failed;
    }
    if (report.runState == run::kCancelled) return OutputEnd::Cancelled;
    return result == 1 ? OutputEnd::Done : OutputEnd::Failed;
}

}  // namespace kz::viewer
