/*
 * Measures byte code and checks it before it may run, keeping no state between calls. Measuring
 * steps from instruction to instruction until the first end, and looks at opcodes and lengths
 * alone. Checking walks the block twice: the first walk fixes where instructions begin and where
 * the code ends, the second reads the operands and follows the depth of the value stack along each
 * path. The second walk reads without bounds checks of its own, so it depends on the first having
 * passed. The argument counts of built-in calls are judged from the function table's argument
 * lists.
 */
#include "expr/run/expr_code.h"

#include <vector>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter.h"
#include "expr/definitions/udf.h"

namespace kz::expr {

namespace {

// The deepest stack the interpreter can hold: the smallest cell takes two
// bytes.
constexpr int kMaxCells = int(Interpreter::kStackBytes / 2);

// The argument list is a count byte followed by one kind byte per argument; two ranges of the
// count byte, 0 and 0x80 upwards, stand for rules instead of a count.
bool builtinTakes(const BuiltinFuncEntry& row, int code, int argc) {
    const std::uint8_t* list = row.argumentList;
    // Zero arguments are refused for every function: one that takes none is listed with a single
    // kArgNothing argument and is called with a count of 1.
    if (!list || argc < 1) return false;
    std::uint8_t count = list[0];
    // Pairs, and at least two of them: 4, 6 and 8 arguments pass, 2 and 5 do not.
    if (count == 0) return argc >= 4 && argc % 2 == 0;  // CASE rules
    // An open-ended list has a lower bound only.
    if (count >= 0x80) return argc >= (code == FnInlist ? 2 : 1);
    int required = 0;
    // Ends as the position of the last argument that is not optional, so an optional argument in
    // front of a required one must be given too: required, optional, required makes 3.
    for (int k = 0; k < count; ++k)
        if (!(list[1 + k] & kArgOptional)) required = k + 1;
    if (count == 1 && (list[1] & kArgKindMask) == kArgNothing) return argc == 1;
    // With three listed arguments of which the last is optional, 2 and 3 pass. When all are
    // optional the minimum is still 1.
    return argc >= (required ? required : 1) && argc <= count;
}

}  // namespace

// Operands are not judged here, so a length other than 0 does not mean the code may run;
// verifyCode() decides that.
std::size_t codeLength(const std::uint8_t* code, std::size_t capacity) {
    std::size_t pos = 0;
    while (code && pos < capacity) {
        std::uint8_t op = code[pos];
        if (!isValidOpcode(op)) return 0;
        // instructionLength() reads the text's size from the four bytes after the opcode, so these
        // must lie inside the block first. With a capacity of 8, a text constant at 4 is refused,
        // since 9 is past the end.
        if (op == OpPushText && pos + 5 > capacity) return 0;
        std::size_t len = instructionLength(code + pos);
        if (pos + len > capacity) return 0;
        pos += len;
        if (op == OpEnd) return pos;
    }
    return 0;
}

// Stops at the first failure found. *where is written only on failure, so a caller must not read
// it after CodeOk.
int verifyCode(const std::uint8_t* code, std::size_t length, const CodeLimits& limits, std::size_t* where) {
    auto fail = [&](int why, std::size_t at) {
        if (where) *where = at;
        return why;
    };
    if (!code || length == 0) return fail(CodeEmpty, 0);

    // Pass 1: instruction boundaries up to the first end.
    std::vector<std::uint8_t> boundary(length + 1, 0);
    // end will be the offset just past the first end instruction; bytes behind it take no part in
    // the second walk.
    std::size_t pos = 0, end = 0;
    bool ended = false;
    while (pos < length) {
        std::uint8_t op = code[pos];
        if (!isValidOpcode(op)) return fail(CodeBadOpcode, pos);
        if (op == OpPushText) {
            if (pos + 5 > length) return fail(CodeTruncated, pos);
            // n counts the NUL, so an empty text has n = 1 and 0 is invalid. Bounding n before it
            // is added to pos also keeps the sum below small.
            std::uint32_t n = readU32(code + pos + 1);
            if (n < 1 || n > Interpreter::kTextBufferBytes) return fail(CodeBadText, pos);
            if (pos + 5 + n > length) return fail(CodeTruncated, pos);
            if (code[pos + 5 + n - 1] != 0) return fail(CodeBadText, pos);
        }
        std::size_t len = instructionLength(code + pos);
        if (pos + len > length) return fail(CodeTruncated, pos);
        // Only first bytes are marked. Operand bytes and the characters of a text stay 0, which is
        // how a jump into the middle of an instruction is caught later.
        boundary[pos] = 1;
        pos += len;
        if (op == OpEnd) {
            ended = true;
            end = pos;
            break;
        }
    }
    if (!ended) return fail(CodeEmpty, pos);

    // Pass 2: operands and stack depth. Jumps only go forward, so one walk
    // in address order sees every incoming path before the target.
    constexpr int kUnknown = -1;
    // For each offset, the stack depth that jumps to it bring along; kUnknown where no jump seen
    // so far lands.
    std::vector<int> incoming(end + 1, kUnknown);
    int depth = 0;
    bool reachable = true;
    for (pos = 0; pos < end;) {
        std::uint8_t op = code[pos];
        std::size_t len = instructionLength(code + pos);
        // A jump lands here. If the instruction before also runs on into this one, both paths must
        // bring the same depth; after an unconditional jump the depth is taken from the jump
        // alone.
        if (incoming[pos] != kUnknown) {
            if (reachable && incoming[pos] != depth) return fail(CodeStackMismatch, pos);
            depth = incoming[pos];
            reachable = true;
        }
        // Behind an unconditional jump no depth is known until a jump lands, so the instructions
        // in between are stepped over.
        if (!reachable) {
            pos += len;
            continue;
        }
        int pops = 0, pushes = 0;
        switch (op) {
        case OpPlus:
        case OpAttachFlags:
            pops = 1;
            pushes = 1;
            break;
        case OpNegate:
        case OpNot:
            pops = 1;
            pushes = 1;
            break;
        case OpEnd: break;
        case OpPushNumber:
        case OpPushTrue:
        case OpPushFalse:
        case OpPushText:
        case OpPushAbsent:
        case OpPushEmptyMemo:
        case OpPushDate:
        case OpPushDateTime:
        case OpPushTime: pushes = 1; break;
        case OpPushField:
        case OpPushPreviousField:
            if (readU32(code + pos + 1) >= limits.fieldCount) return fail(CodeBadField, pos);
            pushes = 1;
            break;
        case OpPushTable: {
            std::uint32_t t = readU32(code + pos + 1);
            if (t > 99 && t != 252) return fail(CodeBadTable, pos);
            pushes = 1;
            break;
        }
        case OpPushKeyword: {
            std::uint8_t kind = code[pos + 1];
            if (kind != TagDatePart && kind != TagTimePart && kind != TagTimePicture) return fail(CodeBadKeyword, pos);
            pushes = 1;
            break;
        }
        case OpPushParameter:
        case OpPushPreviousParameter: {
            std::int32_t n = readI32(code + pos + 1);
            // The operand is read as signed, so a value with its top bit set is refused as
            // negative. A parameterCount of -1 refuses each parameter opcode.
            if (limits.parameterCount < 0 || n < 0 || n >= limits.parameterCount) return fail(CodeBadParameter, pos);
            pushes = 1;
            break;
        }
        case OpCallBuiltin: {
            std::uint32_t word = readU32(code + pos + 1);
            int argc = code[pos + 5];
            int fn = int(word & kFunctionCodeMask);
            // Only the low 16 bits may be used: 15 for the function code and the top one for a
            // logical result. 0x8005 is function 5 answering a logical.
            if ((word >> 16) != 0) return fail(CodeBadFunction, pos);
            const BuiltinFuncEntry* row = builtinEntry(fn, limits.edition);
            if (!row || !row->evaluate || !row->argumentList) return fail(CodeBadFunction, pos);
            if (!builtinTakes(*row, fn, argc)) return fail(CodeBadArguments, pos);
            // IIF, PREVIOUS and PERCOMP leave the one value in place (IIF's
            // branches have already chosen it); every other call replaces
            // its arguments by one result.
            bool inPlace = fn == FnIif || fn == FnPrevious || fn == FnPercomp;
            pops = inPlace ? 1 : argc;
            pushes = 1;
            break;
        }
        case OpCallUdf: {
            std::uint32_t word = readU32(code + pos + 1);
            int argc = code[pos + 5];
            const UdfEntry* u = limits.udfs ? limits.udfs->findById(std::int32_t(word & kFunctionCodeMask)) : nullptr;
            if (!u) return fail(CodeBadFunction, pos);
            // A user function without arguments is still called with one, so its frame is never
            // empty.
            int expected = u->argumentCount < 1 ? 1 : u->argumentCount;
            if (argc != expected) return fail(CodeBadArguments, pos);
            pops = argc;
            pushes = 1;
            break;
        }
        case OpJumpIfFalse:
        case OpJump: {
            std::int32_t off = readI32(code + pos + 1);
            // The offset counts from the byte after the opcode: at pos 10 an offset of 9 leads to
            // 20. The sum is made in 64 bits so that a huge offset cannot wrap round into the
            // code.
            std::int64_t target = std::int64_t(pos) + 1 + off;
            if (target <= std::int64_t(pos) || target >= std::int64_t(end) || !boundary[std::size_t(target)])
                return fail(CodeBadJump, pos);
            // The conditional jump takes its condition off the stack whether it jumps or not, so
            // the target and the next instruction start from the same depth.
            int after = depth - (op == OpJumpIfFalse ? 1 : 0);
            if (after < 0) return fail(CodeStackUnderflow, pos);
            // All jumps to one target must agree on the depth, whichever is seen first.
            int& in = incoming[std::size_t(target)];
            if (in != kUnknown && in != after) return fail(CodeStackMismatch, pos);
            in = after;
            depth = after;
            if (op == OpJump) reachable = false;
            pos += len;
            continue;
        }
        default:
            if (!isBinaryOperator(op)) return fail(CodeBadOpcode, pos);
            pops = 2;
            pushes = 1;
            break;
        }
        if (depth < pops) return fail(CodeStackUnderflow, pos);
        depth += pushes - pops;
        // Checked after each instruction, not just at the end, because the stack may be deepest in
        // the middle of the code.
        if (depth > kMaxCells) return fail(CodeStackTooDeep, pos);
        if (op == OpEnd) {
            // This check is always reached: a jump must land before end, at the end instruction at
            // the latest, so some path arrives there.
            if (depth != 1) return fail(CodeBadResult, pos);
        }
        pos += len;
    }
    return CodeOk;
}

}  // namespace kz::expr
