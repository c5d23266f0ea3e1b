#pragma once
// The SQL designer's joins on the record model: each related table is
// joined to fields of tables already in the report by 1 to 10 field pairs,
// with a match kind and the treatment of unmatched records. Joins are
// numbered from 1 in the order of their table slots. Reading a join into
// its form, its one-line and sentence forms, adding, changing and deleting
// one (the user confirming the fields a change or a deletion loses), and
// the filters of the join editor's two field lists. Plain C++.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::sqldlg {

constexpr int kMaxJoinPairs = 10;

// The match kinds and the unmatched records as the editor's radio buttons
// number them.
enum JoinMatch : int { kMatchExact = 0, kMatchHigh = 1, kMatchLow = 2 };
enum JoinUnmatched : int { kUnmatchedLeft = 0, kUnmatchedNone = 1, kUnmatchedRight = 2 };

struct JoinPairForm {
    int from = -1;           // a field of a table already in the report
    std::string to;          // a field name of the related table
    bool toMissing = false;  // the to-field is no longer in its table
    bool operator==(const JoinPairForm&) const = default;
};

// What the join editor collects (JoinRequest).
struct JoinForm {
    std::string table;  // the related table, qualified as listed
    std::string alias;
    int match = kMatchExact;
    int unmatched = kUnmatchedNone;
    std::vector<JoinPairForm> pairs;
};

// The joined slots in join order; the slot of a position (1-based, -1
// none); the position of the table with an alias (0 none).
std::vector<int> joinSlots(const CKzComposite& model);
int joinSlotAt(const CKzComposite& model, int position);
int joinPositionOf(const CKzComposite& model, const std::string& alias);

// LoadJoinForEdit: the join at a position into the form; false when there
// is none.
bool loadJoin(const CKzComposite& model, const sql::SqlTables& tables, int position, JoinForm& form);

// FormatRelation of the SQL edition: "join(O.cust_id, C.cust_id, skip)".
std::string formatJoin(const CKzComposite& model, const sql::SqlTables& tables, int position);
// DescribeRelation of the SQL edition: the join as a sentence.
std::string describeJoin(const CKzComposite& model, const sql::SqlTables& tables, int position);

// The field lists of the editor: from-fields (data fields and placeholders
// of every table but the related one, never a memo, total, duplicate or
// calculation) and, for a from-field of a type, the to-fields of the same
// type (a character from-field takes character fields only; logical and
// memo fields are never to-fields).
bool isJoinFromField(const FieldEntry& e);
bool isJoinToField(const FieldEntry& e, const FieldEntry* from);
// The type bits the two lists compare.
std::uint32_t joinTypeBits(const FieldEntry& e);
// A field no longer in its table (a placeholder "?_" and its name).
bool isMissingField(const FieldEntry& e);

// The prompts of the joins: those of the Calculations dialogs and the
// plain question before a join without dependants is deleted.
class JoinPrompts : public fields::CalcPrompts {
public:
    // True when the user answers Yes; the default backs out.
    virtual bool confirmDelete(std::string_view /*caption*/, std::string_view /*question*/) { return false; }
};

// The default alias of a table of a data source: made from the table's own
// name, without its owner or database part.
std::string defaultTableAlias(const CKzComposite& model, const std::string& table);

// The answer of OK: accepted, or the message shown and the control the
// focus goes to (the alias, the from-field list or OK).
enum class JoinFocus : int { None, Alias, FromField, Ok };
struct JoinOkResult {
    bool accepted = false;
    JoinFocus focus = JoinFocus::None;
};

// OK of the editor for a new join (position 0) or the join at a position:
// the alias checked, the table opened (or replaced, the user confirming
// the fields it loses), the pairs bound to the related table's fields and
// the join stored; the sorted records dropped and the report refreshed.
// Every refusal leaves the report as it was.
JoinOkResult applyJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position, JoinForm& form,
                       fields::CalcPrompts& prompts);

// Delete in the joins list: refused (false, the message shown) when a
// field of the table links another join; else the user confirms ("Delete
// join?", or the dependants that go) and the join, its table and the
// fields depending on it are removed.
bool deleteJoin(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position, JoinPrompts& prompts);

// The outer-join rule: whether the unmatched records of a join from the
// table of fromSlot may be kept (On Left, On Right), the join being edited
// in editedSlot (-1 for a new one), for the data source's style.
bool outerJoinAllowed(const CKzComposite& model, const sql::SqlTables& tables, int outerJoinStyle, int fromSlot,
                      int editedSlot);

}  // namespace kz::sqldlg
