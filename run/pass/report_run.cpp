#include "run/pass/report_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/strings/message_text.h"
#include "run/pass/run_strings.h"

namespace kz::run {

RunHost& noRunHost() {
    static RunHost none;
    return none;
}

ReportRun::ReportRun(RunLayout& layout, RunFields& fields, RecordSource& source, PageOutput& output,
                     RunSettings settings, RunHost& host)
    : layout_(layout),
      fields_(fields),
      source_(source),
      out_(output),
      settings_(std::move(settings)),
      host_(host),
      measure_(output),
      formatter_(settings_.format, measure_),
      wrap_(measure_, settings_.wrap) {}

void ReportRun::fail626(int state) {
    if (runState_ == kRunning && !told626_) {
        told626_ = true;
        host_.message(kStrNoPrintMemory, messageText(kStrNoPrintMemory));
    }
    runState_ = state;
}

int ReportRun::CheckCancel() {
    // Pumping events for every record would cost more than the record; so
    // would reading the clock.
    if (cancelCalls_++ % 16 != 0) return kRunning;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCancelCheck_ < std::chrono::milliseconds(20)) return kRunning;
    lastCancelCheck_ = now;
    return host_.checkCancel();
}

int ReportRun::RunReport() {
    runState_ = kRunning;
    has_ = out_.ordinals();
    measure_.refresh();
    noteGraphics();
    heightCache_.fill(-1);
    bandHeights_.fill(kHeightUnknown);
    source_.attach(fields_);
    // A chart that cannot be drawn refuses the run, as does a failed chart
    // pass; either says why in the run's error box, so that no caller takes
    // the wordless stop for an output it could not write.
    if (const std::string refused = charts_->refusal(); !refused.empty()) {
        host_.message(kStrChartMustBeEdited, refused);
        runState_ = kStopped;
        return runState_;
    }
    if (const int pass = charts_->prePass(host_); pass != 0) {
        if (pass != kEngineCancelled) host_.message(kStrRunError, messageText(kStrRunError, {std::int64_t{pass}}));
        runState_ = pass == kEngineCancelled ? kCancelled : kStopped;
        return runState_;
    }
    // A chart of very many points takes long to draw; the user's cancel is
    // asked while it is.
    charts_->setDrawStop([this] {
        if (runState_ == kRunning) {
            if (const int s = CheckCancel()) runState_ = s;
        }
        return runState_ != kRunning;
    });
    RunRecordPass();
    while (runState_ == kRestartPass) {
        runState_ = kRunning;
        RunRecordPass();
    }
    charts_->setDrawStop({});
    charts_->resetAllChartData();
    images_->endRun();
    // No level breaks once the run is over.
    for (RunGroupLevel& g : layout_.groups) g.runFlags = 0;
    TellGroupBreaks();
    source_.endRun();
    const bool startTooLarge = runState_ == kRunning && !outputProduced_ && pageNumber_ < settings_.startPage &&
                               settings_.startPage != 999999999;
    if (recordsPrinted_ == 0 && runState_ == kRunning && !outputProduced_)
        host_.message(kStrNoRecords, messageText(kStrNoRecords));
    else if (startTooLarge)
        host_.message(kStrStartTooLarge, messageText(kStrStartTooLarge));
    return runState_;
}

int ReportRun::GetCopyCount() {
    if (settings_.copiesField < 0) return 1;
    if (fields_.isBlank(settings_.copiesField)) return 1;
    double v = std::floor(fields_.number(settings_.copiesField));
    if (!(v >= 2)) return 1;
    // A data value asks for copies: held to the cap, and the run says so.
    if (v > settings_.copiesCap) {
        host_.status(messageText(kStrCopiesCapped, {std::int64_t{settings_.copiesCap}}));
        return settings_.copiesCap;
    }
    return static_cast<int>(v);
}

void ReportRun::InitRunGroups() {
    groupCount_ = GroupCount(layout_);
    // Composition asks of every field cell whether it is a group's field.
    fieldGroupLevels_.clear();
    std::vector<int> levels(static_cast<std::size_t>(fields_.count()));
    // A second placement of a group's field belongs to that group too.
    for (int i = 0; i < fields_.count(); ++i) {
        const int shown = fields_.at(i).placementOf;
        levels[static_cast<std::size_t>(i)] = GroupLevelOfField(shown >= 0 ? shown : i);
    }
    fieldGroupLevels_ = std::move(levels);
    for (auto& buffer : groupValues_) buffer.fill(0x1F);
    for (RunGroupLevel& g : layout_.groups) g.runFlags = 0;
    for (int i = 0; i < fields_.count(); ++i)
        if (fields_.at(i).isTotal) fields_.resetTotal(i);
    recordsPrinted_ = 0;
    TellGroupBreaks();
}

