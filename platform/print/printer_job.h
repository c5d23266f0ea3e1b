#pragma once
// A print job's device: a QPrinter on a CUPS queue, handed to the page
// driver as the context's printer. A queue the print system does not know
// is refused with a clear reason before anything is drawn. (Print to file
// is the page driver's own PDF output, written beside its target and
// renamed over it.)
#include <QPrinter>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/paint_device.h"

namespace kz::print {

class PrinterJob {
public:
    // A job on the named queue; null with the reason when it cannot start.
    static std::unique_ptr<PrinterJob> open(const std::string& queue, const std::string& documentName, int copies,
                                            std::string* error);

    QPrinter& printer() { return printer_; }
    // What the page driver draws the job's pages on.
    KzPaintDevice* device() { return &device_; }

private:
    PrinterJob() : printer_(QPrinter::HighResolution) {}
    QPrinter printer_;
    KzPaintDevice device_;
};

}  // namespace kz::print
