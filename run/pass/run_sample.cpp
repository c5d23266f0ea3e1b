// The sample run: one page of the layout without data. Every line prints;
// the record band repeats while it fits; fields show their picture (numbers,
// dates, times, logicals) or a fill letter to their width (texts and memos),
// 'A' for the first record across, 'B' for the second.
#include "model/field_entry.h"
#include "run/pass/report_run.h"

namespace kz::run {

std::string ReportRun::SampleFieldText(const RunObject& o) {
    const RunField& f = fields_.at(o.field);
    FieldFormat format = f.format;
    if (format.typeFlags & (kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical)) {
        FieldPicture picture;
        ValueSuffix suffix;
        formatter_.BuildFieldPicture(format, picture, &suffix);
        return std::string(picture.view()) + std::string(suffix.view());
    }
    const int cell = acrossOn() ? acrossCell_ : copy_ - 1;
    const char letter = static_cast<char>('A' + cell % 26);
    const auto width = std::clamp<std::uint32_t>(format.width, 1, 254);
    return std::string(width, letter);
}

int ReportRun::RunSampleReport() {
    runState_ = kRunning;
    sample_ = true;
    has_ = out_.ordinals();
    measure_.refresh();
    noteGraphics();
    heightCache_.fill(-1);
    bandHeights_.fill(kHeightUnknown);
    pageNumber_ = 1;
    copy_ = 1;
    recordsPrinted_ = 0;
    recordInHand_ = false;
    pageOpen_ = false;
    acrossRows_.clear();
    acrossCell_ = 0;
    for (RunObject& o : layout_.objects) o.state = 0, o.wrap.state = 0, o.openedAt = -1, o.valuePrinted = false;
    groupCount_ = 0;  // no data: no group bands
    pageFooterHeight_ = BandHeight(kPageFooter);
    if (StartPageWithHeader()) {
        // Without the space-left ordinal nothing says when the page is
        // full: one record then.
        const bool measured = has_.has(Ordinal::SpaceLeft);
        while (runState_ == kRunning) {
            const int h = BandHeight(kRecord);
            if (h <= 0) break;
            if (recordsPrinted_ > 0 && !acrossOn() && (!measured || WontFitOnPage(h, pageFooterHeight_))) break;
            if (recordsPrinted_ > 0 && acrossOn() && acrossCell_ == 0 &&
                (!measured || WontFitOnPage(h, pageFooterHeight_)))
                break;
            recordLine_ = 0;
            cellOffset_ = acrossOn() ? acrossCell_ * settings_.cellWidth : 0;
            const int r = OutputBand(kRecord);
            cellOffset_ = 0;
            if (r != 0) break;
            ++recordsPrinted_;
            if (acrossOn() && ++acrossCell_ >= settings_.recordsAcross && !OutputRecordColumnLines()) break;
        }
        if (runState_ == kRunning) OutputRecordColumnLines();
        if (runState_ == kRunning) EndPage(true);
    }
    sample_ = false;
    groupCount_ = GroupCount(layout_);
    return runState_;
}

}  // namespace kz::run
