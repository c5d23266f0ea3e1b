// Translating a viewer run's filter into a WHERE condition.
#include "document/sql_run_filter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "expr/run/code_format.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "services/calendar.h"
#include "sql/date_literals.h"
#include "sql/number_literal.h"
#include "sql/filter_sql.h"

namespace kz::doc {

namespace {

using namespace kz::expr;

// Room for the engine's number tolerance, as the report's query has it.
constexpr double kRelativeRoom = 1e-9;

// The room grows with the value but never drops below that of 1: 1000 gives 0.000001, while 0 and
// 0.5 both give 0.000000001, so a comparison with zero still has some width.
double room(double v) { return std::max(std::fabs(v), 1.0) * kRelativeRoom; }

// One step of the code as a tree: a leaf pushes a value, an operator
// takes its operands from the stack.
struct Node {
    std::uint8_t op = 0;
    int field = -1;        // OpPushField
    double number = 0;     // OpPushNumber
    std::int32_t day = 0;  // OpPushDate
    // Left operand first; empty for a leaf. Each node owns its operands, so the tree is freed from
    // its root.
    std::vector<std::unique_ptr<Node>> operands;
};

// The code as a tree; nothing when a step's stack effect is not known.
std::unique_ptr<Node> treeOf(std::span<const std::uint8_t> code) {
    // Owns the subtrees not yet taken by an operator, so each early return frees them.
    std::vector<std::unique_ptr<Node>> stack;
    for (std::size_t ip = 0; ip < code.size();) {
        const std::uint8_t* p = code.data() + ip;
        // instructionLength gets only a pointer and cannot see where the code ends, so a text step
        // must have at least 5 bytes left before it is asked.
        if (*p == OpPushText && code.size() - ip < 5) return nullptr;
        const std::size_t length = instructionLength(p);
        // A length of zero would keep the loop on the same step for ever, and one past the end
        // would let the reads below leave the code.
        if (length == 0 || length > code.size() - ip) return nullptr;
        ip += length;
        auto node = std::make_unique<Node>();
        node->op = *p;
        std::size_t arity = 0;
        switch (*p) {
        case OpEnd:
            // Exactly one value must remain. Because jumps are skipped and not followed, code
            // whose branches leave several values is refused here.
            if (stack.size() != 1) return nullptr;
            return std::move(stack.back());
        case OpJumpIfFalse:
        case OpJump:
        case OpAttachFlags: continue;  // the operators that follow keep their order
        case OpPushField: node->field = static_cast<int>(readU32(p + 1)); break;
        case OpPushNumber: node->number = readDouble(p + 2); break;
        case OpPushDate: node->day = readI32(p + 1); break;
        // These leaves keep only their op. That is enough to hold their place on the stack, and a
        // comparison with one of them gives no condition.
        case OpPushTable:
        case OpPushTrue:
        case OpPushFalse:
        case OpPushText:
        case OpPushAbsent:
        case OpPushPreviousField:
        case OpPushEmptyMemo:
        case OpPushParameter:
        case OpPushPreviousParameter:
        case OpPushDateTime:
        case OpPushTime:
        case OpPushKeyword: break;
        case OpPlus:
        case OpNegate:
        case OpNot: arity = 1; break;
        case OpCallBuiltin:
        case OpCallUdf: arity = p[5]; break;
        default:
            if (!isBinaryOperator(*p)) return nullptr;
            arity = 2;
        }
        if (stack.size() < arity) return nullptr;
        // The deepest operand comes first: for a field, a number and OpLess, operands[0] is the
        // field and operands[1] the number. The moves leave null pointers on top of the stack,
        // which the resize then drops.
        for (std::size_t i = stack.size() - arity; i < stack.size(); ++i) node->operands.push_back(std::move(stack[i]));
        stack.resize(stack.size() - arity);
        stack.push_back(std::move(node));
    }
    // The code ran out without an OpEnd, so even a lone value on the stack is not taken as the
    // result.
    return nullptr;
}

// Turns the tree into SQL text that may let through more rows than the filter but should not lose
// one it keeps. A part that cannot be translated gives nullopt, and the parent decides whether it
// can be left out. Any operator added here must keep to that direction.
class Translator {
public:
    Translator(const CKzComposite& model, const std::string& dateFormat) : m_(model), dateFormat_(dateFormat) {}

