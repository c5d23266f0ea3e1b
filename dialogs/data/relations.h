#pragma once
// What the Relate dialog ("DRelate") decides at OK: the checks of its
// controls in their order, each with its message and the control that
// takes the focus, then the record model's check and change of an edited
// relation (the user confirming the fields it loses) or the new relation.
// Plain C++: the dialog only passes its controls' values in.
#include <string>

#include "dialogs/data/tandem_key.h"
#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::data {

// The controls of "DRelate" that a refusal focuses.
enum RelateItem : int {
    kIdRelLinkField = 200,
    kIdRelExact = 201,
    kIdRelApproximate = 202,
    kIdRelScan = 203,
    kIdRelFull = 204,
    kIdRelPartial = 205,
    kIdRelBlank = 206,
    kIdRelTableName = 209,
    kIdRelAlias = 210,
    kIdRelPartialLength = 211,
    kIdRelTandem = 213,
    kIdRelRecordLink = 214,
    kIdRelIndexName = 215,
    kIdRelTable = 217,
    kIdRelIndex = 218,
    kIdRelTag = 219,
    kIdRelIndexGroup = 221,
    kIdRelKey = 222,
    kIdRelFromTable = 225,
    kIdRelEditKey = 1027,
    kIdRelCalc = 1028,
    kIdRelJoinHelp = 301,
};

// What the dialog's controls hold at OK.
struct RelateForm {
    int edited = 0;  // the relation's number; 0 for a new one
    int linkField = -1;
    std::string tablePath, alias, indexPath, tag, keyExpression;
    bool recordLink = false;
    // A Tandem relation: its index is built on tandemKey (Edit Key) in the
    // private work folder under the alias.
    bool tandem = false;
    std::string tandemKey;
    bool partial = false;
    std::string partialText;
    int type = 0;     // RelationType
    int failure = 0;  // RelationFailure
};

struct RelateOkResult {
    bool accepted = false;
    int focus = 0;  // the control to focus when refused
};

// OK of "DRelate": on acceptance the relation is added or changed, the
// sorted records dropped when they changed and the report refreshed; the
// form gets the full paths and the alias filled in. A Tandem relation whose
// index is not the alias's has its key edited and built first (through the
// host). Every refusal leaves the model as it was.
RelateOkResult relateOk(CKzDoc& doc, CKzComposite& model, RelateForm& form, const std::string& oldAlias,
                        fields::CalcPrompts& prompts, TandemKeyHost& tandem = noTandemKeyHost());

// The control a refusal of the record model's relation logic focuses by
// its locus (OK for any other).
int relationErrorFocus(int locus);

// Whether a linking field takes only a full match and no partial length
// (numeric, date, date-time and time fields).
bool linkNeedsFullMatch(const FieldEntry& field);

// The link field list's filter: fields present in the database, no time,
// memo, logical or reference copy, none marked to go.
bool isLinkFieldCandidate(const FieldEntry& field);

}  // namespace kz::data
