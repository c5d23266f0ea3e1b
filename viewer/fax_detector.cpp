/*
 * Whether faxing is possible is decided once, in the constructor, and FaxReport goes by that
 * stored answer. The printer's name and port are copied at that time, so a fax printer added later
 * is not noticed.
 */
#include "viewer/fax_detector.h"

#include "viewer/run_messages.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

FaxProbe& noFaxProbe() {
    static FaxProbe none;
    return none;
}

CFaxDetector::CFaxDetector(FaxProbe& probe, PrinterCatalog& printers) : printers_(printers) {
    // Without a modem the printers are not searched at all, so found_ stays false even when a fax
    // printer exists.
    if (auto modem = probe.findDataModem()) {
        modemName_ = *modem;
        found_ = FindFaxPrinter();
    }
}

bool CFaxDetector::FindFaxPrinter() {
    // The name must hold "FAX" as typed: a printer named "Fax" is not taken.
    for (const PrinterInfo& p : printers_.printers()) {
        if (p.name.find("FAX") != std::string::npos) {
            printerName_ = p.name;
            printerPort_ = p.port;
            return true;
        }
    }
    return false;
}

OutputEnd CFaxDetector::FaxReport(ReportService& reports, RunMessages& messages, const OutputRequest& request,
                                  PageEvents& events) {
    if (!found_) {
        messages.errorId(kStrNoFaxModem);
        return OutputEnd::Failed;
    }
    reports.setReportPrinter(printerName_, printerPort_);
    OutputRequest fax = request;
    // Changed on a copy, so the caller's request keeps its own status window setting.
    fax.statusWindow = false;
    const OutputEnd end = reports.print(fax, events);
    // The default printer again, whatever the fax run gave.
    if (auto def = printers_.defaultPrinter())
        reports.setReportPrinter(def->name, def->port);
    else
        reports.setReportPrinter({}, {});
    return end;
}

}  // namespace kz::viewer
