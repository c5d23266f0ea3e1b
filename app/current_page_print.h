#pragma once
// Print Current Page: the page the preview shows, painted by the page
// driver from its held page record onto a printer's page of the report's
// size, as one job of one page.
#include <QPagedPaintDevice>

#include "run/output/page_output.h"

namespace kz {

// Paints the preview's current page (ctx.currentPage) as the one page of
// the device; false when nothing could be painted.
bool printHeldPage(run::PageOutput& out, KzPageContext& ctx, QPagedPaintDevice& device);

}  // namespace kz
