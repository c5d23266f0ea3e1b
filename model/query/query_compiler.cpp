/*
 * Turns a query's stored infix code into prefix form, where each operator stands before its
 * operands. For the item at the cursor, run() looks up a step by that item's class and the class
 * on top of the parse stack. Items wait on that stack until reduce() moves them to the tree stack
 * and joins them into nodes. Once a single tree is left, write() lays it out as bytes. Stack
 * entries and nodes point into the caller's code, which must stay unchanged until write() is done.
 */
#include "model/query/query_compiler.h"

#include <array>
#include <cstring>

#include "model/query_code.h"

namespace kz {

namespace {

// Waiting operands, operators and connectives take up entries too, not just brackets: "(A = 1"
// holds three above the bottom entry when 1 has been pushed.
constexpr int kParseEntries = kMaxQueryBracketDepth + 1;  // the bottom entry and the waiting items
constexpr int kTreeEntries = 31;
// Nodes are not given back during a run. A comparison of two operands takes three, and a row of
// equal connectives shares one, so 33 comparisons joined by AND use exactly 100 and a 34th is too
// complex.
constexpr int kNodes = 100;
constexpr std::size_t kMaxLength = 0x7FFF;  // what a two-byte length holds

struct ParseEntry {
    std::size_t length = 0;
    int cls = 0;
    const std::uint8_t* item = nullptr;
};

// child is the first of a node's operands, and next links the operands of one parent in order.
struct Node {
    std::size_t length = 0;
    int cls = 0;
    const std::uint8_t* item = nullptr;
    std::uint8_t op = 0;  // the operator written (a pattern match may replace the stored one)
    Node* child = nullptr;
    Node* next = nullptr;
};

// P pushes the item, R reduces the top of the stack, E is a syntax error, B drops a matched
// bracket pair and A accepts. The tables settle precedence: in Xbase a waiting connective is
// reduced before the next one, so A=1 OR B=2 AND C=3 groups as (A=1 OR B=2) AND C=3. In SQL a
// waiting OR lets AND be pushed above it, giving A=1 OR (B=2 AND C=3).
enum Step : std::uint8_t { P, R, E, B, A };

// Rows: the class on top of the parse stack; columns: the item's class.
// Xbase: 0 end, 1 '(', 2 ')', 3 connective, 4 operator, 5 operand.
constexpr Step kXbaseSteps[6][6] = {
    {A, P, E, P, P, P}, {E, P, B, P, P, P}, {E, E, E, E, E, E},
    {R, P, R, R, P, P}, {R, E, R, R, E, P}, {R, E, R, R, R, R},
};
// SQL: 0 end, 1 '(', 2 ')', 3 AND, 4 OR, 5 operator, 6 operand.
constexpr Step kSqlSteps[7][7] = {
    {A, P, E, P, P, P, P}, {E, P, B, P, P, P, P}, {E, E, E, E, E, E, E}, {R, P, R, R, R, P, P},
    {R, P, R, P, R, P, P}, {R, E, R, R, R, E, P}, {R, E, R, R, R, R, R},
};

class Compiler {
public:
    Compiler(std::span<const std::uint8_t> code, const QueryCompileOptions& o) : code_(code), options_(o) {
        operandClass_ = o.sqlEdition ? 6 : 5;
        operatorClass_ = o.sqlEdition ? 5 : 4;
    }

    QueryCompileError run(std::vector<std::uint8_t>& out) {
        parse_[0] = ParseEntry{};
        for (;;) {
            if (pos_ < code_.size() && code_[pos_] == kQueryEnd) ++pos_;
            std::size_t length = 0;
            const int cls = classify(length);
            const ParseEntry& top = parse_[static_cast<std::size_t>(parseTop_)];
            const Step step = options_.sqlEdition ? kSqlSteps[top.cls][cls] : kXbaseSteps[top.cls][cls];
            bool stop = false;
            switch (step) {
            case P: stop = push(cls, length); break;
            case R: stop = reduce(); break;
            case E: stop = fail(QueryCompileError::Syntax); break;
            case B:
                if (parseTop_ == 0) {
                    stop = fail(QueryCompileError::Syntax);
                } else {
                    // Brackets leave no node, since the shape of the tree already holds their
                    // grouping.
                    --parseTop_;
                    pos_ += length;
                }
                break;
            case A: stop = true; break;
            }
            if (stop || error_ != QueryCompileError::None) break;
        }
        // Anything but one remaining tree means that items were never joined or that there were
        // none.
        if (error_ == QueryCompileError::None && treeTop_ != 0) error_ = QueryCompileError::Syntax;
        if (error_ != QueryCompileError::None) return error_;
        std::vector<std::uint8_t> form;
        form.reserve(code_.size());
        if (!write(tree_[0], form)) return QueryCompileError::TooComplex;
        // out is replaced only on success; after any error it still holds what it held before.
        out = std::move(form);
        return QueryCompileError::None;
    }

private:
    // Keeps the first error, so a later step cannot hide the cause. It returns true so that
    // callers can pass it on as their stop signal.
    bool fail(QueryCompileError e) {
        if (error_ == QueryCompileError::None) error_ = e;
        return true;
    }

