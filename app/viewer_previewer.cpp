#include "app/viewer_previewer.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "app/current_page_print.h"
#include "app/preview_window.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"

namespace kz {
namespace {
constexpr unsigned kStrCannotStartPrintJob = 641;  // "Unable to start print job"
}  // namespace

run::PreviewEnd ViewerPreviewer::show(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) {
    const QString title = request.windowTitle.empty() ? QStringLiteral("Print Preview") : ui::toQt(request.windowTitle);
    PreviewWindow window(out, ctx, title);
    queue_ = request.printerName;
    documentName_ = request.reportName;
    if (currentPagePrintable(!request.outputFile.empty(), request.printerPort) && !queue_.empty())
        window.setCurrentPagePrinter(this);
    // The run's window placement, else the whole screen.
    const viewer::WindowValues& w = request.window;
    const bool placed = w.width > 0 && w.height > 0;
    if (placed) window.setGeometry(std::max(w.left, 0), std::max(w.top, 0), w.width, w.height);
    if (screenshot_.empty()) {
        if (!placed) window.setWindowState(Qt::WindowMaximized);
        return window.exec();
    }
    window.show();
    window.showPage(0);
    QApplication::processEvents();
    saved_ = window.grab().save(QString::fromStdString(screenshot_), "PNG");
    if (!saved_) std::fprintf(stderr, "cannot write %s\n", screenshot_.c_str());
    return run::PreviewEnd::Closed;
}

}  // namespace kz

namespace kz {

bool ViewerPreviewer::printPage(run::PageOutput& out, KzPageContext& ctx) {
    std::string error;
    const std::unique_ptr<print::PrinterJob> job = print::PrinterJob::open(queue_, documentName_, 1, &error);
    if (!job) {
        showMessage(kMsgError, messageText(kStrCannotStartPrintJob) + "\n" + error);
        return false;
    }
    if (printHeldPage(out, ctx, job->printer())) return true;
    job->printer().abort();
    return false;
}

KzPaintDevice* ViewerPreviewer::startJob(const std::string& queue, const std::string& documentName, int copies,
                                         std::string* error) {
    job_ = print::PrinterJob::open(queue, documentName, copies, error);
    return job_ ? job_->device() : nullptr;
}

}  // namespace kz
