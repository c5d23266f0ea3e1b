#pragma once
// The query editor's decisions apart from its widgets: which fields may be
// the subject of a condition and which may be compared with it, which
// operators a field's type offers, which value controls an operator shows
// with which prompt, and what OK makes of the controls: the checked query
// line, or the refusal with its message and the control to focus.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/data/query_values.h"
#include "expr/query/query_lines.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::data {

// What the editor asks of the report besides its fields.
struct QueryEditorContext {
    // The lowest group level among the pre-processed totals, -1 none.
    int totalLevel = -1;
    bool sqlEdition = false;
    // The viewers leave out the fields the report dictionary keeps out of
    // their queries.
    bool viewer = false;
    QueryClock clock;
};

// Whether the field may be offered in this editor's lists at all.
bool isOfferedToQueries(const FieldEntry& e, const QueryEditorContext& context);

// Whether a total (or a field computed from one) may stand in a query.
bool isQueryableTotal(const CKzComposite& model, const FieldEntry& e, int totalLevel);
// The fields the subject list offers.
bool isQueryFieldCandidate(const CKzComposite& model, const FieldEntry& e, int totalLevel);
// The fields the compared-to list offers for the subject and operator.
bool isComparedFieldCandidate(const CKzComposite& model, const FieldEntry& e, const FieldEntry& subject, int op,
                              const QueryEditorContext& context);

// The operators offered for a subject field's type, in list order.
std::vector<int> queryOperatorsFor(QueryValueType type, bool sqlEdition);

// The editor's value controls in groups, as they show and hide together.
enum QueryControlGroup : unsigned {
    kShowComparedTo = 1u << 0,  // "Compared to:"
    kShowField = 1u << 1,       // "Field" label and the compared-to list
    kShowOr = 1u << 2,          // "OR"
    kShowValueBox = 1u << 3,    // "Value" label and box
    kShowValueLabel = 1u << 4,  // "Value" label alone
    kShowTrueFalse = 1u << 5,
    kShowValueDate = 1u << 6,
    kShowValueTime = 1u << 7,
    kShowFromTo = 1u << 8,  // "FROM", "TO"
    kShowFromToBoxes = 1u << 9,
    kShowFromToDates = 1u << 10,
    kShowFromToTimes = 1u << 11,
    kShowEntryBox = 1u << 12,   // the FROM box as the list's entry
    kShowEntryDate = 1u << 13,  // the FROM date row as the list's entry
    kShowEntryTime = 1u << 14,
    kShowList = 1u << 15,  // the value list with Add, Edit, Delete
};
// Where the focus goes when the controls show.
enum class QueryFocus { None, TrueButton, Month, ValueBox, Subject, OpenBrackets, CloseBrackets };

struct QueryValueLayout {
    unsigned groups = 0;
    unsigned prompt = 0;  // 0: an empty prompt
    QueryFocus focus = QueryFocus::None;
};
// The controls and prompt of a type and operator.
QueryValueLayout queryValueLayout(QueryValueType type, int op, bool sqlEdition);
// The prompt of the value box by the subject's type (none: no subject).
unsigned queryValuePrompt(std::optional<QueryValueType> type);

// Whether a compared-to field is written with its table: more than one
// table is open and another entry (not a duplicate) has its name.
bool needsTableQualifier(const CKzComposite& model, const FieldEntry& e);
// A compared-to field as the value text names it.
std::string comparedFieldText(const CKzComposite& model, const FieldEntry& e, bool sqlEdition);

// What the editor's controls hold when OK is pressed.
struct QueryEditorInput {
    int subjectField = -1;   // field index, -1 none
    int comparedField = -1;  // field index, -1 none chosen
    int op = -1;             // -1 none chosen
    bool connectiveAllowed = false;
    bool orChosen = false;  // the connective list shows "or"
    std::string openBrackets, closeBrackets;
    QueryValues values;
};

// The control a refused OK focuses.
enum class QueryOkFocus { Subject, OpenBrackets, CloseBrackets, ValueBox, Stay };

struct QueryOkResult {
    bool accepted = false;
    unsigned message = 0;  // the box shown (0 none)
    bool warning = false;  // the box is a warning and the line is accepted
    QueryOkFocus focus = QueryOkFocus::Stay;
    int errorPosition = -1;  // in the value text, for a failed check
};

// StoreQueryLine: OK's steps in order (field, brackets, connective,
// operator, value text, the line check), each written into the work line
// as it goes.
QueryOkResult storeQueryLine(CKzComposite& model, const expr::QueryEnvironment& env, const QueryEditorContext& context,
                             const QueryEditorInput& input, expr::QueryLine& line);

}  // namespace kz::data
