#pragma once
// The query compiler: stored query code becomes its evaluation form, a
// prefix tree in which every AND, OR and list condition carries the byte
// length of its operands, so that the evaluator can skip a branch without
// decoding it. A small shift-reduce parser with fixed work limits (29
// waiting items, 31 waiting subtrees, 100 tree nodes): a query beyond them
// is "too complex".
#include <cstdint>
#include <span>
#include <vector>

namespace kz {

// Operators the compiler writes for a pattern match: equal to or not equal
// to a text with wildcards (or a memo text).
inline constexpr std::uint8_t kQueryMatches = 11;
inline constexpr std::uint8_t kQueryNotMatches = 12;

// No query nests brackets deeper than the compiler's 29 waiting items, each
// opening bracket being one of them: a reader of stored code that follows
// brackets by recursion stops there, as the compiler does ("too complex").
inline constexpr int kMaxQueryBracketDepth = 29;

enum class QueryCompileError : int {
    None = 0,
    NoMemory = 1,
    Syntax = 2,
    TooComplex = 3,
};

struct QueryCompileOptions {
    // The SQL edition: AND binds tighter than OR, operators 11 to 14 are
    // its own, and equal / not equal are never turned into pattern matches.
    bool sqlEdition = false;
    // The document's own wildcard characters besides '*' and '?' (0 none).
    char multiWildcard = 0;
    char singleWildcard = 0;
};

// CompileQuery: the evaluation form of stored code into `out` (left as it
// was on an error). No code, or code whose first byte is 0, compiles to the
// single byte 0.
QueryCompileError CompileQuery(std::span<const std::uint8_t> code, const QueryCompileOptions& options,
                               std::vector<std::uint8_t>& out);

}  // namespace kz
