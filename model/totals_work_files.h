#pragma once
// The totals a pass counted before printing live in two work files: the
// totals file and the index of its groups sorted by their totals.
namespace kz {

class CKzComposite;

// DeleteTotalsFiles: closes both and removes them; the next pass counts
// the totals again.
void DeleteTotalsFiles(CKzComposite& model);

}  // namespace kz
