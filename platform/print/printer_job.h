#pragma once
// A print job's device: a QPrinter set up for a CUPS queue, handed to the
// page driver as the context's printer. A queue the print system does not
// know is refused with a clear reason before anything is drawn. The pages
// are drawn into a spool file of the private work folder and reach the
// queue only when the job is submitted after a good end: a job cancelled
// or failed part way prints nothing. (Print to file is the page driver's
// own PDF output, written beside its target and renamed over it.)
#include <QPrinter>
#include <filesystem>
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
    // A job not submitted goes with its pages unprinted.
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    QPrinter& printer() { return printer_; }
    // What the page driver draws the job's pages on.
    KzPaintDevice* device() { return &device_; }
    // Hands the pages drawn (the painter ended) to the queue, once; false
    // with the print system's reason when it refused them.
    bool submit(std::string* error);

private:
    PrinterJob() : printer_(QPrinter::HighResolution) {}
    QPrinter printer_;
    KzPaintDevice device_;
    std::string queue_, documentName_;
    std::filesystem::path spool_;
    bool submitted_ = false;
};

}  // namespace kz::print
