// kzscreens entries: the progress boxes of a run over the main frame, each
// shown by the class the run shows it with and filled as the run fills it:
// the run status of a record sort (10013), the preview's "Printing current
// page..." (10015) and the "Printing" dialog of a print job (10016).
#include "app/current_page_dialog.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/printing_dialog.h"
#include "app/run_status_window.h"
#include "programs/kzscreens/screen_registry.h"
#include "run/pass/read_progress.h"
#include "viewer/printing_progress.h"
#include "viewer/run_status_dialog.h"

namespace {

const kz::ScreenRegistrar runStatus("10013", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::QtRunStatusWindow window(&c.frame);
    kz::viewer::RunStatusDialog status(window);
    kz::RunStatusLines lines;
    lines.title = kz::run::kStrSorting;
    lines.labels = {kz::run::kStrRecordsRead, kz::run::kStrSelected, -1};
    lines.values = {std::string("120"), std::string("48"), std::string()};
    status.UpdateStatusDialog(0, lines);
    c.grab(window.dialog());
});

const kz::ScreenRegistrar currentPage("10015", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::CurrentPageDialog dialog;
    dialog.open(&c.frame, "Office", "lp0");
    c.grab(dialog.dialog());
});

const kz::ScreenRegistrar printing("10016", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::viewer::PrintingRequest request;
    request.reportName = "orders.kzd";
    request.printerName = "Office";
    request.portName = "lp0";
    kz::PrintingDialog dialog(&c.frame, false);
    dialog.open(kz::viewer::printingTexts(request));
    dialog.recordsProcessed(48);
    dialog.pageNumber(2);
    dialog.cancelled();  // the counts reach the window
    c.grab(dialog.dialog());
});

}  // namespace
