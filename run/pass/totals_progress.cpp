/*
 * Turns the phases of the totals pass into status lines, with ReadProgress doing the counting,
 * timing and cancel. The group count starts at zero with the sort phase.
 */
#include "run/pass/totals_progress.h"

#include <string>

namespace kz::run {

void TotalsProgress::sortStatus(int phase) {
    if (phase == 2) {
        counts_.start(kStrTotaling, sortedSelected_.value_or(0));
        return;
    }
    RunStatusLines lines;
    if (phase == 1) {
        groups_ = 0;
        lines.title = kStrSortingTotals;
        lines.labels[2] = kStrGroupTotalsRead;
        lines.values[2] = std::string("0");
        counts_.lines().showStatus(lines);
        // The pass's final counts under the sort's title.
        counts_.refresh();
        return;
    }
    lines.labels[2] = -1;
    lines.values[2] = std::string();
    counts_.lines().showStatus(lines);
}

void TotalsProgress::showGroups() {
    RunStatusLines lines;
    lines.values[2] = std::to_string(groups_);
    counts_.lines().showStatus(lines);
}

void TotalsProgress::groupTotalRead() {
    ++groups_;
    // Only every tenth group can update the line or ask for a cancel, and then only when due()
    // agrees; group 11 is passed over.
    if (groups_ % 10 != 0 || !counts_.due()) return;
    showGroups();
    counts_.askCancel();
}

}  // namespace kz::run
