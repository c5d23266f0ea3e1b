/*
 * Starts the sort's counters under the sorting title at construction.
 */
#include "run/pass/sort_progress.h"

namespace kz::run {

SortProgress::SortProgress(CKzComposite& model, RunProgress& progress) : counts_(model, progress) {
    counts_.start(kStrSorting);
}

}  // namespace kz::run