void ReportRun::TellGroupBreaks() {
    int breaking = 0;
    for (int level = 0; level < groupCount_; ++level)
        if (levelBreaks(level)) breaking |= 1 << level;
    if (breaking == toldBreaks_) return;
    toldBreaks_ = breaking;
    source_.groupBreaksChanged(static_cast<std::uint8_t>(breaking));
}

bool ReportRun::levelBreaks(int level) const {
    return level >= 0 && level < 8 && (layout_.groups[static_cast<std::size_t>(level)].runFlags & kGroupBreaks);
}

bool ReportRun::DetectGroupBreaks() {
    breakLevel_ = -1;
    for (int level = 0; level < groupCount_; ++level) {
        int field = layout_.groups[static_cast<std::size_t>(level)].field;
        if (fields_.compareWithBuffer(field, groupValues_[static_cast<std::size_t>(level)].data()) != 0) {
            breakLevel_ = level;
            break;
        }
    }
    if (breakLevel_ < 0) return false;
    for (int level = breakLevel_; level < groupCount_; ++level) {
        RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        g.runFlags = kGroupBreaks;
        fields_.copyToBuffer(g.field, groupValues_[static_cast<std::size_t>(level)].data());
    }
    if (!lookingAhead_) NoteGroupPageEffects();
    return true;
}

void ReportRun::ResetLevelTotals(int level) {
    for (int i = 0; i < fields_.count(); ++i)
        if (fields_.at(i).isTotal && fields_.at(i).total.level == level) fields_.resetTotal(i);
}

void ReportRun::RestartPageTotals() {
    // The page totals start again with the record that opens the page; the
    // saved value, which the page footer shows after a break, is the new
    // page's so far: nothing. The record in hand was added when it was read,
    // so it is added again, also when it is the first record of all (the
    // page after a title page of its own).
    for (int i = 0; i < fields_.count(); ++i) {
        RunField& f = fields_.at(i);
        if (!f.isTotal || f.total.level != kPageLevel) continue;
        fields_.resetTotal(i);
        f.saved = f.current;
        f.savedState = f.state;
        if (engineCode_ == kEngineOk && recordInHand_) fields_.accumulate(i);
    }
}

int ReportRun::OnRecordRead(int type, int field) {
    if (lookingAhead_) {
        // The record read ahead only tells where the groups break.
        if (type == 1) breakFound_ = DetectGroupBreaks();
        return kEngineOk;
    }
    if (type == 1) {
        breakFound_ = DetectGroupBreaks();
        TellGroupBreaks();
        if (breakFound_ && recordsPrinted_ > 0) {
            for (int level = 7; level >= 0; --level)
                if (levelBreaks(level))
                    if (int code = source_.EvaluateGroupLevelFields(level)) return code;
        }
        if (recordsPrinted_ > 0) charts_->accumulateChartValues(false);
        if (breakFound_ && recordsPrinted_ > 0) {
            for (int level = 0; level < 8; ++level)
                if (levelBreaks(level)) ResetLevelTotals(level);
        }
        return kEngineOk;
    }
    if (type == 0 && field >= 0 && field < fields_.count()) {
        const RunTotal& t = fields_.at(field).total;
        if (t.frequency >= kEveryRecord || levelBreaks(t.frequency)) fields_.accumulate(field);
    }
    return kEngineOk;
}

int ReportRun::GroupLevelOfField(int field) const {
    if (field >= 0 && static_cast<std::size_t>(field) < fieldGroupLevels_.size())
        return fieldGroupLevels_[static_cast<std::size_t>(field)];
    for (int level = 0; level < groupCount_; ++level)
        if (layout_.groups[static_cast<std::size_t>(level)].field == field) return level;
    return -1;
}

void ReportRun::ResetRepeatSuppression(int level) {
    for (RunObject& o : layout_.objects)
        if (o.kind == ObjectKind::Field && (level < 0 || GroupLevelOfField(o.field) == level)) o.valuePrinted = false;
}

bool ReportRun::LookaheadPossible() const {
    if (acrossOn()) return false;  // a record's footers follow its whole row
    // Only where nothing else decides the page: no group's footer or header
    // stands in for the page's, no page-number resets, and a record band
    // without new-page lines.
    bool footerObjects = false;
    for (int level = 0; level < groupCount_; ++level) {
        const RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        if (g.flags & (kGroupResetPage | kGroupFooterIsPageFooter | kGroupHeaderIsPageHeader)) return false;
        for (int i = 0; i <= layout_.lastLine; ++i)
            if (layout_.lines[static_cast<std::size_t>(i)].band == kGroupFooter1 + level && LineHasObjects(layout_, i))
                footerObjects = true;
    }
    bool recordLines = false;
    for (int i = 0; i <= layout_.lastLine; ++i) {
        const RunLine& l = layout_.lines[static_cast<std::size_t>(i)];
        if (l.band != kRecord) continue;
        recordLines = true;
        if (l.flags & kLineNewPage) return false;
    }
    return footerObjects && recordLines;
}

