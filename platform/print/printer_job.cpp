#include "platform/print/printer_job.h"

#include <QPrinterInfo>

namespace kz::print {

std::unique_ptr<PrinterJob> PrinterJob::open(const std::string& queue, const std::string& documentName, int copies,
                                             std::string* error) {
    std::unique_ptr<PrinterJob> job(new PrinterJob());
    QPrinter& p = job->printer_;
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue));
    if (queue.empty() || info.isNull()) {
        if (error) *error = "The printer \"" + queue + "\" does not exist.";
        return nullptr;
    }
    p.setPrinterName(info.printerName());
    p.setOutputFormat(QPrinter::NativeFormat);
    p.setDocName(QString::fromStdString(documentName.empty() ? std::string("Untitled") : documentName));
    p.setFullPage(true);
    p.setCopyCount(copies > 0 ? copies : 1);
    if (!p.isValid()) {
        if (error) *error = "The printer \"" + queue + "\" cannot be used.";
        return nullptr;
    }
    job->device_.pages = &p;
    job->device_.printer = &p;
    return job;
}

}  // namespace kz::print
