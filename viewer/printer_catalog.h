#pragma once
// The printers a run can choose from by name and port (RI_WPTR, RI_WPORT),
// and the default printer. On this system they are the CUPS destinations,
// the port being a destination's device; the PDF pseudo-printer is always
// there.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kz::viewer {

struct PrinterInfo {
    PrinterInfo() = default;
    PrinterInfo(std::string name_, std::string port_, std::string status_ = {}, std::string type_ = {},
                std::string location_ = {}, std::string comment_ = {})
        : name(std::move(name_)),
          port(std::move(port_)),
          status(std::move(status_)),
          type(std::move(type_)),
          location(std::move(location_)),
          comment(std::move(comment_)) {}
    std::string name;
    std::string port;
    // What the print dialog tells of the printer.
    std::string status, type, location, comment;
};

class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    virtual std::vector<PrinterInfo> printers() { return {}; }
    // The printers a run asking for `name` can match: all of them, unless
    // the catalog can tell without listing them all.
    virtual std::vector<PrinterInfo> printersFor(const std::string& name) {
        (void)name;
        return printers();
    }
    virtual std::optional<PrinterInfo> defaultPrinter() { return std::nullopt; }
};
PrinterCatalog& noPrinterCatalog();

// The name and port of the pseudo-printer that writes PDF files.
inline constexpr const char* kPdfPrinterPort = "FILE:";

// The printer a run asks for: the first whose name equals the wanted name
// (without regard to case) and, when a port is wanted too, the first from
// there on whose port equals it; without a name, the first whose port
// equals the wanted port. Nothing when none matches.
std::optional<PrinterInfo> matchPrinter(const std::vector<PrinterInfo>& printers, const std::string& name,
                                        const std::string& port);

// The CUPS destinations and the PDF pseudo-printer.
class CupsPrinterCatalog : public PrinterCatalog {
public:
    std::vector<PrinterInfo> printers() override;
    // The PDF pseudo-printer's name holds spaces, which no CUPS queue's may:
    // asked for it, the catalog answers it alone, and a run printing to a
    // PDF file never loads the printers' server library.
    std::vector<PrinterInfo> printersFor(const std::string& name) override;
    std::optional<PrinterInfo> defaultPrinter() override;
};

}  // namespace kz::viewer