void ReportRun::ReportReadError(int code) {
    std::string text = source_.readErrorText(code);
    if (text.empty()) text = messageText(kStrRunError, {std::int64_t{code}});
    host_.message(kStrRunError, text);
}

int ReportRun::ReadAheadRecord() {
    int code = source_.GetNextRecord(*this);
    if (code == kEngineOk) return 0;
    if (code == kEngineEndOfData) return 1;
    ReportReadError(code);
    runState_ = kStopped;
    return -1;
}

bool ReportRun::LookAheadForFooters() {
    if (!lookahead_ || pageEmpty_ || !has_.has(Ordinal::SpaceLeft)) return false;
    const int record = RecordBandHeight();
    if (record <= 0) return false;
    // The footers this record closes are on the page already: the run
    // looks ahead once they are out.
    const int needed = record;
    int all = 0;
    for (int level = 0; level < groupCount_; ++level) all += std::max(0, BandHeight(kGroupFooter1 + level));
    if (!WontFitOnPage(all + needed, pageFooterHeight_)) return false;

    // Read ahead to learn which footers follow this record.
    const auto groups = layout_.groups;
    // Only the levels in use change; kept in a member, not a 2 KB local copy.
    const auto levels = static_cast<std::size_t>(groupCount_);
    std::memcpy(lookaheadGroupValues_.data(), groupValues_.data(), levels * sizeof groupValues_[0]);
    const bool found = breakFound_;
    fields_.keepValues(lookaheadSaved_);
    if (!source_.SaveReadPositions()) return false;
    lookingAhead_ = true;
    for (RunGroupLevel& g : layout_.groups) g.runFlags = 0;
    bool answer = false;
    int r = ReadAheadRecord();
    if (r >= 0) {
        if (r == 1)
            for (int level = 0; level < groupCount_; ++level)
                layout_.groups[static_cast<std::size_t>(level)].runFlags |= kGroupBreaks;
        int sum = 0;
        if (r == 1 || breakFound_)
            for (int level = groupCount_ - 1; level >= 0; --level)
                if (levelBreaks(level)) sum += std::max(0, BandHeight(kGroupFooter1 + level));
        if (sum > 0) answer = WontFitOnPage(sum + needed, pageFooterHeight_);
    }
    lookingAhead_ = false;
    layout_.groups = groups;
    std::memcpy(groupValues_.data(), lookaheadGroupValues_.data(), levels * sizeof groupValues_[0]);
    breakFound_ = found;
    fields_.restoreValues(lookaheadSaved_);
    // Going on from the wrong record would print the report out of order:
    // a failed restore stops the run.
    if (!source_.RestoreReadPositions()) {
        runState_ = kStopped;
        return false;
    }
    return answer;
}

