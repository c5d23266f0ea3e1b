// Records printed side by side: each record's lines go to the cells of its
// column; once every column of the row holds a record (or before a group
// break and at the end of the data) the row is output line by line, each
// line as tall as its tallest cell, the cells' positions already offset by
// their column.
#include <algorithm>

#include "run/pass/report_run.h"

namespace kz::run {

void ReportRun::BufferRecordColumnLine(const std::string& data, bool text, int height, int descent) {
    const auto line = static_cast<std::size_t>(recordLine_++);
    if (acrossRows_.size() <= line)
        acrossRows_.resize(line + 1, std::vector<AcrossCell>(static_cast<std::size_t>(settings_.recordsAcross)));
    AcrossCell& cell = acrossRows_[line][static_cast<std::size_t>(acrossCell_)];
    cell.height = std::max(cell.height, height);
    cell.descent = std::max(cell.descent, descent);
    if (text) {
        cell.data += data;
        cell.text = true;
    }
}

void ReportRun::KeepColumnGraphics(int line) {
    if (recordLine_ == 0 || acrossRows_.empty()) return;
    AcrossCell& cell = acrossRows_[static_cast<std::size_t>(recordLine_ - 1)][static_cast<std::size_t>(acrossCell_)];
    for (int i : graphics_) {
        RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (!(o.state & kObjWaiting) || o.line > line) continue;
        if (layout_.lines[static_cast<std::size_t>(o.line)].band != kRecord) {
            // Opened in an earlier band (the page header), it is drawn once,
            // closed on the row's line where its last line is.
            const bool lineOrBox = o.kind == ObjectKind::Line || o.kind == ObjectKind::Box;
            if (lineOrBox && o.openedAt >= 0 && o.endLine >= 0 && o.endLine <= line &&
                layout_.lines[static_cast<std::size_t>(o.endLine)].band == kRecord) {
                o.state &= static_cast<std::uint8_t>(~kObjWaiting);
                cell.closes.push_back(i);
            }
            continue;
        }
        if (o.kind == ObjectKind::Picture || o.kind == ObjectKind::Embedded) {
            o.state &= static_cast<std::uint8_t>(~kObjWaiting);
            // The record's own image: the row is drawn after later records are read.
            cell.pictures.emplace_back(i, PictureImage(o));
            continue;
        }
        if (o.kind == ObjectKind::Chart) {
            o.state &= static_cast<std::uint8_t>(~kObjWaiting);
            // Its picture made now, from this record's values.
            cell.charts.emplace_back(i, charts_->keepChart(o.image));
            continue;
        }
        // A line or box on the record's lines goes with each record, in its
        // column (one reaching into a later band has no column to close in).
        const int end = o.endLine >= 0 ? o.endLine : o.line;
        if ((o.kind != ObjectKind::Line && o.kind != ObjectKind::Box) ||
            layout_.lines[static_cast<std::size_t>(end)].band != kRecord)
            continue;
        if (std::find(acrossOpen_.begin(), acrossOpen_.end(), i) == acrossOpen_.end()) {
            acrossOpen_.push_back(i);
            cell.opens.push_back(i);
        }
        if (line < end || FlowsInside(o)) continue;
        o.state &= static_cast<std::uint8_t>(~kObjWaiting);
        acrossOpen_.erase(std::find(acrossOpen_.begin(), acrossOpen_.end(), i));
        cell.closes.push_back(i);
    }
}

void ReportRun::CloseColumnLinesBoxes() {
    if (!acrossOpen_.empty() && recordLine_ > 0 && !acrossRows_.empty()) {
        AcrossCell& cell =
            acrossRows_[static_cast<std::size_t>(recordLine_ - 1)][static_cast<std::size_t>(acrossCell_)];
        for (int i : acrossOpen_) {
            layout_.objects[static_cast<std::size_t>(i)].state &= static_cast<std::uint8_t>(~kObjWaiting);
            cell.closes.push_back(i);
        }
    }
    acrossOpen_.clear();
}

bool ReportRun::BreakEndsAcrossRow() const {
    if (groupPageEffect_ || partDue()) return true;
    for (int level = 0; level < groupCount_; ++level) {
        if (!levelBreaks(level)) continue;
        for (int i = 0; i <= layout_.lastLine; ++i) {
            const int band = layout_.lines[static_cast<std::size_t>(i)].band;
            if (band == kGroupHeader1 + level || band == kGroupFooter1 + level) return true;
        }
    }
    return false;
}

bool ReportRun::OutputRecordColumnLines() {
    acrossCell_ = 0;
    if (acrossRows_.empty()) return runState_ == kRunning;
    const auto rows = std::move(acrossRows_);
    acrossRows_.clear();
    struct Line {
        int height = 0, descent = 0;
        bool text = false;
    };
    std::vector<Line> lines(rows.size());
    int total = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const AcrossCell& c : rows[i]) {
            lines[i].height = std::max(lines[i].height, c.height);
            lines[i].descent = std::max(lines[i].descent, c.descent);
            lines[i].text = lines[i].text || c.text;
        }
        total += lines[i].height + lines[i].descent;
    }
    // The row stays together: it goes to the next page when it does not fit.
    if (WontFitOnPage(total, pageFooterHeight_)) {
        ClosePendingBoxesAtPageBottom();
        if (!BreakPage()) return false;
    }
    const bool vis = visible();
    // Where each column's open lines and boxes began: (column, object, y).
    struct Open {
        std::size_t column;
        int object, y;
        int line;  // the row's line it opened on
    };
    std::vector<Open> open;
    int chartBottom = -1;  // the lowest chart of the row: the row ends below it
    for (std::size_t i = 0; i < rows.size() && runState_ == kRunning; ++i) {
        const Line& l = lines[i];
        if (!l.text) {
            if (has_.has(Ordinal::Advance) && !out_.advance(l.height, vis)) runState_ = kFailed;
        } else {
            if (!out_.openLine(l.height, vis)) {
                fail626(kFailed);
                break;
            }
            for (const AcrossCell& c : rows[i])
                if (vis && c.text && has_.has(Ordinal::CopyCell) && !out_.copyCell(c.data)) {
                    fail626(kStopped);
                    break;
                }
            out_.closeLine(l.descent, vis);
            if (vis) outputProduced_ = true;
        }
        recordHeightUsed_ += l.height + l.descent;
        if (!vis || !has_.has(Ordinal::Position)) continue;
        // Each column's pictures, lines and boxes, a column width further
        // right each.
        const int y = out_.position(), height = l.height + l.descent;
        for (std::size_t c = 0; c < rows[i].size() && runState_ == kRunning; ++c) {
            const int offset = static_cast<int>(c) * settings_.cellWidth;
            for (const auto& [p, image] : rows[i][c].pictures)
                drawPicture(layout_.objects[static_cast<std::size_t>(p)], y, offset, image);
            for (const auto& [p, kept] : rows[i][c].charts) {
                const RunObject& o = layout_.objects[static_cast<std::size_t>(p)];
                const RunLine& at = layout_.lines[static_cast<std::size_t>(o.line)];
                const int top = y - pixelsTo720(layout_, at.bottom - o.top);
                if (!charts_->drawKeptChart(kept, std::max(0, o.left) + offset, top)) {
                    fail626(kStopped);
                    break;
                }
                chartBottom = std::max(chartBottom, top + pixelsTo720(layout_, o.bottom - o.top + 1));
            }
            for (int p : rows[i][c].opens)
                open.push_back(
                    {c, p, LineBoxTop(layout_.objects[static_cast<std::size_t>(p)], y, height), static_cast<int>(i)});
            for (int p : rows[i][c].closes) {
                auto at = std::find_if(open.begin(), open.end(),
                                       [&](const Open& k) { return k.column == c && k.object == p; });
                RunObject& o = layout_.objects[static_cast<std::size_t>(p)];
                if (at == open.end()) {
                    // One from an earlier band: from where it opened on the page.
                    if (o.openedAt < 0) continue;
                    CloseLineBox(o, o.openedAt, false, y, height, 0);
                    o.openedAt = -1;
                    o.state &= static_cast<std::uint8_t>(~kObjContinued);
                    continue;
                }
                const bool oneLine = at->line == static_cast<int>(i) && (o.endLine < 0 || o.endLine == o.line);
                CloseLineBox(o, at->y, oneLine, y, height, offset);
                open.erase(at);
            }
        }
    }
    charts_->releaseKeptCharts();
    if (runState_ == kRunning && chartBottom >= 0 && has_.has(Ordinal::Advance) && has_.has(Ordinal::Position)) {
        const int below = chartBottom - out_.position();
        const int room = SpaceLeftAbove(pageFooterHeight_);
        if (below > 0 && room > 0 && !out_.advance(std::min(below, room), vis)) runState_ = kFailed;
    }
    pageEmpty_ = false;
    if (runState_ == kRunning) PadToRecordHeight();
    return runState_ == kRunning;
}

}  // namespace kz::run
