#pragma once
// Purge Calculations: which kinds of definitions the report no longer uses,
// and the removal of the unused ones of the kinds the user checked, after
// the user confirmed everything that goes with them.
#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
class CKzDoc;
}  // namespace kz

namespace kz::fields {

// The kinds of unused definitions (the Purge dialog's boxes).
enum PurgeKinds : int { kPurgeCalculations = 1, kPurgeTotals = 2, kPurgeParameters = 4 };

// Sets the used mark of every field the report uses: placed on the layout,
// grouped or sorted on, deciding whether a band line prints, named by the
// query or a chart, and everything those read or total.
void markUsedFields(const CKzDoc& doc, CKzComposite& model);

// The kinds that have an unused definition (after markUsedFields).
int unusedKinds(CKzComposite& model);

// The kinds that have an unused definition now, every used mark left as
// it was (Purge Calculations is offered only when there is one).
int unusedKindsNow(const CKzDoc& doc, CKzComposite& model);

// What a confirmed purge did.
enum class PurgeResult { Nothing, Refused, Purged };

// Marks the unused definitions of the kinds and what depends on them, asks
// (the dependency confirmation, action Purge Calculations) and deletes them,
// numbering the parameters' prompt order again. Refused leaves every
// definition in place and no mark behind.
PurgeResult purgeUnused(CKzComposite& model, int kinds, CalcPrompts& prompts);

}  // namespace kz::fields
