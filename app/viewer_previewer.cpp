#include "app/viewer_previewer.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "app/current_page_dialog.h"
#include "app/current_page_print.h"
#include "app/preview_window.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"

namespace kz {
namespace {
constexpr unsigned kStrCannotStartPrintJob = 641;  // "Unable to start print job"
}  // namespace

void ViewerPreviewer::openWindow(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) {
    const QString title = request.windowTitle.empty() ? QStringLiteral("Print Preview") : ui::toQt(request.windowTitle);
    window_ = std::make_unique<PreviewWindow>(out, ctx, title);
    // A report's pages count from its first page to output; a test pattern
    // and a listing from 1.
    window_->setFirstPageNumber(request.testPattern || request.specification ? 1 : std::max(request.firstPage, 1));
    // The counts are this run's: the next report's preview starts without.
    window_->setCountsText(ui::toQt(counts_));
    counts_.clear();
    queue_ = request.printerName;
    port_ = request.printerPort;
    documentName_ = request.reportName;
    if (currentPagePrintable(!request.outputFile.empty(), request.printerPort) && !queue_.empty())
        window_->setCurrentPagePrinter(this);
    // The run's window style: a captioned window whose control menu and
    // maximise and minimise boxes the run may take away, with a sizing
    // border unless the run names a fixed one (any RI_WBORDER but -1 and 2).
    const viewer::WindowValues& w = request.window;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (w.control != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (w.maximize != 0) flags |= Qt::WindowMaximizeButtonHint;
    if (w.minimize != 0) flags |= Qt::WindowMinimizeButtonHint;
    window_->setWindowFlags(flags);
    // The run's window placement, else the whole screen.
    placed_ = w.width > 0 && w.height > 0;
    if (placed_) window_->setGeometry(std::max(w.left, 0), std::max(w.top, 0), w.width, w.height);
    if (placed_ && w.border >= 0 && w.border != 2) window_->setFixedSize(w.width, w.height);
}

void ViewerPreviewer::runCounts(const std::string& text) {
    counts_ = text;
    if (window_) window_->setCountsText(ui::toQt(counts_));
}

bool ViewerPreviewer::pageHeld(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request,
                               run::PreviewEnd& end) {
    // The picture of the preview is taken of the finished run.
    if (!screenshot_.empty() || unattended_) return true;
    if (!window_) {
        openWindow(out, ctx, request);
        window_->setRunGoingOn();
        if (!placed_) window_->setWindowState(Qt::WindowMaximized);
    }
    // The report's last page: nothing follows it, so Next Page and Last
    // Page are off while it is shown.
    if (out.endingLastPage) window_->setRunFinished();
    if (window_->waitForPage()) return true;
    end = window_->how();
    window_.reset();
    return false;
}

run::PreviewEnd ViewerPreviewer::show(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) {
    if (screenshot_.empty() && unattended_) {
        std::fprintf(stderr, "no screen to show the preview on; closed\n");
        return run::PreviewEnd::Closed;
    }
    if (!window_) openWindow(out, ctx, request);
    const std::unique_ptr<PreviewWindow> window = std::move(window_);
    if (screenshot_.empty()) {
        if (!placed_) window->setWindowState(Qt::WindowMaximized);
        window->setRunFinished();
        return window->exec();
    }
    window->show();
    window->showPage(0);
    QApplication::processEvents();
    saved_ = window->grab().save(QString::fromStdString(screenshot_), "PNG");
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
    // "Printing current page..." over the disabled preview while the page
    // prints; its Cancel aborts the job.
    QWidget* preview = QApplication::activeWindow();
    CurrentPageDialog printing;
    printing.open(preview, queue_, port_);
    if (preview) preview->setEnabled(false);
    bool printed = !printing.cancelled() && printHeldPage(out, ctx, job->printer());
    if (printing.cancelled()) printed = false;
    // A page cancelled or not painted is never sent.
    if (printed && !job->submit(&error)) {
        printed = false;
        showMessage(kMsgError, messageText(kStrCannotStartPrintJob) + "\n" + error);
    }
    printing.close();
    ctx.abortRequested = 0;
    if (preview) {
        preview->setEnabled(true);
        preview->setFocus();
    }
    return printed;
}

KzPaintDevice* ViewerPreviewer::startJob(const std::string& queue, const std::string& documentName, int copies,
                                         std::string* error) {
    job_ = print::PrinterJob::open(queue, documentName, copies, error);
    return job_ ? job_->device() : nullptr;
}

bool ViewerPreviewer::endJob(bool print, std::string* error) {
    const bool sent = !job_ || !print || job_->submit(error);
    job_.reset();
    return sent;
}

}  // namespace kz
