/*
 * Holds the stored query as a vector of decoded lines, lets a caller change them one at a time,
 * and encodes them back on request. An edit takes two calls: workLine hands out a copy, and
 * finishEdit stores it and makes it current. Both work through lines_ and the index current_, and
 * finishEdit and removeCurrent keep the first line free of a connective. The lines go back into
 * the model only in apply, which runs check first.
 */
#include "dialogs/data/query_list.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "expr/query/query_text.h"
#include "model/composite.h"
#include "model/query/query_analysis.h"

namespace kz::data {

namespace {

constexpr unsigned kStrEditRule = 246, kStrInsertRule = 247, kStrAppendRule = 248, kStrInsufficientMemory = 619,
                   kStrQueryTooComplex = 741;

}  // namespace

ModelQueryTotals::ModelQueryTotals(const CKzComposite& model)
    : model_(model), lowest_(model.GetLowestPreprocessedTotalLevel()) {}

// A lowest level of -1 makes the answer false for every field, and so does a field id without an
// entry.
bool ModelQueryTotals::isRunningTotalRelated(int fieldId) const {
    const FieldEntry* e = fieldId >= 0 ? model_.GetFieldEntry(fieldId) : nullptr;
    return lowest_ != -1 && e && (e->isTotal() || (e->fieldFlags & kFfTotalDerived)) && !(e->kindFlags & kKfPreTotal);
}

bool ModelQueryTotals::isOtherLevelTotal(int fieldId) const { return FieldIsOtherLevelTotal(model_, fieldId); }

QueryListModel::QueryListModel(CKzComposite& model, const expr::QueryEnvironment& env) : model_(model), env_(env) {
    expr::DecodeQueryCondition(model_, env_, lines_);
}

void QueryListModel::setCurrent(int line) {
    if (line >= 0 && line < int(lines_.size())) current_ = line;
}

std::string QueryListModel::description(int line) const {
    if (line < 0 || line >= int(lines_.size())) return {};
    return expr::DescribeQueryLine(model_, lines_[std::size_t(line)]);
}

std::vector<std::string> QueryListModel::descriptions() const {
    std::vector<std::string> out;
    for (int i = 0; i < int(lines_.size()); ++i) out.push_back(description(i));
    return out;
}

// Edit on an empty list gets the blank line too. The dialog reads an op still at 0 after the
// editor as no condition made.
expr::QueryLine QueryListModel::workLine(QueryEditCommand command) const {
    if (command == QueryEditCommand::Edit && current_ < int(lines_.size())) return lines_[std::size_t(current_)];
    expr::QueryLine line;
    line.op = 0;
    line.fieldId = -1;
    line.comparedField = -2;
    return line;
}

bool QueryListModel::connectiveAllowed(QueryEditCommand command) const {
    return current_ > 0 || (command == QueryEditCommand::Append && !lines_.empty());
}

unsigned QueryListModel::editorTitle(QueryEditCommand command) {
    switch (command) {
    case QueryEditCommand::Edit: return kStrEditRule;
    case QueryEditCommand::Insert: return kStrInsertRule;
    default: return kStrAppendRule;
    }
}

void QueryListModel::finishEdit(QueryEditCommand command, const expr::QueryLine& line) {
    int at = current_;
    switch (command) {
    case QueryEditCommand::Edit:
        if (at < int(lines_.size())) lines_[std::size_t(at)] = line;
        break;
    case QueryEditCommand::Insert:
        // Inserting at 0 into two lines moves the old first line to index 1, where it gets
        // connective 1; the step after the switch then clears the new line's own.
        at = std::clamp(at, 0, int(lines_.size()));
        lines_.insert(lines_.begin() + at, line);
        // The line that was first follows the new one with "and".
        if (at == 0 && lines_.size() > 1) lines_[1].connective = 1;
        break;
    case QueryEditCommand::Append:
        at = int(lines_.size());
        lines_.push_back(line);
        break;
    }
    if (at == 0 && !lines_.empty()) lines_[0].connective = 0;
    current_ = at;
}

void QueryListModel::removeCurrent() {
    if (current_ < 0 || current_ >= int(lines_.size())) return;
    lines_.erase(lines_.begin() + current_);
    if (!lines_.empty()) lines_[0].connective = 0;
    // Deleting index 2 of three lines leaves two, so the index drops to 1. Deleting a middle line
    // keeps the index, which now names the line that moved up.
    if (current_ != 0 && current_ >= int(lines_.size())) --current_;
    if (lines_.empty()) current_ = 0;
}

QueryCheck QueryListModel::check() {
    QueryCheck c;
    expr::QueryStatus status = expr::QueryStatus::Valid;
    int line = 0;
    if (expr::ValidateQuery(model_, env_, lines_, status, line)) return c;
    c.message = expr::queryStatusTextId(status);
    c.warning = expr::isQueryWarning(status);
    // A warning counts as ok but keeps its message, so a caller has to look at both.
    c.ok = c.warning;
    c.line = line;
    // The max keeps the upper bound from falling to -1 on an empty list, which std::clamp does not
    // allow.
    current_ = std::clamp(line, 0, std::max(0, int(lines_.size()) - 1));
    return c;
}

QueryCheck QueryListModel::apply(CKzDoc* doc) {
    QueryCheck c = check();
    if (!c.ok) return c;
    expr::QueryEncodeError error = expr::QueryEncodeError::None;
    bool changed = false;
    if (!expr::EncodeQuery(model_, env_, lines_, error, changed)) {
        c.ok = false;
        c.warning = false;
        c.message = error == expr::QueryEncodeError::NoMemory ? kStrInsufficientMemory : kStrQueryTooComplex;
        return c;
    }
    changed_ = changed;
    if (changed && doc) {
        // A viewer's run has no report file to mark: only its sorted
        // records go.
        if (!doc->viewerMode) doc->modified = true;
        doc->DiscardSortFile();
    }
    return c;
}

}  // namespace kz::data