void ReportRun::RunRecordPass() {
    const int copies = std::max(1, settings_.copies);
    pageFooterHeight_ = 0;
    for (copy_ = 1; copy_ <= copies; ++copy_) {
        if (runState_ != kRunning || (copy_ > 1 && !outputProduced_)) break;
        source_.RewindToScopeStart();
        fields_.clearValues();
        for (RunObject& o : layout_.objects) o.state = 0, o.wrap.state = 0, o.openedAt = -1, o.valuePrinted = false;
        pageNumber_ = 1;
        source_.pageChanged(pageNumber_, copy_);
        if (copies > 1) host_.copyStarted(copy_, copies);
        lastPageReached_ = false;
        summaryOmitsFooter_ = false;
        pageOpen_ = false;
        InitRunGroups();
        pageEmpty_ = true;
        acrossRows_.clear();
        acrossCell_ = 0;
        lookahead_ = LookaheadPossible();
        pageHeaderReplaced_ = false;
        for (int level = 0; level < groupCount_; ++level)
            if (layout_.groups[static_cast<std::size_t>(level)].flags & kGroupHeaderIsPageHeader)
                pageHeaderReplaced_ = true;
        footerAtFoot_ = false;

        recordInHand_ = false;
        engineCode_ = source_.GetNextRecord(*this);
        if (engineCode_ != kEngineOk) {
            if (engineCode_ == kEngineCancelled) {
                runState_ = kCancelled;
            } else if (engineCode_ != kEngineEndOfData) {
                // A first read that fails (a table cut short, a memo it
                // cannot reach) is told as a later one is: a wordless stop
                // would leave the caller to guess, and the viewer would
                // blame the output file.
                ReportReadError(engineCode_);
                runState_ = kStopped;
            } else if (settings_.blankReportWithoutRecords) {
                OutputBlankReport();
            }
            continue;
        }
        recordInHand_ = true;
        pageFooterHeight_ = BandHeight(kPageFooter);
        // The first page is the new page a header's new-page line asks for.
        const auto firstHeaders = [this] {
            bool newPage = false;
            (void)HeadersFitWithRecord(newPage);
            headersPageMade_ = newPage && pageEmpty_;
            const bool stop = OutputGroupHeaders(0);
            headersPageMade_ = false;
            return stop;
        };
        if (OutputTitle() || !StartPageWithHeader() || firstHeaders()) {
            if (lastPageReached_) continue;
            break;
        }
        ClearGroupPageEffects();
        bool first = true;
        while (runState_ == kRunning) {
            if (!first) {
                engineCode_ = source_.GetNextRecord(*this);
                if (engineCode_ == kEngineEndOfData) break;
                if (engineCode_ != kEngineOk) {
                    ReportReadError(engineCode_);
                    runState_ = kStopped;
                    break;
                }
                if (int s = CheckCancel()) runState_ = s;
                if (runState_ != kRunning) break;
                // A row of records across ends before the group's bands; a
                // group that prints nothing of its own (a sort order kept as
                // a group) leaves the row to fill.
                if (breakFound_ && BreakEndsAcrossRow() && !OutputRecordColumnLines()) break;
                if (OutputBreakBands()) break;
            }
            first = false;
            recordHeight_ = kHeightUnknown;  // measured once for this record
            const int copiesOfRecord = GetCopyCount();
            // The footer lookahead: a record whose group footers would not
            // follow it on this page goes to the next one with them.
            bool newPage = recordsPrinted_ > 0 && LookAheadForFooters();
            if (runState_ != kRunning) break;
            for (int c = 0; c < copiesOfRecord && runState_ == kRunning; ++c) {
                if ((recordsPrinted_ > 0 || c > 0) && !acrossOn()) {
                    int h = RecordBandHeight();
                    if ((newPage || (h > 0 && WontFitOnPage(h, pageFooterHeight_))) && !BreakPage()) break;
                    newPage = false;
                } else if ((recordsPrinted_ > 0 || c > 0) && acrossOn() && acrossCell_ == 0) {
                    // A row that will not fit starts the next page with its
                    // first record, which the new page's totals then hold.
                    int h = RecordBandHeight();
                    if ((newPage || (h > 0 && WontFitOnPage(h, pageFooterHeight_))) && !BreakPage()) break;
                    newPage = false;
                }
                if (runState_ != kRunning || lastPageReached_) break;
                recordLine_ = 0;
                cellOffset_ = acrossOn() ? acrossCell_ * settings_.cellWidth : 0;
                const int r = OutputBand(kRecord);
                cellOffset_ = 0;
                if (r != 0 || (!acrossOn() && !PadToRecordHeight())) break;
                if (acrossOn() && ++acrossCell_ >= settings_.recordsAcross && !OutputRecordColumnLines()) break;
            }
            if (runState_ != kRunning || lastPageReached_) break;
            ++recordsPrinted_;
            for (RunGroupLevel& g : layout_.groups) g.runFlags &= static_cast<std::uint8_t>(~0x07);
            TellGroupBreaks();
        }
        if (runState_ != kRunning || lastPageReached_) {
            if (lastPageReached_ && runState_ == kRunning) continue;
            break;
        }
        if (!OutputRecordColumnLines()) break;
        // The end of the report: every level breaks; footers show the last
        // record's values.
        for (int level = 0; level < groupCount_; ++level)
            layout_.groups[static_cast<std::size_t>(level)].runFlags |= kGroupBreaks;
        breakFound_ = groupCount_ > 0;
        breakLevel_ = 0;
        NoteGroupPageEffects();
        TellGroupBreaks();
        for (int level = groupCount_ - 1; level >= 0; --level) source_.EvaluateGroupLevelFields(level);
        source_.EvaluateGroupLevelFields(kPageLevel);
        source_.EvaluateGroupLevelFields(kReportLevel);
        charts_->accumulateChartValues(true);
        // A burst export's last part, like the others, holds its group alone.
        if (OutputGroupFooters() || (!parts_ && OutputSummary())) {
            if (lastPageReached_) continue;
            break;
        }
        EndPage(true);
    }
}

}  // namespace kz::run
