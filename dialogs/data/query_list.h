#pragma once
// The query list ("Query", template DQList) apart from its widgets: the
// report's stored query decoded into lines, Insert, Append, Edit and Delete
// over them, Verify, and OK, which encodes the lines back into the record
// model. Nothing reaches the report before OK; Cancel just drops the lines.
#include <string>
#include <vector>

#include "expr/query/query_lines.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

// The commands that open the editor, by their button ids.
enum class QueryEditCommand : int { Insert = 201, Append = 202, Edit = 203 };

// Answers the report's pre-processed totals for the line checks.
class ModelQueryTotals : public expr::QueryTotals {
public:
    explicit ModelQueryTotals(const CKzComposite& model);
    int lowestPreprocessedLevel() const override { return lowest_; }
    bool isRunningTotalRelated(int fieldId) const override;
    bool isOtherLevelTotal(int fieldId) const override;

private:
    const CKzComposite& model_;
    int lowest_;
};

// What a check or OK came to.
struct QueryCheck {
    bool ok = true;
    unsigned message = 0;  // 0: none
    bool warning = false;  // a warning box (the lines may still be taken)
    int line = -1;         // the line selected with the message
};

class QueryListModel {
public:
    QueryListModel(CKzComposite& model, const expr::QueryEnvironment& env);

    const std::vector<expr::QueryLine>& lines() const { return lines_; }
    int current() const { return current_; }
    void setCurrent(int line);
    // The plain words of every line, in order.
    std::vector<std::string> descriptions() const;
    std::string description(int line) const;

    // The work copy the editor starts from: the current line for Edit, an
    // empty line (no field, no operator) otherwise.
    expr::QueryLine workLine(QueryEditCommand command) const;
    // Whether the edited line takes a connective.
    bool connectiveAllowed(QueryEditCommand command) const;
    // The editor's title: "Edit Selection Rule" and so on.
    static unsigned editorTitle(QueryEditCommand command);
    // The editor ended with OK: the work line replaces the current one
    // (Edit), goes before it (Insert; a line that was first gets "and") or
    // after the last (Append), and becomes the current one.
    void finishEdit(QueryEditCommand command, const expr::QueryLine& line);
    // Delete: the current line goes; a new first line loses its connective.
    void removeCurrent();

    // Verify and OK's check: every line parsed, the brackets balanced.
    QueryCheck check();
    // OK: check, then the lines replace the stored query (none: no query).
    // A warning does not stop it. When the code changed the report is
    // marked modified and its sorted records dropped.
    QueryCheck apply(CKzDoc* doc);
    bool changed() const { return changed_; }

private:
    CKzComposite& model_;
    expr::QueryEnvironment env_;
    std::vector<expr::QueryLine> lines_;
    int current_ = 0;
    bool changed_ = false;
};

}  // namespace kz::data
