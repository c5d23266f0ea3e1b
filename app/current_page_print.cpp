/*
 * Paints one held page onto a paged device by lending the page context a different paint device
 * for the length of one paintPage call.
 */
#include "app/current_page_print.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <algorithm>

#include "platform/gdi/paint_device.h"

namespace kz {
namespace {

// The driver's page pixels: 1200 an inch.
constexpr double kPagePixelsPerInch = 1200.0;

}  // namespace

bool printHeldPage(run::PageOutput& out, KzPageContext& ctx, QPagedPaintDevice& device) {
    if (ctx.currentPage < 0 || ctx.currentPage >= ctx.heldPages) return false;
    if (ctx.physicalWidth > 0 && ctx.physicalHeight > 0 && ctx.deviceDpiX > 0 && ctx.deviceDpiY > 0) {
        const double w = double(ctx.physicalWidth) / ctx.deviceDpiX, h = double(ctx.physicalHeight) / ctx.deviceDpiY;
        // The size is given upright and the orientation apart: 6600 by 5100 pixels at 600 dpi are
        // 11 by 8.5 inches, passed as 612 by 792 points in landscape.
        const QPageSize size(QSizeF(std::min(w, h) * 72, std::max(w, h) * 72), QPageSize::Point, QString(),
                             QPageSize::FuzzyMatch);
        device.setPageLayout(
            QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.scale(device.logicalDpiX() / kPagePixelsPerInch, device.logicalDpiY() / kPagePixelsPerInch);
    KzPaintDevice paint{&painter};
    KzPaintDevice* const shown = ctx.paintDevice;
    ctx.paintDevice = &paint;
    const bool painted = out.paintPage(nullptr);
    // The preview's device goes back before the local one goes out of scope, whether or not the
    // painting succeeded.
    ctx.paintDevice = shown;
    painter.end();
    return painted;
}

}  // namespace kz
