// Horizontal page columns: the body of a page holds several columns of
// the record width side by side. Records run down the first column; where
// a page would break, the next column starts at the top of the body
// instead, one column width further right. The page header prints above
// the first column only, the page footer once the last column is full.
#include <algorithm>

#include "run/page_record.h"
#include "run/pass/report_run.h"

namespace kz::run {

int ReportRun::pageColumnOffset(int band) const {
    if (!pageColumnsOn()) return 0;
    const bool body = band == kRecord || isGroupHeader(band) || isGroupFooter(band) || band == kSummary;
    return body ? (pageColumn_ - 1) * settings_.cellWidth : 0;
}

std::string ShiftLinePositions(std::string_view data, int dx) {
    std::string shifted(data);
    PageRecordReader reader(data);
    while (auto item = reader.next()) {
        if (item->kind != PageItem::Kind::Record) continue;
        const PageOp op = item->record.op;
        if (op != PageOp::Position && op != PageOp::RightEnd && op != PageOp::CentreEnd) continue;
        const int x = std::clamp(item->record.args[0] + dx, -32768, 32767);
        shifted[item->offset + 2] = static_cast<char>(x & 0xFF);
        shifted[item->offset + 3] = static_cast<char>((x >> 8) & 0xFF);
    }
    return shifted;
}

bool ReportRun::NextPageColumn() {
    ClosePendingBoxesAtPageBottom();
    // Back up to the top of the body, below the page header.
    if (has_.has(Ordinal::Position) && has_.has(Ordinal::Advance)) {
        const int back = columnTop_ - out_.position();
        if (back != 0 && !out_.advance(back, visible())) {
            runState_ = kFailed;
            return false;
        }
    }
    ++pageColumn_;
    pageEmpty_ = true;
    ResetRepeatSuppression(-1);
    return RepeatGroupHeaders();
}

}  // namespace kz::run