    // The class of the item at the cursor and its length; code that ends
    // without its final byte 0 ends there.
    int classify(std::size_t& length) {
        if (pos_ >= code_.size()) {
            length = 0;
            return 0;
        }
        length = QueryOpLength(code_.subspan(pos_));
        if (length == 0) {
            // The class 0 returned along with the error has no push step in either table, so
            // nothing of the bad item is stored before run() sees the error.
            fail(QueryCompileError::Syntax);
            return 0;
        }
        const std::uint8_t b = code_[pos_];
        switch (b) {
        case 0: return 0;
        case kQueryOpen: return 1;
        case kQueryClose: return 2;
        case kQueryAnd: return 3;
        // Without the SQL edition OR shares the class of AND, which gives the two equal
        // precedence.
        case kQueryOr: return options_.sqlEdition ? 4 : 3;
        case kQueryField:
        case kQueryText:
        case kQueryNumber:
        case kQueryDate:
        case kQueryLogical:
        case kQueryMemo:
        case kQueryDateTime:
        case kQueryTime: return operandClass_;
        default: break;
        }
        if (b >= 1 && b <= (options_.sqlEdition ? 14 : 10)) return operatorClass_;
        fail(QueryCompileError::Syntax);
        return 0;
    }

    bool push(int cls, std::size_t length) {
        if (parseTop_ + 1 >= kParseEntries) return fail(QueryCompileError::TooComplex);
        parse_[static_cast<std::size_t>(++parseTop_)] = ParseEntry{length, cls, code_.data() + pos_};
        pos_ += length;
        return false;
    }

    Node* newNode(const ParseEntry& e) {
        if (used_ >= kNodes) {
            fail(QueryCompileError::TooComplex);
            return nullptr;
        }
        Node* n = &nodes_[static_cast<std::size_t>(used_++)];
        *n = Node{e.length, e.cls, e.item, e.item[0], nullptr, nullptr};
        return n;
    }

    bool pushTree(Node* n) {
        if (treeTop_ + 1 >= kTreeEntries) return fail(QueryCompileError::TooComplex);
        tree_[static_cast<std::size_t>(++treeTop_)] = n;
        return false;
    }

    bool isConnective(int cls) const { return cls == 3 || (options_.sqlEdition && cls == 4); }

    // Leaves the cursor where it is, so the same item is looked up again against the new top. For
    // A = 1, A becomes a tree, 1 is chained to it, and the operator then takes that chain as its
    // children and replaces it on the tree stack.
    bool reduce() {
        if (parseTop_ == 0) return fail(QueryCompileError::Syntax);
        const ParseEntry e = parse_[static_cast<std::size_t>(parseTop_--)];
        if (e.cls == operandClass_) {
            Node* n = newNode(e);
            if (!n) return true;
            // An operand joins the chain only if the top tree is still a bare operand; after a
            // finished comparison it starts the next one's subject.
            if (treeTop_ < 0 || tree_[static_cast<std::size_t>(treeTop_)]->cls != operandClass_) return pushTree(n);
            Node* last = tree_[static_cast<std::size_t>(treeTop_)];
            while (last->next) last = last->next;
            last->next = n;
            return false;
        }
        if (e.cls == operatorClass_) {
            if (treeTop_ < 0) return fail(QueryCompileError::Syntax);
            Node* n = newNode(e);
            if (!n) return true;
            n->child = tree_[static_cast<std::size_t>(treeTop_)];
            // "is null" and "is not null" test the subject alone: the value
            // item stored after it only holds the line's place, and the
            // evaluation reads no value for them.
            if (options_.sqlEdition && (n->op == 13 || n->op == 14)) n->child->next = nullptr;
            applyWildcards(*n);
            tree_[static_cast<std::size_t>(treeTop_)] = n;
            return false;
        }
        if (isConnective(e.cls)) {
            if (treeTop_ < 1) return fail(QueryCompileError::Syntax);
            Node* l = tree_[static_cast<std::size_t>(treeTop_ - 1)];
            Node* r = tree_[static_cast<std::size_t>(treeTop_)];
            --treeTop_;
            const std::uint8_t c = e.item[0];
            auto same = [&](const Node* n) { return isConnective(n->cls) && n->item[0] == c; };
            // Equal connectives are merged into one node with many children: A AND B AND C becomes
            // AND over A, B, C. The second branch does this for a bracketed right side and puts
            // the left tree first to keep the written order.
            if (same(l)) {
                Node* last = l->child;
                while (last->next) last = last->next;
                last->next = r;
            } else if (same(r)) {
                l->next = r->child;
                r->child = l;
                tree_[static_cast<std::size_t>(treeTop_)] = r;
            } else {
                Node* n = newNode(e);
                if (!n) return true;
                n->child = l;
                l->next = r;
                tree_[static_cast<std::size_t>(treeTop_)] = n;
            }
            return false;
        }
        return fail(QueryCompileError::Syntax);
    }

