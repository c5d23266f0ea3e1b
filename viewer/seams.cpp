// The do-nothing instances of the run control's seams.
#include "viewer/report_service.h"
#include "viewer/viewer_frame.h"

namespace kz::viewer {

PageEvents& noPageEvents() {
    static PageEvents none;
    return none;
}

ReportService& noReportService() {
    static ReportService none;
    return none;
}

ViewerFrame& noViewerFrame() {
    static ViewerFrame none;
    return none;
}

}  // namespace kz::viewer
