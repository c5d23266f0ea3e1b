#pragma once
// The viewer's preview and print jobs: the held pages of a preview job in
// the preview window until the user ends it; print jobs on CUPS queues. With a picture file named, the window
// shows the first page, saves a picture of itself there and closes (the
// demo's and the tests' way of looking at a preview with nobody there).
#include <memory>
#include <string>

#include "app/preview_window.h"
#include "platform/print/printer_job.h"
#include "viewer/document_report_service.h"

namespace kz {

class ViewerPreviewer : public viewer::Previewer, public viewer::PrinterJobs, public CurrentPagePrinter {
public:
    // unattended: nobody is there to look (no screen): a preview without a
    // picture to take ends at once, as if closed.
    explicit ViewerPreviewer(std::string screenshot = {}, bool unattended = false)
        : screenshot_(std::move(screenshot)), unattended_(unattended) {}
    run::PreviewEnd show(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) override;
    // The preview window opens at the first page and waits at each page end.
    bool pageHeld(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request,
                  run::PreviewEnd& end) override;
    bool screenshotSaved() const { return saved_; }
    // The run's final counts, in the preview's status line.
    void runCounts(const std::string& text) override;

    // Print jobs on the CUPS queues through QPrinter.
    KzPaintDevice* startJob(const std::string& queue, const std::string& documentName, int copies,
                            std::string* error) override;
    bool endJob(bool print, std::string* error) override;

    // Print Current Page: a one-page job on the report's printer.
    bool printPage(run::PageOutput& out, KzPageContext& ctx) override;

private:
    void openWindow(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request);
    std::unique_ptr<PreviewWindow> window_;  // open while the run goes on
    bool placed_ = false;
    std::unique_ptr<print::PrinterJob> job_;
    std::string screenshot_;
    std::string queue_, port_, documentName_;  // the previewed report's printer, its port and the report's name
    bool saved_ = false;
    bool unattended_ = false;
    std::string counts_;  // the run's final counts line
};

}  // namespace kz
