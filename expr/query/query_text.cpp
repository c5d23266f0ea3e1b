/*
 * Turns the stored query of a report into one readable sentence. GetQueryText decodes the model's
 * code into lines and joins what DescribeQueryLine gives for each, while DescribeQueryLine also
 * works alone on a single line. Both only read the model, and their fixed words come from the
 * string table, where a missing text becomes an empty string.
 */
#include "expr/query/query_text.h"

#include <vector>

#include "model/composite.h"
#include "platform/strings/string_table.h"

namespace kz::expr {

namespace {

constexpr unsigned kStrAnd = 118;
constexpr unsigned kStrOr = 223;
constexpr unsigned kStrIs = 245;
// Operator codes start at 1, so kQueryEqual reads text 250 and kQueryIsNotNull (14) reads text
// 263.
constexpr unsigned kStrOperatorBase = 249;  // + operator code
constexpr unsigned kStrAllRecordsWhere = 1240;

std::string text(unsigned id) { return std::string(stringTableText(id).value_or("")); }

int openTables(const CKzComposite& model) {
    int n = 0;
    for (int i = 0; i < kMaxTables; ++i) n += model.Slot(i) ? 1 : 0;
    return n;
}

// The field's name, after its table's alias when several tables are open.
std::string fieldName(const CKzComposite& model, std::int32_t id) {
    const FieldEntry* e = id >= 0 ? model.GetFieldEntry(id) : nullptr;
    if (!e) return "???";
    std::string out;
    // Slots from 128 up never get an alias, however many tables are open.
    if (e->tableSlot < 128 && openTables(model) > 1)
        if (const TableSlot* t = model.Slot(e->tableSlot)) out = t->alias + "->";
    return out + e->name;
}

}  // namespace

std::string DescribeQueryLine(const CKzComposite& model, const QueryLine& line) {
    std::string out;
    if (line.connective == 1) out += text(kStrAnd) + " ";
    if (line.connective == 2) out += text(kStrOr) + " ";
    out.append(line.openBrackets, '(');
    out += fieldName(model, line.fieldId);
    const bool nullTest = line.op == kQueryIsNull || line.op == kQueryIsNotNull;
    // The string brings its own blanks on both sides, so only the null tests need one added here.
    out += nullTest ? std::string(" ") : text(kStrIs);
    out += text(kStrOperatorBase + line.op);
    // "is null" and "is not null" compare with nothing: no value follows.
    if (nullTest) {
        out.append(line.closeBrackets, ')');
        return out;
    }
    out += ' ';
    if (line.comparedField >= 0 || line.comparedField == -1) {
        out += fieldName(model, line.comparedField);
    } else if (!line.valueText.empty()) {
        out += line.valueText;
    } else {
        const FieldEntry* subject = line.fieldId >= 0 ? model.GetFieldEntry(line.fieldId) : nullptr;
        // A numeric field with no value text gets nothing after the blank; a missing field is
        // treated like text.
        if (!subject || subject->valueType() != kFfNumeric) out += "\"\"";
    }
    out.append(line.closeBrackets, ')');
    return out;
}

bool GetQueryText(const CKzComposite& model, const QueryEnvironment& env, std::size_t limit, std::string& out) {
    out.clear();
    std::vector<QueryLine> lines;
    if (model.query.code.empty() || !DecodeQueryCondition(model, env, lines) || lines.empty()) return false;
    std::string whole = text(kStrAllRecordsWhere);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) whole += ' ';
        whole += DescribeQueryLine(model, lines[i]);
    }
    // The limit counts the leading words too, and `out` is still empty here.
    if (whole.size() > limit) return false;
    out = std::move(whole);
    return true;
}

}  // namespace kz::expr