    // Equal to / not equal to a text with wildcards, or to a memo text, is
    // a pattern match.
    void applyWildcards(Node& n) const {
        if (options_.sqlEdition || (n.op != 1 && n.op != 2) || !n.child || !n.child->next) return;
        const Node& value = *n.child->next;
        bool pattern = value.item[0] == kQueryMemo;
        if (value.item[0] == kQueryText) {
            // The item's first byte, its kind, and its last byte are left out of the search.
            for (std::size_t i = 1; i + 1 < value.length && !pattern; ++i) {
                const char ch = static_cast<char>(value.item[i]);
                pattern = ch == '*' || ch == '?' || (options_.multiWildcard && ch == options_.multiWildcard) ||
                          (options_.singleWildcard && ch == options_.singleWildcard);
            }
        }
        if (pattern) n.op = n.op == 1 ? kQueryMatches : kQueryNotMatches;
    }

    bool lengthPrefixed(const Node& n) const {
        return isConnective(n.cls) || (n.cls == operatorClass_ && (n.op == 9 || n.op == 10));
    }

    // Writes the chain in prefix order; false when a length does not fit.
    bool write(const Node* n, std::vector<std::uint8_t>& out) {
        for (; n; n = n->next) {
            out.push_back(n->op);
            out.insert(out.end(), n->item + 1, n->item + n->length);
            if (!lengthPrefixed(*n)) {
                if (!write(n->child, out)) return false;
                continue;
            }
            // The length is known only after the children are written, so one byte is held for it
            // and a second inserted if needed. A length of 300 (0x012C) is stored as 0x81, 0x2C.
            // An enclosing node measures its length afterwards and so counts the inserted byte.
            const std::size_t at = out.size();
            out.push_back(0);
            if (!write(n->child, out)) return false;
            const std::size_t len = out.size() - at - 1;
            if (len > kMaxLength) return false;
            if (len < 128) {
                out[at] = static_cast<std::uint8_t>(len);
            } else {
                out[at] = static_cast<std::uint8_t>(0x80 | (len >> 8));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(at + 1), static_cast<std::uint8_t>(len & 0xFF));
            }
        }
        return true;
    }

    std::span<const std::uint8_t> code_;
    const QueryCompileOptions& options_;
    int operandClass_, operatorClass_;
    std::size_t pos_ = 0;
    QueryCompileError error_ = QueryCompileError::None;
    std::array<ParseEntry, kParseEntries> parse_{};
    int parseTop_ = 0;
    std::array<Node*, kTreeEntries> tree_{};
    int treeTop_ = -1;
    std::array<Node, kNodes> nodes_{};
    int used_ = 0;
};

}  // namespace

QueryCompileError CompileQuery(std::span<const std::uint8_t> code, const QueryCompileOptions& options,
                               std::vector<std::uint8_t>& out) {
    // An empty query compiles to a single zero byte, without reaching the parser, which would
    // reject it for having no tree.
    if (code.empty() || code[0] == 0) {
        out.assign(1, 0);
        return QueryCompileError::None;
    }
    return Compiler(code, options).run(out);
}

}  // namespace kz
