#pragma once
// Fax output (/F): faxing is printing to a fax printer. At start-up the
// viewer probes once for a data modem and for a printer that looks like a
// fax printer (a CUPS destination whose name holds "FAX"); a fax run prints
// the report there and puts the default printer back.
#include <optional>
#include <string>

#include "viewer/printer_catalog.h"
#include "viewer/report_service.h"

namespace kz::viewer {

class RunMessages;

// Asks the telephony layer for a data modem: its device name, or nothing.
class FaxProbe {
public:
    virtual ~FaxProbe() = default;
    virtual std::optional<std::string> findDataModem() { return std::nullopt; }
};
// There is no telephony layer on this system: no data modem is ever found.
FaxProbe& noFaxProbe();

class CFaxDetector {
public:
    // Probes: the modem first, then the fax printer.
    CFaxDetector(FaxProbe& probe, PrinterCatalog& printers);

    bool found() const { return found_; }
    const std::string& printerName() const { return printerName_; }
    const std::string& printerPort() const { return printerPort_; }
    const std::string& modemName() const { return modemName_; }

    // Faxes the open report: message 8001 when no fax device was found;
    // else prints to the fax printer and puts the default printer back.
    OutputEnd FaxReport(ReportService& reports, RunMessages& messages, const OutputRequest& request,
                        PageEvents& events);

private:
    bool FindFaxPrinter();
    PrinterCatalog& printers_;
    std::string printerName_, printerPort_, modemName_;
    bool found_ = false;
};

}  // namespace kz::viewer
