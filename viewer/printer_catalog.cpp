/*
 * Supplies the printers that can be chosen, by joining the CUPS destinations with a built-in PDF
 * entry, and picks one from such a list by name and port. The catalog keeps no list of its own:
 * each call that needs the destinations asks CUPS again.
 */
#include "viewer/printer_catalog.h"

#include "platform/codepage/codepage.h"
#include "platform/printers/cups_destinations.h"
#include "platform/strings/message_text.h"

namespace kz::viewer {

namespace {
constexpr unsigned kStrPdfPrinterName = 2647;  // "K&Z PDF Export"
PrinterInfo pdfPrinter() { return {messageText(kStrPdfPrinterName), kPdfPrinterPort, "Ready", "PDF", "", ""}; }
}  // namespace

PrinterCatalog& noPrinterCatalog() {
    // One shared instance of the base class, whose lists are empty and which has no default
    // printer.
    static PrinterCatalog none;
    return none;
}

std::optional<PrinterInfo> matchPrinter(const std::vector<PrinterInfo>& printers, const std::string& name,
                                        const std::string& port) {
    std::size_t from = 0;
    if (!name.empty()) {
        while (from < printers.size() && !codepage::equalNoCase(printers[from].name, name)) ++from;
        if (from == printers.size()) return std::nullopt;
        if (port.empty()) return printers[from];
    } else if (port.empty()) {
        return std::nullopt;
    }
    // The name only fixes where the port search starts. With A on p1 and B on p2, asking for A and
    // p2 gives B, while B and p1 gives nothing.
    for (std::size_t i = from; i < printers.size(); ++i)
        if (codepage::equalNoCase(printers[i].port, port)) return printers[i];
    return std::nullopt;
}

std::vector<PrinterInfo> CupsPrinterCatalog::printers() {
    std::vector<PrinterInfo> out;
    for (const printers::Destination& d : printers::cupsDestinations())
        out.push_back({d.name, d.deviceUri, d.state, d.model, d.location, d.info});
    // Added last, so the list is never empty and real queues come first.
    out.push_back(pdfPrinter());
    return out;
}

std::vector<PrinterInfo> CupsPrinterCatalog::printersFor(const std::string& name) {
    PrinterInfo pdf = pdfPrinter();
    if (codepage::equalNoCase(name, pdf.name)) return {std::move(pdf)};
    return printers();
}

std::optional<PrinterInfo> CupsPrinterCatalog::defaultPrinter() {
    for (const printers::Destination& d : printers::cupsDestinations())
        if (d.isDefault) return PrinterInfo{d.name, d.deviceUri};
    // Without a default queue the PDF pseudo-printer is the default.
    return PrinterInfo{messageText(kStrPdfPrinterName), kPdfPrinterPort};
}

}  // namespace kz::viewer