    std::optional<std::string> condition(const Node& n) const {
        if (n.op == OpAnd && n.operands.size() == 2) {
            auto a = condition(*n.operands[0]);
            auto b = condition(*n.operands[1]);
            if (a && b) return "(" + *a + " and " + *b + ")";
            return a ? a : b;  // the engine tests the side left out
        }
        if (n.op == OpOr && n.operands.size() == 2) {
            auto a = condition(*n.operands[0]);
            auto b = condition(*n.operands[1]);
            if (a && b) return "(" + *a + " or " + *b + ")";
            return std::nullopt;  // leaving out a side would drop rows it keeps
        }
        if (isComparison(n.op) && n.operands.size() == 2) return comparison(n.op, *n.operands[0], *n.operands[1]);
        // This includes OpNot: its operand may have been widened, and negating a widened condition
        // would cut rows the filter keeps.
        return std::nullopt;
    }

private:
    // A plain column of one of the model's tables.
    const FieldEntry* column(const Node& n) const {
        if (n.op != OpPushField) return nullptr;
        const FieldEntry* e = m_.GetFieldEntry(n.field);
        // The slot number is checked against kMaxTables before Slot is asked for it.
        if (!e || e->isDuplicate() || e->isMemo() || e->isTotal() || (e->useFlags & 0x100) ||
            (e->fieldFlags & (kFfCalculation | kFfUserDefined)) || e->tableSlot >= kMaxTables || !m_.Slot(e->tableSlot))
            return nullptr;
        return e;
    }

    // For a comparison whose sides are swapped: 5 < x becomes x > 5. Equality reads the same both
    // ways and stays as it is.
    static std::uint8_t mirrored(std::uint8_t op) {
        switch (op) {
        case OpLess: return OpGreater;
        case OpGreater: return OpLess;
        case OpLessEqual: return OpGreaterEqual;
        case OpGreaterEqual: return OpLessEqual;
        default: return op;
        }
    }

    std::optional<std::string> comparison(std::uint8_t op, const Node& left, const Node& right) const {
        const Node* side = &left;
        const Node* value = &right;
        // The column may stand on either side. With columns on both sides the left one is taken,
        // and the other, not being a literal, gives no condition.
        if (!column(left)) {
            side = &right;
            value = &left;
            op = mirrored(op);
        }
        const FieldEntry* e = column(*side);
        if (!e) return std::nullopt;
        const std::string c = sql::filterColumnMarker(side->field);
        std::optional<std::string> sql;
        // The literal must match the column's type; a numeric column compared with a date leaves
        // sql empty.
        if (e->valueType() == kFfNumeric && value->op == OpPushNumber) sql = number(c, op, value->number);
        if (e->valueType() == kFfDate && value->op == OpPushDate) sql = date(c, op, value->day);
        if (!sql) return std::nullopt;
        // A NULL the engine reads as a blank value, which it may keep.
        return "(" + *sql + " or " + c + " is null)";
    }

    // Both bounds are moved outward by room(v). For v = 100, OpGreater gives >= 99.9999999, so
    // strict and non-strict comparisons can share a bound, and OpEqual becomes a narrow range.
    static std::optional<std::string> number(const std::string& c, std::uint8_t op, double v) {
        if (isBlankNumberBits(v) || !std::isfinite(v)) return std::nullopt;
        const std::string low = sql::shortestNumber(v - room(v));
        const std::string high = sql::shortestNumber(v + room(v));
        switch (op) {
        case OpEqual: return c + " between " + low + " and " + high;
        case OpGreater:
        case OpGreaterEqual: return c + " >= " + low;
        case OpLess:
        case OpLessEqual: return c + " <= " + high;
        default: return std::nullopt;
        }
    }

    // Days are whole numbers, so the operators are passed on unchanged, without the room numbers
    // need. An empty format, a blank date or a negative day gives no condition.
    std::optional<std::string> date(const std::string& c, std::uint8_t op, std::int32_t day) const {
        if (dateFormat_.empty() || day == kBlankDate || day < 0) return std::nullopt;
        const std::string literal = sql::FormatDateLiteral(day, dateFormat_);
        switch (op) {
        case OpEqual: return c + " = " + literal;
        case OpGreater: return c + " > " + literal;
        case OpGreaterEqual: return c + " >= " + literal;
        case OpLess: return c + " < " + literal;
        case OpLessEqual: return c + " <= " + literal;
        default: return std::nullopt;
        }
    }

    // Both members are references, so the model and the format string must outlive the translator.
    const CKzComposite& m_;
    const std::string& dateFormat_;
};

}  // namespace

// An empty result means that no condition could be made, whether there is no filter, its code
// cannot be read as a tree or nothing in it translates. It does not mean that no row matches, so
// the caller must then query without this condition.
std::string RunFilterToSqlWhere(const CKzComposite& model, const std::string& dateFormat) {
    if (model.controlFilterField < 0) return {};
    const FieldEntry* filter = model.GetFieldEntry(model.controlFilterField);
    if (!filter || filter->code.empty()) return {};
    const std::unique_ptr<Node> tree = treeOf(filter->code);
    if (!tree) return {};
    return Translator(model, dateFormat).condition(*tree).value_or(std::string());
}

}  // namespace kz::doc
