// Burst parts: a break of the burst level ends the part the finished group
// filled (its footers, then its last page with the page footer) and starts
// the next part as the report starts: the title, page 1 with the page
// header and the headers of every group. Each part goes to the recipient of
// its group alone, so no part carries the summary: its totals are those of
// every group.
#include "run/pass/report_run.h"

namespace kz::run {

bool ReportRun::partDue() const {
    return parts_ && settings_.burstLevel >= 0 && settings_.burstLevel < groupCount_ && recordsPrinted_ > 0 &&
           levelBreaks(settings_.burstLevel);
}

bool ReportRun::OutputPartChange() {
    // A footer in place of the page footer would start a page of its own
    // after it: the part ends with its footers instead.
    partEnding_ = true;
    const bool stopped = OutputGroupFooters();
    partEnding_ = false;
    if (stopped || EndPage(false)) return true;
    if (!parts_->nextPart()) {
        runState_ = kFailed;
        return true;
    }
    pageNumber_ = 1;
    source_.pageChanged(pageNumber_, copy_);
    ResetRepeatSuppression(-1);
    ClearGroupPageEffects();
    // Every part opens as the report does, with its title.
    if (OutputTitle()) return true;
    partStarting_ = true;
    const bool started = StartPageWithHeader();
    partStarting_ = false;
    if (!started) return true;
    RestartPageTotals();
    return OutputGroupHeaders(0);
}

}  // namespace kz::run
