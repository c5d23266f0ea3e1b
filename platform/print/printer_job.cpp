/*
 * Prepares a QPrinter that writes its pages to a spool file, then sends that file to a CUPS queue.
 * The calls go in one order: open, draw on the device, end the painter, submit. The job owns the
 * spool file, which is removed either by submit, whether or not CUPS took the job, or by the
 * destructor.
 */
#include "platform/print/printer_job.h"

#include <unistd.h>

#include <QPageLayout>
#include <QPrinterInfo>
#include <string>
#include <vector>

#include "platform/files/file_ops.h"
#include "platform/printers/cups_library.h"

namespace kz::print {

std::unique_ptr<PrinterJob> PrinterJob::open(const std::string& queue, const std::string& documentName, int copies,
                                             std::string* error) {
    std::unique_ptr<PrinterJob> job(new PrinterJob());
    QPrinter& p = job->printer_;
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue));
    // An empty name is refused here too, so it never falls back to some default printer.
    if (queue.empty() || info.isNull()) {
        if (error) *error = "The printer \"" + queue + "\" does not exist.";
        return nullptr;
    }
    p.setPrinterName(info.printerName());
    p.setOutputFormat(QPrinter::NativeFormat);
    job->queue_ = info.printerName().toStdString();
    job->documentName_ = documentName.empty() ? std::string("Untitled") : documentName;
    p.setDocName(QString::fromStdString(job->documentName_));
    p.setFullPage(true);
    // Zero or a negative count becomes one copy.
    p.setCopyCount(copies > 0 ? copies : 1);
    if (!p.isValid()) {
        if (error) *error = "The printer \"" + queue + "\" cannot be used.";
        return nullptr;
    }
    // Qt's own CUPS output sends whatever was drawn when the painter ends,
    // an aborted job too: the pages go to a file of ours instead (a name
    // that keeps the printer's own output format), sent by submit().
    const std::optional<files::TempFile> spool = files::createWorkFile("print", "spool", error);
    if (!spool) return nullptr;
    ::close(spool->fd);
    // From here the destructor removes the file, also when a later step fails; only the path is
    // needed, so the descriptor is already closed.
    job->spool_ = spool->path;
    p.setOutputFileName(QString::fromStdString(job->spool_.string()));
    // Both pointers lead to the job's own printer_, so the device must not be used after the job
    // is gone.
    job->device_.pages = &p;
    job->device_.printer = &p;
    return job;
}

PrinterJob::~PrinterJob() {
    if (!spool_.empty()) files::removeFile(spool_);
}

bool PrinterJob::submit(std::string* error) {
    if (submitted_ || spool_.empty()) {
        if (error) *error = "The print job was already sent.";
        return false;
    }
    // Set before anything can fail, so a refused job cannot be submitted again; its spool file is
    // gone by then.
    submitted_ = true;
    // The options Qt's CUPS output gives a job: the page size, copies,
    // collation, sides and direction.
    const QPageLayout layout = printer_.pageLayout();
    std::vector<std::pair<std::string, std::string>> wanted = {{"media", layout.pageSize().key().toStdString()}};
    const int copies = printer_.copyCount();
    // A single copy needs neither entry: 3 collated copies give "copies" = "3" and "Collate" =
    // "True", 1 copy gives nothing.
    if (copies > 1) {
        wanted.emplace_back("copies", std::to_string(copies));
        if (printer_.collateCopies()) wanted.emplace_back("Collate", "True");
    }
    switch (printer_.duplex()) {
    case QPrinter::DuplexNone: wanted.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexLongSide: wanted.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: wanted.emplace_back("sides", "two-sided-short-edge"); break;
    // Without a "sides" entry the queue's own setting decides.
    case QPrinter::DuplexAuto: break;
    }
    if (layout.orientation() == QPageLayout::Landscape) wanted.emplace_back("landscape", "");
    const printers::CupsLibrary* cups = printers::cupsLibrary();
    if (!cups) {
        files::removeFile(spool_);
        spool_.clear();
        if (error) *error = "the printers' server library cannot be loaded";
        return false;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    // Each call returns the new number of options and may move the array, hence the count handed
    // back in and the pointer passed by address.
    for (const auto& [name, value] : wanted) count = cups->addOption(name.c_str(), value.c_str(), count, &options);
    const int id =
        cups->printFile2(CUPS_HTTP_DEFAULT, queue_.c_str(), spool_.c_str(), documentName_.c_str(), count, options);
    cups->freeOptions(count, options);
    files::removeFile(spool_);
    spool_.clear();
    // CUPS gives the new job's number, or 0 when it refused the file.
    if (id > 0) return true;
    if (error) *error = cups->lastErrorString();
    return false;
}

}  // namespace kz::print
