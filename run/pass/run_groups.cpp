// Group bands at a break: the footers of the levels that break (inner
// first), then their headers (outer first). A group may change the page:
// start each group on a new page numbered from 1, print its footer at the
// foot of the page in place of the page footer, or its header at the top in
// place of the page header.
#include <algorithm>

#include "run/pass/report_run.h"

namespace kz::run {

void ReportRun::NoteGroupPageEffects() {
    ClearGroupPageEffects();
    for (int level = std::max(breakLevel_, 0); level < groupCount_; ++level) {
        const std::uint8_t flags = layout_.groups[static_cast<std::size_t>(level)].flags;
        if (flags & (kGroupResetPage | kGroupFooterIsPageFooter | kGroupHeaderIsPageHeader)) groupPageEffect_ = true;
        if (flags & kGroupHeaderIsPageHeader) headerReplacesPending_ = true;
        if (flags & kGroupResetPage) pageNumberResetPending_ = true;
    }
}

void ReportRun::ClearGroupPageEffects() {
    groupPageEffect_ = false;
    pageNumberResetPending_ = false;
    headerReplacesPending_ = false;
    breakHeadersOut_ = false;
    groupPageStarted_ = false;
}

bool ReportRun::OutputReplacedPageHeader() {
    // The footers of the group that ends keep the page as it is: the new
    // group's header would show the next group's values above them.
    if (recordsPrinted_ == 0 || inBreakBands_ || partStarting_) return false;
    if (headerReplacesPending_ && !breakHeadersOut_) {
        // A new group's first page: its headers head the page.
        breakHeadersOut_ = true;
        return OutputGroupHeaders(1);
    }
    // A continued page: the headers that stand for the page header again.
    for (int level = 0; level < groupCount_ && runState_ == kRunning; ++level) {
        RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        if (!(g.flags & kGroupHeaderIsPageHeader) || (g.runFlags & kGroupHeaderInProgress)) continue;
        g.runFlags |= kGroupHeaderInProgress | kGroupHeaderOnPage;
        const int r = OutputBand(kGroupHeader1 + level);
        g.runFlags &= static_cast<std::uint8_t>(~kGroupHeaderInProgress);
        if (r != 0) return true;
    }
    return runState_ != kRunning;
}

bool ReportRun::OutputGroupFooters() {
    // Footers in place of the page footer go to the foot of the page: the
    // space they need there.
    int reserve = 0;
    for (int level = 0; level < groupCount_; ++level)
        if (levelBreaks(level) && (layout_.groups[static_cast<std::size_t>(level)].flags & kGroupFooterIsPageFooter))
            reserve += std::max(0, BandHeight(kGroupFooter1 + level));
    bool breakAfter = false;
    bool stop = false;
    inBreakBands_ = true;
    for (int level = 7; level >= 0 && runState_ == kRunning; --level) {
        if (!levelBreaks(level)) continue;
        const int band = kGroupFooter1 + level;
        if (layout_.groups[static_cast<std::size_t>(level)].flags & kGroupFooterIsPageFooter) breakAfter = true;
        const int h = BandHeight(band);
        if (h == 0) {
            ResetRepeatSuppression(level);
            continue;
        }
        if (!breakAfter && h > 0 && WontFitOnPage(h, pageFooterHeight_) && !BreakPage()) {
            stop = true;
            break;
        }
        if (breakAfter && reserve > 0) {
            const int s = SpaceLeftAbove(reserve);
            if (s > 0 && has_.has(Ordinal::Advance) && !out_.advance(s, visible())) {
                runState_ = kFailed;
                stop = true;
                break;
            }
            reserve = 0;
            footerAtFoot_ = true;
        }
        groupFooterAtFoot_ = breakAfter;
        const int r = OutputBand(band);
        groupFooterAtFoot_ = false;
        if (r != 0) {
            stop = true;
            break;
        }
        ResetRepeatSuppression(level);
    }
    inBreakBands_ = false;
    if (stop || runState_ != kRunning) return true;
    // A footer in place of the page footer ends its page; at the end of the
    // data the summary and the last page's end follow instead.
    if (breakAfter && engineCode_ == kEngineOk && recordsPrinted_ > 0 && !partEnding_) {
        pageColumn_ = std::max(pageColumn_, settings_.pageColumns);  // a page, not a column
        if (!BreakPage(pageNumberResetPending_)) return true;
        groupPageStarted_ = true;
    }
    return runState_ != kRunning;
}

bool ReportRun::OutputGroupHeaders(int mode) {
    for (int level = 0; level < groupCount_ && runState_ == kRunning; ++level) {
        if (mode == 1 && !levelBreaks(level)) continue;
        RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        const int band = kGroupHeader1 + level;
        const int h = BandHeight(band);
        // A header that stands for the page header heads its page: no fit test.
        if ((level > 0 || recordsPrinted_ > 0) && h > 0 && !headerReplacesPending_ &&
            WontFitOnPage(h, pageFooterHeight_) && !BreakPage())
            return true;
        if (g.runFlags & kGroupHeaderInProgress) continue;
        g.runFlags |= kGroupHeaderInProgress;
        const int r = OutputBand(band);
        g.runFlags &= static_cast<std::uint8_t>(~kGroupHeaderInProgress);
        g.runFlags |= kGroupHeaderOnPage;
        if (r != 0) return true;
    }
    return runState_ != kRunning;
}

bool ReportRun::OutputBreakBands() {
    if (!breakFound_) return false;
    if (partDue()) return OutputPartChange();
    bool stop = OutputGroupFooters();
    // A group that changes the page starts on a page of its own.
    if (!stop && groupPageEffect_ && recordsPrinted_ > 0 && !groupPageStarted_) {
        if (!pageEmpty_) {
            pageColumn_ = std::max(pageColumn_, settings_.pageColumns);  // a page, not a column
            stop = !BreakPage(pageNumberResetPending_);
        } else if (pageNumberResetPending_ && pageNumber_ != 1) {
            pageNumber_ = 1;
            source_.pageChanged(pageNumber_, copy_);
        }
    }
    // The new group's headers and its first record go on one page: headers
    // alone at the foot would be parted from what they head.
    bool newPage = false;
    if (!stop && !HeadersFitWithRecord(newPage) && recordsPrinted_ > 0 && !groupPageEffect_) stop = !BreakPage();
    // A header's new-page line asked for the page the headers now start:
    // breaking again there would leave the outer headers alone on a page.
    headersPageMade_ = !stop && newPage && pageEmpty_;
    if (!stop && !(headerReplacesPending_ && breakHeadersOut_)) stop = OutputGroupHeaders(1);
    headersPageMade_ = false;
    ClearGroupPageEffects();
    return stop;
}

bool ReportRun::HeadersFitWithRecord(bool& newPage) {
    int needed = 0;
    for (int level = 0; level < groupCount_; ++level) {
        if (!levelBreaks(level) || (layout_.groups[static_cast<std::size_t>(level)].flags & kGroupHeaderIsPageHeader))
            continue;
        const int band = kGroupHeader1 + level;
        // A header that starts a new page starts it before the outer headers
        // of the break, so that they head the new page with it.
        if (BandHasPrintingNewPageLine(band)) {
            newPage = true;
            return pageEmpty_;
        }
        needed += std::max(0, BandHeight(band));
    }
    if (needed == 0) return true;
    // Records across print their row later: the headers alone must fit.
    const int record = acrossOn() ? 0 : std::max(0, BandHeight(kRecord));
    return !WontFitOnPage(needed + record, pageFooterHeight_);
}

}  // namespace kz::run
