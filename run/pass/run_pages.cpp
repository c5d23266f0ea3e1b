// Pages: start and end with their header and footer, breaks when a band
// does not fit, the title and the summary, and the output of one line.
#include <algorithm>

#include "run/pass/report_run.h"

namespace kz::run {

int ReportRun::SpaceLeftAbove(int reserve) {
    if (!has_.has(Ordinal::SpaceLeft)) return 0;
    return std::max(0, out_.spaceLeft(settings_.bottomMargin) - reserve);
}

bool ReportRun::PadToRecordHeight() {
    const int fixed = settings_.recordHeight;
    const int used = recordHeightUsed_;
    recordHeightUsed_ = 0;
    if (fixed <= 0 || used == fixed) return true;
    // A record taller than a label ends on a label boundary; one exactly
    // some labels tall needs nothing more.
    int rest = used < fixed ? fixed - used : (used % fixed == 0 ? 0 : fixed - used % fixed);
    rest = std::min(rest, SpaceLeftAbove(pageFooterHeight_));
    if (rest <= 0 || !has_.has(Ordinal::Advance)) return true;
    if (!out_.advance(rest, visible())) {
        runState_ = kFailed;
        return false;
    }
    return true;
}

bool ReportRun::WontFitOnPage(int height, int reserve) {
    if (pageEmpty_ || !has_.has(Ordinal::SpaceLeft)) return false;
    return out_.spaceLeft(settings_.bottomMargin) < height + reserve;
}

bool ReportRun::OutputTitle() {
    if (layout_.lines[0].band != kTitle || !has_.has(Ordinal::StartPage)) return false;
    if (!out_.startPage(settings_.topMargin, visible())) {
        runState_ = kFailed;
        return true;
    }
    pageOpen_ = true;
    return OutputBand(kTitle) != 0;
}

bool ReportRun::StartPageWithHeader() {
    if (runState_ != kRunning) return false;
    if (has_.has(Ordinal::StartPage)) {
        // On a page the title opened, the driver keeps its position.
        if (!out_.startPage(settings_.topMargin, visible())) {
            runState_ = kFailed;
            return false;
        }
    }
    pageOpen_ = true;
    pageEmpty_ = true;
    footerAtFoot_ = false;
    pageColumn_ = 1;
    if (pageHeaderReplaced_) {
        if (OutputReplacedPageHeader()) return false;
    } else if (OutputBand(kPageHeader) != 0) {
        return false;
    }
    // Later page columns start where the first one started.
    if (pageColumnsOn() && has_.has(Ordinal::Position)) columnTop_ = out_.position();
    return runState_ == kRunning;
}

bool ReportRun::EndPage(bool last) {
    if (runState_ != kRunning || !pageOpen_) return runState_ != kRunning;
    // The page footer at the foot of the page; after a break it shows the
    // values of the page's last record.
    // A group footer at the foot stands in for the page footer.
    if ((pageFooterHeight_ > 0 || FindBandLine(layout_, kPageFooter) != 0) && !(last && summaryOmitsFooter_) &&
        !footerAtFoot_) {
        int s = SpaceLeftAbove(pageFooterHeight_);
        if (s > 0 && has_.has(Ordinal::Advance) && !out_.advance(s, visible())) {
            runState_ = kFailed;
            return true;
        }
        footerBreak_ = !last;
        int r = OutputBand(kPageFooter);
        footerBreak_ = false;
        if (r != 0) return true;
    }
    ClosePendingBoxesAtPageBottom();
    if (has_.has(Ordinal::EndPage)) {
        out_.endingLastPage = (last || pageNumber_ >= settings_.endPage) && copy_ >= std::max(1, settings_.copies);
        int r = out_.endPage(visible());
        out_.endingLastPage = false;
        if (r < 0 && r != -3) runState_ = kStopped;
    }
    pageOpen_ = false;
    return runState_ != kRunning;
}

bool ReportRun::BreakPage(bool resetPageNumber) {
    if (runState_ != kRunning) return false;
    if (pageEmpty_) return true;
    if (pageColumnsOn() && pageColumn_ < settings_.pageColumns && !resetPageNumber) return NextPageColumn();
    if (EndPage(false)) return false;
    if (pageNumber_ >= settings_.endPage) {
        lastPageReached_ = true;
        return false;
    }
    pageNumber_ = resetPageNumber ? 1 : pageNumber_ + 1;
    source_.pageChanged(pageNumber_, copy_);
    // A new page shows the group fields again.
    ResetRepeatSuppression(-1);
    if (!StartPageWithHeader()) return false;
    RestartPageTotals();
    return RepeatGroupHeaders();
}

bool ReportRun::RepeatGroupHeaders() {
    // Repeated group headers on a continued page.
    for (int level = 0; level < groupCount_; ++level) {
        RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        g.runFlags &= static_cast<std::uint8_t>(~kGroupHeaderOnPage);
        if ((g.flags & kGroupRepeatHeader) && !(g.flags & kGroupHeaderIsPageHeader) && !(g.runFlags & kGroupBreaks) &&
            !(g.runFlags & kGroupHeaderInProgress) && recordsPrinted_ > 0) {
            g.runFlags |= kGroupHeaderInProgress | kGroupHeaderOnPage;
            int r = OutputBand(kGroupHeader1 + level);
            g.runFlags &= static_cast<std::uint8_t>(~kGroupHeaderInProgress);
            if (r != 0) return false;
        }
    }
    return runState_ == kRunning;
}

bool ReportRun::SummaryPageBreak(int band, bool force) {
    pageColumn_ = std::max(1, settings_.pageColumns);
    const bool frame = band == kSummary && (settings_.summaryKeepsPageFrame || force);
    if (band == kSummary && frame) {
        if (EndPage(false)) return true;
    } else {
        ClosePendingBoxesAtPageBottom();
        out_.endingLastPage = pageNumber_ >= settings_.endPage && copy_ >= std::max(1, settings_.copies);
        const bool ended = !has_.has(Ordinal::EndPage) || out_.endPage(visible()) >= 0;
        out_.endingLastPage = false;
        if (!ended) {
            runState_ = kStopped;
            return true;
        }
        pageOpen_ = false;
    }
    if (pageNumber_ >= settings_.endPage) {
        lastPageReached_ = true;
        return true;
    }
    ++pageNumber_;
    source_.pageChanged(pageNumber_, copy_);
    RestartPageTotals();
    if (frame) return !StartPageWithHeader();
    if (has_.has(Ordinal::StartPage) && !out_.startPage(settings_.topMargin, visible())) {
        runState_ = kFailed;
        return true;
    }
    pageOpen_ = true;
    pageEmpty_ = true;
    footerAtFoot_ = false;
    pageColumn_ = 1;
    return false;
}

bool ReportRun::OutputSummary() {
    if (runState_ != kRunning) return true;
    int h = BandHeight(kSummary);
    if (h == 0) return false;
    const int reserve = settings_.summaryKeepsPageFrame ? pageFooterHeight_ : 0;
    if (h > 0 && WontFitOnPage(h, reserve) && SummaryPageBreak(kSummary, false)) return true;
    // A summary without the page frame ends its page without the footer.
    summaryOmitsFooter_ = !settings_.summaryKeepsPageFrame;
    return OutputBand(kSummary) != 0;
}

void ReportRun::OutputBlankReport() {
    bool summary = false;
    for (int i = 0; i <= layout_.lastLine && !summary; ++i)
        summary = layout_.lines[static_cast<std::size_t>(i)].band == kSummary;
    if (layout_.lines[0].band != kTitle && !summary) return;
    source_.EvaluateBlankRecord();
    // Neither page header nor page footer: the title and the summary alone.
    pageFooterHeight_ = 0;
    if (OutputTitle()) return;
    if (!pageOpen_) {
        if (has_.has(Ordinal::StartPage) && !out_.startPage(settings_.topMargin, visible())) {
            runState_ = kFailed;
            return;
        }
        pageOpen_ = true;
    }
    if (OutputSummary()) return;
    summaryOmitsFooter_ = true;
    EndPage(true);
}

int ReportRun::OutputLine(int band, const std::string& data, bool text, int height, bool spanned) {
    if (runState_ != kRunning) return runState_;
    const OrdinalSet& has = has_;
    if (!has.has(Ordinal::OpenLine) || !has.has(Ordinal::CloseLine) || !has.has(Ordinal::MeasureLine) ||
        !has.has(Ordinal::Advance))
        return runState_;
    int descent = 0;
    if (text && height <= 0) {
        auto m = out_.measureLine(data, settings_.fontsNotMapped);
        if (m) {
            height = m->height;
            descent = m->descent;
        } else {
            height = layout_.defaultLineHeight();
        }
    } else if (height <= 0) {
        height = layout_.defaultLineHeight();
    }
    if (band == kRecord && acrossOn()) {
        BufferRecordColumnLine(data, text, height, descent);
        return runState_;
    }
    // A title or summary line that does not fit on what is left of its page
    // goes on to the next page (a summary that keeps the page header and
    // footer leaves the footer its room); a blank one is dropped. On an
    // empty page it prints anyway.
    if ((band == kTitle || band == kSummary) && !pageEmpty_ && has.has(Ordinal::SpaceLeft)) {
        const int reserve = band == kSummary && settings_.summaryKeepsPageFrame ? pageFooterHeight_ : 0;
        if (out_.spaceLeft(settings_.bottomMargin) - reserve < height + descent) {
            if (!text && !spanned) return runState_;
            if (SummaryPageBreak(band, false)) return runState_ != kRunning ? runState_ : 1;
        }
    }
    // A line that does not fit above the page footer: a blank one is
    // dropped, unless a box goes on over it; else the page breaks (on an
    // empty page it prints anyway).
    if (!isPageFrameBand(band) && !groupFooterAtFoot_ && has.has(Ordinal::SpaceLeft) &&
        out_.spaceLeft(settings_.bottomMargin) - pageFooterHeight_ < height + descent) {
        if (!text && !spanned) return runState_;
        if (!pageEmpty_) {
            ClosePendingBoxesAtPageBottom();
            const int before = pageColumnOffset(band);
            if (!BreakPage()) return runState_ != kRunning ? runState_ : 1;
            // The line moved to another page column: its positions follow.
            if (const int dx = pageColumnOffset(band) - before; dx != 0 && text)
                return OutputLine(band, ShiftLinePositions(data, dx), text, height, spanned);
        }
    }
    const bool vis = visible();
    if (text) {
        if (!out_.openLine(height, vis)) {
            fail626(kFailed);
            return runState_;
        }
        if (vis && has.has(Ordinal::CopyCell) && !out_.copyCell(data)) {
            fail626(kStopped);
            out_.closeLine(descent, vis);
            return runState_;
        }
        out_.closeLine(descent, vis);
    } else if (!out_.advance(height, vis)) {
        // A failed advance stops the run like any other failed output step.
        runState_ = kFailed;
        return runState_;
    }
    lastLineHeight_ = height + descent;
    if (band == kRecord) recordHeightUsed_ += height + descent;
    if (vis) outputProduced_ = true;
    if (band != kPageHeader) pageEmpty_ = false;
    ++bandLinesOut_;
    if (int s = CheckCancel()) runState_ = s;
    return runState_;
}

}  // namespace kz::run
