// The edits that the band-line dialogs ask for: new band lines of a chosen
// band (Create Band Line), and the objects of the selected lines set to the
// left, centre or right of the line's width (Band Line Justify).
#include <algorithm>
#include <map>

#include "design/design_session.h"

namespace kz::design {

bool DesignSession::createBandLines(int at, std::uint8_t band, int count, bool newPage) {
    if (!open_ || count < 1) return false;
    const bool empty = doc_.bandLines[0].band == doc::kBandFree;
    const int inUse = empty ? 0 : doc_.lastBandLine + 1;
    if (inUse + count > doc::kMaxBandLinesInUse) return false;
    at = std::clamp(at, 0, inUse);
    takeFieldLayouts();
    if (at < inUse) shiftObjectLines(at, count);
    for (int i = 0; i < count; ++i) {
        if (!empty) {
            doc_.InsertBandLine(at + i);
            ++doc_.lastBandLine;
        }
        doc::BandLine& line = doc_.bandLines[static_cast<std::size_t>(at + i)];
        line.band = band;
        doc_.ResetBandLine(at + i);
        if (newPage) line.flags = run::kLineNewPage;
    }
    doc_.UpdateLastBandLine();
    // The lines moved under what Undo would put back.
    undo_.reset();
    undoKind_ = UndoKind::None;
    changed();
    return true;
}

int DesignSession::justifyLines(int choice, const std::function<int(int line)>& lineWidth) {
    if (!open_ || choice < 0 || choice > 2) return 0;
    struct Plan {
        int dx = 0;
        std::optional<ObjectRef> first;
    };
    std::map<int, Plan> plans;
    int unfit = 0;
    for (int line = 0; line <= doc_.lastBandLine; ++line) {
        if (!isLineSelected(line)) continue;
        // Leftmost: an automatic line's first object in layout order, a
        // fixed line's smallest left edge; rightmost: the largest right edge
        // (one past the last pixel).
        const bool fixed = layout_.line(line).heightUnit != 0;
        int left = fixed ? layout_.width() : 0, right = 0;
        bool seen = false;
        std::optional<ObjectRef> first;
        bool keepAlignment = false;
        for (const DesignObject& o : layout_.objects()) {
            if (o.run.line != line) continue;
            if (!seen) {
                first = o.ref;
                if (!fixed) left = o.rect.left;
            } else if ((o.ref.source == Source::Text || o.ref.source == Source::Field) &&
                       (isTrimmed(o.ref) || (o.ref.source == Source::Field && isWrappedField(o.ref.index)))) {
                keepAlignment = true;
            }
            seen = true;
            if (fixed) left = std::min(left, o.rect.left);
            right = std::max(right, o.rect.right + 1);
        }
        if (!seen) continue;
        Plan plan;
        if (choice == 0) {
            plan.dx = -left;
        } else {
            const int d = lineWidth(line);
            if (d < right - left) {
                ++unfit;
                continue;
            }
            plan.dx = choice == 1 ? (d + (d % 2) + left - right) / 2 - left : d - right;
        }
        if (!keepAlignment && first && first->source != Source::Embedded) plan.first = first;
        plans[line] = plan;
    }
    if (plans.empty()) return unfit;
    remember(UndoKind::Move);
    takeFieldLayouts();
    const int limit = layout_.width();
    for (const DesignObject& o : layout_.objects()) {
        const auto p = plans.find(o.run.line);
        if (p == plans.end()) continue;
        // Every object stays inside the layout's width.
        const int dx = std::clamp(p->second.dx, -o.rect.left, std::max(0, limit - 1 - o.rect.right));
        if (dx != 0) shiftObject(o, dx);
    }
    changed();
    // The first object of each line takes the alignment of the choice.
    const std::set<ObjectRef> kept = selection_;
    for (const auto& [line, plan] : plans) {
        if (!plan.first) continue;
        const int i = layout_.find(*plan.first);
        if (i < 0 || layout_.object(i).graphic()) continue;
        selection_ = {*plan.first};
        alignSelection(choice);
    }
    selection_ = kept;
    rebuild();
    return unfit;
}

}  // namespace kz::design
