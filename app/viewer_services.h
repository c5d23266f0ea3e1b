#pragma once
// What the viewer's run goes through besides its window: the report
// service, the printer list and the fax probe. The program's own are made
// by default; a program built for the tests hands in others.
#include <memory>

#include "viewer/fax_detector.h"
#include "viewer/printer_catalog.h"
#include "viewer/report_service.h"

namespace kz {

class CKzDoc;
class DocSettings;

class ViewerServiceProvider {
public:
    virtual ~ViewerServiceProvider() = default;
    // The document's report service (DocumentReportService).
    virtual std::unique_ptr<viewer::ReportService> makeReportService(CKzDoc& doc, const DocSettings& settings);
    // The CUPS destinations with the PDF pseudo-printer.
    virtual std::unique_ptr<viewer::PrinterCatalog> makePrinterCatalog();
    // No telephony layer: no data modem.
    virtual viewer::FaxProbe& faxProbe() { return viewer::noFaxProbe(); }
};
ViewerServiceProvider& defaultViewerServices();

}  // namespace kz
