#pragma once
// The totals pass in one scan of the tables: where the records would be
// replayed in group order only for their totals, each record is added into
// its own group's totals instead (the groups found through a hash table of
// their keys), and the groups are then written to the totals file in key
// order, block for block as the pass over the sorted records writes them.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/engine_errors.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::doc {

class TotalsPassHooks;

// What the scan needs to know of the report, when it may be used.
struct OneScanPlan {
    std::vector<FieldEntry*> groupFields;  // in group order
    std::vector<std::uint8_t> ascending;   // each group field's sort direction
    std::vector<FieldEntry*> totals;       // the pre-processed totals the file holds
    // Per total: how many group fields its groups are told apart by (0 the
    // report's total, groupFields.size() the innermost group's).
    std::vector<int> depth;
};

// PlanOneScan: the plan when the totals may be added in one scan, after
// the pass marked the fields it uses. That needs all of: records that a
// sort by the group fields alone put in group order, group fields of the
// master table or of tables related one to one, totals added at every
// record, no used calculation that rests on the previous record, the page,
// the record count or a running total, and a run that keeps its totals per
// group. Otherwise none, and the pass reads the records in group order.
std::optional<OneScanPlan> PlanOneScan(CKzComposite& model);

enum class OneScanResult {
    Written,     // every group's blocks written but the last's, whose values stand in the entries
    GroupOrder,  // nothing written: the records must be read in group order after all
    Failed,      // the scan stopped (code in the answer's error)
};

// AddTotalsInOneScan: with record access prepared for reading the tables
// and the totals file made, reads every record once and writes the groups'
// blocks in key order up to the last group, whose values it leaves in the
// entries for the pass's final blocks. Falls back (GroupOrder) when two
// groups sort as equal though their keys differ, when there are no
// records, or when the groups would need more memory than four sort pools.
OneScanResult AddTotalsInOneScan(CKzComposite& model, TotalsPassHooks& hooks, const OneScanPlan& plan,
                                 EngineError& error);

}  // namespace kz::doc
