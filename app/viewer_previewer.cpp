#include "app/viewer_previewer.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "app/preview_window.h"
#include "platform/ui/text.h"

namespace kz {

run::PreviewEnd ViewerPreviewer::show(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) {
    const QString title = request.windowTitle.empty() ? QStringLiteral("Print Preview") : ui::toQt(request.windowTitle);
    PreviewWindow window(out, ctx, title);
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

KzPaintDevice* ViewerPreviewer::startJob(const std::string& queue, const std::string& documentName, int copies,
                                         std::string* error) {
    job_ = print::PrinterJob::open(queue, documentName, copies, error);
    return job_ ? job_->device() : nullptr;
}

}  // namespace kz
