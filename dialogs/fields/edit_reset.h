#pragma once
// Edit Reset: every total of one reset level moves to another, or none
// does when one of them cannot.
#include <string>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
class CKzDoc;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// Why a total cannot be reset at the level ("" when it can): a page reset
// of a total that decides whether a band line prints, a source that is not
// kept at the level, or a running total the query would no longer read.
std::string resetChangeRefusal(const CKzDoc& doc, CKzComposite& model, const FieldEntry& total, int level);

enum class ResetResult { Moved, Nothing, Refused };
// Moves the totals reset at from to the level to; the first total that
// cannot move is shown as "name: reason" and nothing changes.
ResetResult editResetLevels(const CKzDoc& doc, CKzComposite& model, int from, int to, CalcPrompts& prompts);

}  // namespace kz::fields
