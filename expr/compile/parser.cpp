// The parser and code generator: an operator-precedence shift-reduce parser
// over a byte-wide parse stack that emits code as each piece is reduced.
#include <cmath>
#include <cstring>
#include <limits>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// Parse-stack symbols and operand classes.
constexpr std::uint8_t SymOpen = 7;
// The tokens for ')', ',' and the end of the text are pushed under their own token numbers and
// then compared with these symbols, so the two sets of numbers must agree.
constexpr std::uint8_t SymClose = 8;
constexpr std::uint8_t SymComma = 9;
constexpr std::uint8_t SymStart = 10;
constexpr std::uint8_t SymEnd = 11;
constexpr std::uint8_t SymCall = 14;

// The low six bits of a class are its base type and the two high bits are flags. ClsLogical is 13
// + 0x80, a number with the logical bit, and ClsEmptyText is 31 + 0x40, a character value known to
// be the empty literal. Masking with 0x3F therefore treats logicals as numbers and "" as text.
constexpr std::uint8_t ClsNumber = 13;
constexpr std::uint8_t ClsLogical = 141;
constexpr std::uint8_t ClsAlias = 16;
constexpr std::uint8_t ClsCharacter = 31;
constexpr std::uint8_t ClsEmptyArg = 32;
constexpr std::uint8_t ClsDate = 33;
constexpr std::uint8_t ClsMemo = 35;
constexpr std::uint8_t ClsQuery = 38;
constexpr std::uint8_t ClsDateTime = 39;
constexpr std::uint8_t ClsTime = 40;
constexpr std::uint8_t ClsEmptyText = 95;
constexpr std::uint8_t kLogicalBit = 0x80;
constexpr std::uint8_t kEmptyLiteralBit = 0x40;

// Size of a call record on the parse stack. From the bottom up it holds the class of the last
// argument, the argument count, the function code in four bytes and SymCall on top, which the
// accessors below use as the marker.
constexpr int kCallBytes = 7;

// A higher number binds tighter, and 0 means the symbol is no binary operator, so a closing
// parenthesis, a comma or the end lets any pending operator reduce. Equal levels group from the
// left: as AND and OR share level 1, A OR B AND C is (A OR B) AND C.
int binaryPrecedence(int tok) {
    switch (tok) {
    case TokPlus:
    case TokMinus: return 4;
    case TokDivide:
    case TokMultiply:
    case TokPercent:
    case TokContains: return 5;
    case TokPower: return 6;
    case TokEqual:
    case TokNotEqual:
    case TokLessEqual:
    case TokGreaterEqual:
    case TokLess:
    case TokGreater: return 3;
    case TokAnd:
    case TokOr: return 1;
    default: return 0;
    }
}

// A sign binds tighter than the power operator, so -2 raised to 2 is 4. NOT sits below the
// comparisons, so it negates a whole comparison and not just its left operand.
int unaryPrecedence(int tok) {
    switch (tok) {
    case TokPlus:
    case TokMinus: return 7;
    case TokNot: return 2;
    default: return 0;
    }
}

int binaryOpcode(int tok) {
    switch (tok) {
    case TokPlus: return OpAdd;
    case TokMinus: return OpSubtract;
    case TokDivide: return OpDivide;
    case TokMultiply: return OpMultiply;
    case TokPower: return OpPower;
    case TokPercent: return OpPercent;
    case TokEqual: return OpEqual;
    case TokNotEqual: return OpNotEqual;
    case TokLessEqual: return OpLessEqual;
    case TokGreaterEqual: return OpGreaterEqual;
    case TokLess: return OpLess;
    case TokGreater: return OpGreater;
    case TokAnd: return OpAnd;
    case TokOr: return OpOr;
    case TokContains: return OpContains;
    default: return -1;
    }
}

int unaryOpcode(int tok) {
    switch (tok) {
    case TokPlus: return OpPlus;
    case TokMinus: return OpNegate;
    case TokNot: return OpNot;
    default: return -1;
    }
}

// The range test relies on the opcodes from OpEqual to OpGreater being numbered without foreign
// ones between them; the same holds for OpAnd to OpNot below.
bool isComparisonOpcode(int op) { return (op >= OpEqual && op <= OpGreater) || op == OpContains; }
bool isLogicalOpcode(int op) { return op >= OpAnd && op <= OpNot; }

class Parser {
public:
    Parser(CKzComposite& model)
        : model_(model),
          cs_(compileState(model)),
          es_(exprState(model)),
          stack_(es_.workBlock.get() + kParseStackOffset),
          code_(es_.workBlock.get() + kCodeAreaOffset) {}

    int run(int& position);

private:
    // ---- parse stack
    void push(std::uint8_t b) {
        // Overflow only raises a flag here; run() tests it after each token and between reductions
        // and turns it into the error code.
        if (cs_.sp >= kParseStackSize) {
            cs_.stackOverflow = true;
            return;
        }
        stack_[cs_.sp++] = b;
    }
    int at(int k) const  // 0 the top, -1 below it ...
    {
        // Looking below the bottom answers -1, which is no operand class, so the reductions can
        // test deep patterns without checking the stack's depth first.
        long i = long(cs_.sp) - 1 + k;
        return i >= 0 ? stack_[i] : -1;
    }
    void pop(int n) { cs_.sp = cs_.sp >= std::size_t(n) ? cs_.sp - std::size_t(n) : 0; }

    // ---- code
    void emitBytes(const void* bytes, std::size_t n) {
        // A piece is written whole or not at all. Smaller pieces may still go in after one was
        // dropped, but the flag stays set and the parse ends in an error, so the gap is not handed
        // out as code.
        if (cs_.emit + n > kCodeAreaSize) {
            cs_.codeOverflow = true;
            return;
        }
        std::memcpy(code_ + cs_.emit, bytes, n);
        cs_.emit += n;
    }
    void emitOp(std::uint8_t op) {
        // Noted before the write, so it points at the opcode itself. The argument checks use it to
        // inspect, and sometimes rewrite, the last operation emitted.
        cs_.lastOp = cs_.emit;
        emitBytes(&op, 1);
    }
    void emitU8(std::uint8_t b) { emitBytes(&b, 1); }
    void emitU32(std::uint32_t v) {
        std::uint8_t b[4];
        writeU32(b, v);
        emitBytes(b, 4);
    }
    void emitDouble(double d) {
        std::uint8_t b[8];
        writeDouble(b, d);
        emitBytes(b, 8);
    }

    static bool isOperandClass(int c) {
        if (c < 0) return false;
        switch (c & 0x3F) {
        case 13:
        case 16:
        case 31:
        case 32:
        case 33:
        case 35:
        case 38:
        case 39:
        case 40:
        case 42:
        case 43:
        case 44:
        case 45: return true;
        default: return false;
        }
    }
    static bool isOperand(int c) { return c >= 0 && c != SymCall && isOperandClass(c) && c != SymEnd; }

    // ---- calls
    std::size_t markerIndex() const { return cs_.sp - 4; }  // [-3]
    std::int32_t callCode(std::size_t marker) const { return readI32(stack_ + marker - 4); }
    std::uint8_t& callArgCount(std::size_t marker) { return stack_[marker - 5]; }
    std::uint8_t& callLastType(std::size_t marker) { return stack_[marker - 6]; }
    const std::uint8_t* parameterList(std::int32_t code, bool& isUdf, std::uint8_t& resultType);
    int argumentClassOf(int n, int countSoFar) const {
        // Class of argument n (1-based) of the call whose countSoFar
        // arguments are on top of the argument-type stack.
        int idx = cs_.argTop - (countSoFar - n);
        return idx >= 0 && idx <= cs_.argTop ? cs_.argTypes[std::size_t(idx)] : -1;
    }
    bool argumentMismatch(int kind, int cls) const;
    bool sameTypeAsRemembered(int remembered, std::uint8_t& cls);
    int checkArgument(std::size_t marker, int n, std::uint8_t& cls, bool closing);
    bool takeArgument(int closer, std::size_t& marker, std::uint8_t& cls, int& n);
    int checkFieldArgument(std::int32_t code, int kind, bool isUdf);
    bool pushArgType(std::uint8_t cls) {
        // One stack serves all nested calls, so the limit applies to the arguments of every call
        // still open, taken together.
        if (cs_.argTop + 1 >= int(cs_.argTypes.size())) {
            cs_.error = kErrStackOverflow;
            return false;
        }
        cs_.argTypes[std::size_t(++cs_.argTop)] = cls;
        return true;
    }

    // ---- reductions: each answers whether it reduced the top of the parse
    // stack; one that refuses with an error sets it in the compile state.
    bool reduceAccept();
    bool reduceArgument();
    bool reduceCall();
    bool reduceParentheses();
    bool reduceBinary();
    bool reduceUnary();
    bool checkEndOfText();

    int tokenAction(int tok, const TokenValue& v);

    CKzComposite& model_;
    CompileState& cs_;
    ExprState& es_;
    std::uint8_t* stack_;
    std::uint8_t* code_;
    bool accepted_ = false;
};

const std::uint8_t* Parser::parameterList(std::int32_t code, bool& isUdf, std::uint8_t& resultType) {
    isUdf = code < 0;
    if (isUdf) {
        UdfInfo info;
        if (!cs_.udfs || !cs_.udfs->byId(-code, info)) return nullptr;
        resultType = info.resultType;
        // While a user function's own body is compiled, a call to itself takes the candidate
        // result type of this compilation instead of the one in the catalog.
        if (cs_.udfId == -code && cs_.udfFlagsSet) resultType = std::uint8_t(cs_.udfResultType);
        return info.parameters;
    }
    const BuiltinFuncEntry* row = builtinEntry(code, cs_.sqlEdition ? Edition::Sql : Edition::Xbase);
    if (!row) return nullptr;
    resultType = row->resultType;
    return row->argumentList;
}

// Compares base classes only, so a logical passes where a number is wanted. Kinds that fall to the
// default have no class rule here; checkArgument() applies theirs.
bool Parser::argumentMismatch(int kind, int cls) const {
    int c = cls & 0x3F;
    switch (kind & kArgKindMask) {
    case 0x01: return c != 13;
    case 0x04: return c != 31;
    case 0x07: return c != 33 && c != 39;
    case 0x08: return c != 16;
    case 0x15: return c != 38;
    case 0x16: return c != 33 && c != 39 && c != 40;
    case 0x17: return c != 39 && c != 40;
    case 0x18: return c != 42 && c != 44;
    case 0x19:
    case 0x1A: return c != 42 && c != 43 && c != 44;
    case 0x1B: return c != 45;
    default: return false;
    }
}

bool Parser::sameTypeAsRemembered(int remembered, std::uint8_t& cls) {
    // The empty-literal flag does not count as a difference and is cleared in cls, so "" after
    // 'ABC' is remembered as plain character. The logical bit does count: a logical and a number
    // are different types here.
    if ((cls & ~kEmptyLiteralBit) == (remembered & ~kEmptyLiteralBit)) {
        cls = std::uint8_t(cls & ~kEmptyLiteralBit);
        return true;
    }
    // This works in one direction only: "" adapts to an earlier memo, but a memo following an
    // earlier "" does not match.
    if (remembered == ClsMemo && cls == ClsEmptyText) {
        // The empty literal becomes an empty memo: its text constant (opcode
        // and five operand bytes) is replaced by the one-byte opcode.
        if (code_[cs_.savedLastOp] == OpPushText && cs_.savedLastOp + 6 == cs_.emit) {
            cs_.emit = cs_.savedLastOp;
            emitOp(OpPushEmptyMemo);
        }
        cls = ClsMemo;
        return true;
    }
    return false;
}

int Parser::checkFieldArgument(std::int32_t code, int kind, bool isUdf) {
    std::size_t op = cs_.savedLastOp;
    // The argument must be exactly one field push, an opcode and four index bytes ending where the
    // code ends. FIELD + 1 fails because its last operation is the addition, while a field in
    // parentheses passes, since parentheses emit nothing.
    if (op + 5 != cs_.emit || code_[op] != OpPushField) return kErrFieldNameArgument;
    std::int32_t field = readI32(code_ + op + 1);
    // Both opcodes take the same four-byte operand, so the push can be changed in place without
    // moving any code.
    if (!isUdf && code == FnPrevious) code_[op] = OpPushPreviousField;
    if ((!isUdf && code == FnPrevious) || (kind & kArgKeepsPrevious)) {
        if (FieldEntry* e = model_.GetFieldEntry(field)) e->fieldFlags |= kFfKeepPrevious;
    }
    return 0;
}

// Checks argument n against the parameter list, whose first byte selects the rule set: 0 for CASE,
// 0x80 and above for a repeating group, otherwise the length of a fixed list. It may also adjust
// cls and the code just emitted, so it has to run before the argument's class is recorded.
int Parser::checkArgument(std::size_t marker, int n, std::uint8_t& cls, bool closing) {
    std::int32_t code = callCode(marker);
    bool isUdf = false;
    std::uint8_t resultType = 0;
    const std::uint8_t* params = parameterList(code, isUdf, resultType);
    if (!params) return isUdf ? kErrInvalidUdf : kErrSyntax;
    int count = params[0];
    int base = cls & 0x3F;

    if (count == 0) {  // CASE rules
        if (!closing) {
            if (base == ClsAlias) return kErrInvalidArgument;
            if (cls == ClsEmptyArg) return kErrRequiredArgument;
            if ((n == 1 || n % 2 == 0) && base == ClsMemo) return kErrInvalidArgument;
            // Argument 1 is the tested value, the even ones are compared with it and must share
            // its type, and the odd ones from 3 on are results that must share the type of
            // argument 3.
            if (n > 1 && n % 2 == 0 && !sameTypeAsRemembered(argumentClassOf(1, n - 1), cls))
                return kErrInvalidArgument;
            if (n > 3 && n % 2 == 1 && !sameTypeAsRemembered(argumentClassOf(3, n - 1), cls))
                return kErrInvalidArgument;
            return 0;
        }
        // The closing argument is the default result, which makes the total even: the shortest
        // form is value, match, result, default. Six arguments mean two match and result pairs.
        if (n < 4 || n % 2 == 1) return kErrArgumentCount;
        if (base == ClsAlias || cls == ClsEmptyArg) return kErrInvalidArgument;
        if (!sameTypeAsRemembered(argumentClassOf(3, n - 1), cls)) return kErrInvalidArgument;
        return 0;
    }

    if (count >= 0x80) {  // a repeating group
        // The count byte is a negative group size: 0xFF is a group of 1 and 0xFE a group of 2.
        // With a group of 2, argument 3 uses the kind at (3 - 1) % 2 = 0, the first one again.
        int group = 256 - count;
        int kind = params[1 + (n - 1) % group];
        if (cls == ClsEmptyArg) return kErrRequiredArgument;
        if (argumentMismatch(kind, cls)) return kErrInvalidArgument;
        // The first round of the group sets the types; later rounds must repeat them. With a group
        // of 2, argument 4 is compared with argument (4 - 1) % 2 + 1 = 2.
        if (n <= group) {
            if ((kind & kArgKindMask) == kArgNoMemoNoAlias && (base == ClsMemo || base == ClsAlias))
                return kErrInvalidArgument;
        } else if (!sameTypeAsRemembered(argumentClassOf((n - 1) % group + 1, n - 1), cls)) {
            return kErrInvalidArgument;
        }
        if (closing && n % group != 0) return kErrRequiredArgument;
        // INLIST compares its first argument with at least one more; the
        // interpreter and the verifier of stored code refuse it alone.
        if (closing && !isUdf && code == FnInlist && n < 2) return kErrArgumentCount;
        return 0;
    }

    // A fixed list.
    if (n > count) return kErrTooManyArguments;
    int kind = params[n];
    int k = kind & kArgKindMask;
    if (cls == ClsEmptyArg) {
        // A call with empty parentheses arrives here as one empty argument, so a function taking
        // nothing has a list with a single kArgNothing entry, for which the empty argument is
        // accepted.
        if (!(kind & kArgOptional) && k != kArgNothing) return kErrRequiredArgument;
        return 0;
    }
    if (k == kArgNothing) return kErrTooManyArguments;
    if (argumentMismatch(kind, cls)) return kErrInvalidArgument;
    if (k == kArgNoMemoNoAlias && (base == ClsMemo || base == ClsAlias)) return kErrInvalidArgument;
    if (k == kArgNoAlias && base == ClsAlias) return kErrInvalidArgument;
    if (k == kArgSameAsPrevious && !sameTypeAsRemembered(callLastType(marker), cls)) return kErrInvalidArgument;
    if (k == kArgFieldName || (kind & kArgKeepsPrevious)) return checkFieldArgument(code, kind, isUdf);
    return 0;
}

// Accepts when one operand stands alone between the start and end symbols. A table alias or an
// empty argument is not a value an expression may yield, so their classes are missing from the
// list; 13 also covers logicals.
bool Parser::reduceAccept() {
    if (at(0) != SymEnd || at(-2) != SymStart) return false;
    int c = at(-1);
    if (c < 0) return false;
    switch (c & 0x3F) {
    case 13:
    case 31:
    case 33:
    case 35:
    case 38:
    case 39:
    case 40:
        emitOp(OpEnd);
        accepted_ = true;
        return true;
    default: return false;
    }
}

// An operand closed by a comma or ')' inside a call: checks it as the call's
// next argument. False when the stack does not hold one or it does not fit
// (the error set where one applies).
bool Parser::takeArgument(int closer, std::size_t& marker, std::uint8_t& cls, int& n) {
    if (at(0) != closer || !isOperand(at(-1)) || at(-2) != SymOpen || at(-3) != SymCall) return false;
    marker = markerIndex();
    cls = std::uint8_t(at(-1));
    n = callArgCount(marker) + 1;
    // The count is kept in a single byte of the call record, so argument 256 is refused before it
    // could wrap to 0.
    if (n > 255) {
        cs_.error = kErrStackOverflow;
        return false;
    }
    if (int err = checkArgument(marker, n, cls, closer == SymClose)) {
        cs_.error = err;
        return false;
    }
    return true;
}

bool Parser::reduceArgument() {
    std::size_t marker = 0;
    std::uint8_t cls = 0;
    int n = 0;
    if (!takeArgument(SymComma, marker, cls, n)) return false;
    callArgCount(marker) = std::uint8_t(n);
    if (!pushArgType(cls)) return false;
    callLastType(marker) = cls;
    // The opening parenthesis is on top again, directly above the call record, so the next
    // argument meets the same stack pattern as this one.
    pop(2);  // the operand and the comma
    std::int32_t code = callCode(marker);
    if (code == FnInlist || code == FnCase) emitOp(OpAttachFlags);
    // Each IIF keeps one open jump on iifStack, and distances count from the placeholder itself.
    // Say the condition ends at 10: the jump opcode is at 10, its placeholder at 11 and the true
    // part starts at 15. If that ends at 20, the second jump takes 20 to 24, so the first
    // placeholder gets 25 - 11 = 14, the start of the false part.
    if (code == FnIif) {
        if (n == 1) {
            if (cs_.iifTop + 1 >= int(cs_.iifStack.size())) {
                cs_.error = kErrTooManyIifs;
                return false;
            }
            emitOp(OpJumpIfFalse);
            cs_.iifStack[std::size_t(++cs_.iifTop)] = std::int32_t(cs_.emit);
            emitU32(0);
        } else if (n == 2 && cs_.iifTop >= 0) {
            std::int32_t placeholder = cs_.iifStack[std::size_t(cs_.iifTop)];
            std::int32_t after = std::int32_t(cs_.emit) + 5;
            // After a code overflow the recorded placeholder may lie outside the code area, so it
            // is left unpatched.
            if (!cs_.codeOverflow && std::size_t(placeholder) + 4 <= kCodeAreaSize)
                writeU32(code_ + placeholder, std::uint32_t(after - placeholder));
            emitOp(OpJump);
            cs_.iifStack[std::size_t(cs_.iifTop)] = std::int32_t(cs_.emit);
            emitU32(0);
        }
    }
    return true;
}

bool Parser::reduceCall() {
    std::size_t marker = 0;
    std::uint8_t cls = 0;
    int n = 0;
    if (!takeArgument(SymClose, marker, cls, n)) return false;
    std::int32_t code = callCode(marker);
    bool isUdf = false;
    std::uint8_t resultType = 0;
    const std::uint8_t* params = parameterList(code, isUdf, resultType);
    int count = params ? params[0] : 0;

    if (code == FnInlist || code == FnCase) emitOp(OpAttachFlags);
    callLastType(marker) = cls;
    if (code == FnIif && !isUdf && cs_.iifTop >= 0) {
        // Closes the jump that skips the false part. In the example above, with a false part
        // ending at 30, the placeholder at 21 gets 30 - 21 = 9. This must happen before the call
        // is emitted, so that both branches continue at the call's own code.
        std::int32_t placeholder = cs_.iifStack[std::size_t(cs_.iifTop--)];
        if (!cs_.codeOverflow && std::size_t(placeholder) + 4 <= kCodeAreaSize)
            writeU32(code_ + placeholder, std::uint32_t(std::int32_t(cs_.emit) - placeholder));
    }
    if (!pushArgType(cls)) return false;
    // Trailing optional parameters left out are supplied as empty arguments.
    if (count >= 1 && count <= 127) {
        // With three parameters and one argument written, two absent values are pushed and n
        // becomes 3, so the interpreter finds the full list. A required parameter among the
        // missing ones refuses the call.
        for (int i = n + 1; i <= count; ++i) {
            if (!(params[i] & kArgOptional)) {
                cs_.error = kErrRequiredArgument;
                return false;
            }
            emitOp(OpPushAbsent);
            if (!pushArgType(ClsEmptyArg)) return false;
        }
        if (n < count) n = count;
    }
    int lastClass = cls;
    // The count in the call record was not raised for the closing argument, so adding 1 gives the
    // number actually written. If n is larger, the last argument is one of the absent values
    // filled in above.
    if (count >= 1 && count <= 127 && n > callArgCount(marker) + 1) lastClass = ClsEmptyArg;

    // The result class from the result type byte.
    int result;
    switch (resultType) {
    case 0x04: result = ClsCharacter; break;
    case 0x07: result = ClsDate; break;
    case 0x09: result = ClsMemo; break;
    case 0x17: result = ClsTime; break;
    case 0x16: result = ClsDateTime; break;
    case 0x15: result = ClsQuery; break;
    // The function returns the type of its last argument. The empty-literal flag is dropped
    // because it describes a constant, not a computed result, while the logical bit is kept.
    case 0x12: result = lastClass & ~kEmptyLiteralBit; break;
    default: result = (resultType & kResultLogicalBit) ? ClsLogical : ClsNumber; break;
    }
    std::uint32_t word;
    if (isUdf) {
        word = std::uint32_t(-code) & kFunctionCodeMask;
    } else {
        std::int32_t fn = code;
        // The three-argument form is switched to another function by the classes of its first and
        // last arguments. A time part applied to a date, or a date part applied to a time, yields
        // a date-time, a time part applied to a time stays a time, and other combinations keep the
        // plain function.
        if (fn == FnDteadd && n == 3 && cs_.argTop >= 2) {
            int interval = cs_.argTypes[std::size_t(cs_.argTop - 2)] & 0x3F;
            int v = cs_.argTypes[std::size_t(cs_.argTop)] & 0x3F;
            if (v == ClsDateTime || (v == ClsTime && interval == kClassDatePart) ||
                (v == ClsDate && interval == kClassTimePart)) {
                fn = FnDteaddDateTime;
                result = ClsDateTime;
            } else if (v == ClsTime && interval == kClassTimePart) {
                fn = FnDteaddTime;
                result = ClsTime;
            }
        }
        word = std::uint32_t(fn) & kFunctionCodeMask;
    }
    // Drops only this call's argument classes, the filled-in ones included; those of an enclosing
    // call stay below for its own checks.
    cs_.argTop -= n;
    if (cs_.argTop < -1) cs_.argTop = -1;
    if (result & kLogicalBit) word |= kFunctionLogicalResult;
    emitOp(isUdf ? OpCallUdf : OpCallBuiltin);
    emitU32(word);
    emitU8(std::uint8_t(n));
    cs_.lastCallClass = result;

    // The call collapses to its result class.
    cs_.sp = marker - (kCallBytes - 1);
    push(std::uint8_t(result));
    return true;
}

bool Parser::reduceParentheses() {
    // A parenthesis directly above a call record belongs to that call and is left to the argument
    // reductions.
    if (at(0) != SymClose || at(-2) != SymOpen || at(-3) == SymCall) return false;
    int c = at(-1);
    if (c < 0) return false;
    switch (c & 0x3F) {
    case 13:
    case 31:
    case 33:
    case 38:
    case 39:
    case 40: break;
    default: return false;
    }
    pop(3);
    // No code is needed, as the order of the emitted operations already reflects the grouping. The
    // class goes back with its flags, so a logical in parentheses stays logical.
    push(std::uint8_t(c));
    return true;
}

// Reduces left, operator and right once the symbol after them is known; that lookahead is on top
// and is pushed back afterwards.
bool Parser::reduceBinary() {
    int look = at(0);
    if (isOperand(look) || !isOperand(at(-1)) || !isOperand(at(-3))) return false;
    int op = at(-2);
    int prec = binaryPrecedence(op);
    // In 2 + 3 * 4 the addition waits when the lookahead is the multiplication (4 < 5). At the end
    // of the text the lookahead's level is 0, so 3 * 4 is reduced first and the addition in the
    // next round.
    if (prec == 0 || prec < binaryPrecedence(look)) return false;
    int rightFull = at(-1), leftFull = at(-3);
    int R = rightFull & 0x3F, L = leftFull & 0x3F;
    // Besides equal types, numbers mix with dates and date-times, dates mix with date-times, and a
    // memo on the left takes a character value on the right. The pair is judged before the
    // operator, which the branches below narrow further.
    bool admitted = (R == L && (R == 13 || R == 31 || R == 33 || R == 39 || R == 40)) ||
                    (R == 13 && (L == 33 || L == 39)) || (R == 33 && (L == 13 || L == 39)) ||
                    (R == 39 && (L == 13 || L == 33)) || (R == 31 && L == 35);
    if (!admitted) {
        cs_.error = kErrInvalidOperation;
        return false;
    }
    int opcode = binaryOpcode(op);
    if (op == TokContains && L != 31) {
        cs_.error = kErrInvalidOperation;
        return false;
    }
    auto isDateClass = [](int c) { return c == 33 || c == 39; };
    int result = leftFull & ~kLogicalBit & ~kEmptyLiteralBit;
    if (isDateClass(L) || isDateClass(R)) {
        if (isDateClass(L) && isDateClass(R) && op == TokMinus) {
            opcode = OpDateDiff;
            result = ClsNumber;
        } else if (op == TokPlus && (R == 13 || L == 13)) {
            // Addition works in either order and keeps the class of the date side, so 1 + date is
            // a date too. Subtracting a number works only with the date on the left.
            opcode = OpDateAdd;
            result = isDateClass(L) ? L : R;
        } else if (op == TokMinus && isDateClass(L) && R == 13) {
            opcode = OpDateSubtract;
            result = L;
        } else if (!isComparisonOpcode(opcode) || opcode == OpContains) {
            cs_.error = kErrInvalidOperation;
            return false;
        }
    } else if (L == 31 && R == 31) {
        if (op == TokPlus)
            opcode = OpConcat;
        else if (op == TokMinus)
            opcode = OpConcatTrim;
        else if (!isComparisonOpcode(opcode)) {
            cs_.error = kErrInvalidOperation;
            return false;
        }
    } else if (L == 35) {
        // A memo can only be tested for being equal or not equal to a text.
        if (opcode != OpEqual && opcode != OpNotEqual) {
            cs_.error = kErrInvalidOperation;
            return false;
        }
    } else if (opcode == OpContains) {
        cs_.error = kErrInvalidOperation;
        return false;
    }
    emitOp(std::uint8_t(opcode));
    if (isComparisonOpcode(opcode) || isLogicalOpcode(opcode)) result = ClsLogical;
    pop(4);
    push(std::uint8_t(result));
    push(std::uint8_t(look));
    return true;
}

bool Parser::reduceUnary() {
    int look = at(0);
    if (isOperand(look)) return false;
    int operand = at(-1);
    // Signs and NOT take base class 13 only, which means numbers and logicals.
    if (operand < 0 || (operand & 0x3F) != 13) return false;
    int op = at(-2);
    int prec = unaryPrecedence(op);
    if (prec == 0 || prec < binaryPrecedence(look)) return false;
    // An operand before the operator means it is binary. In 5 - 3 * 2 the subtraction is held back
    // by the tighter multiplication, and without this test the minus would then be taken as the
    // sign of 3.
    if (isOperand(at(-3))) return false;
    emitOp(std::uint8_t(unaryOpcode(op)));
    pop(3);
    push(std::uint8_t(operand));
    push(std::uint8_t(look));
    return true;
}

// Runs last in a round, so reaching it with the end symbol on top means nothing could be reduced
// and the parse has failed; it only chooses the error. Parentheses that matched are already gone
// from the stack, so the counts cover the ones left over.
bool Parser::checkEndOfText() {
    if (at(0) != SymEnd) return false;
    int open = 0, close = 0;
    for (long i = long(cs_.sp) - 1; i >= 0; --i) {
        std::uint8_t b = stack_[i];
        if (b == SymCall) {
            // The count and code bytes of a call record can happen to equal a parenthesis symbol,
            // so the whole record is stepped over; the loop's own step takes the seventh byte.
            i -= kCallBytes - 1;
            continue;
        }
        if (b == SymOpen)
            ++open;
        else if (b == SymClose)
            ++close;
    }
    cs_.error = open != close ? kErrUnbalancedParens : kErrSyntax;
    return false;
}

// Shifts one token onto the parse stack and emits the code that loads its value, if it has one.
// Operands are therefore emitted in reading order, and their operators follow when they are
// reduced.
int Parser::tokenAction(int tok, const TokenValue& v) {
    switch (tok) {
    case TokNumber:
        push(ClsNumber);
        emitOp(OpPushNumber);
        emitU8(v.decimals);
        emitDouble(v.number);
        return 0;
    case TokFunction: {
        // The last type and the argument count start at 0; the four code bytes are filled in next,
        // and SymCall goes on top as the marker.
        std::uint8_t bytes[kCallBytes] = {0, 0, 0, 0, 0, 0, SymCall};
        writeU32(bytes + 2, std::uint32_t(v.code));
        for (auto b : bytes) push(b);
        return 0;
    }
    case TokField: {
        FieldEntry* e = model_.GetFieldEntry(v.code);
        if (!e) return kErrUnrecognizedName;
        if (e->useFlags & 0x08) return kErrQueryIndirect;
        if (e->useFlags & 0x100) return kErrFieldGone;
        std::uint32_t t = e->fieldFlags;
        // Character is the fallback for a field with none of the type bits tested below, and the
        // first bit that matches decides.
        std::uint8_t cls = ClsCharacter;
        if (t & kFfNumeric)
            cls = ClsNumber;
        else if (t & kFfLogical)
            cls = ClsLogical;
        else if (t & kFfMemo)
            cls = ClsMemo;
        else if (t & kFfDate)
            cls = ClsDate;
        else if (t & kFfTime)
            cls = ClsTime;
        else if (t & kFfDateTime)
            cls = ClsDateTime;
        push(cls);
        emitOp(OpPushField);
        emitU32(std::uint32_t(v.code));
        return 0;
    }
    case TokAlias:
        push(ClsAlias);
        emitOp(OpPushTable);
        emitU32(std::uint32_t(v.code));
        return 0;
    case TokTrue:
    case TokFalse:
        push(ClsLogical);
        emitOp(tok == TokTrue ? OpPushTrue : OpPushFalse);
        return 0;
    case TokString:
        push(v.textLength == 0 ? ClsEmptyText : ClsCharacter);
        emitOp(OpPushText);
        // The length includes the terminating zero, which is copied as well: 'ABC' is stored as
        // length 4 and four bytes, and "" as length 1 and a single zero.
        emitU32(std::uint32_t(v.textLength + 1));
        emitBytes(v.text, std::size_t(v.textLength) + 1);
        return 0;
    case TokDate:
        if (v.code == kInvalidDate) return kErrInvalidDate;
        push(ClsDate);
        emitOp(OpPushDate);
        emitU32(std::uint32_t(v.code));
        return 0;
    case TokDateTime:
        if (v.code == kInvalidDate || v.time == std::numeric_limits<double>::infinity()) return kErrInvalidDate;
        push(ClsDateTime);
        emitOp(OpPushDateTime);
        emitU32(std::uint32_t(v.code));
        emitDouble(v.time);
        return 0;
    case TokTime:
        if (v.time == std::numeric_limits<double>::infinity()) return kErrInvalidDate;
        push(ClsTime);
        emitOp(OpPushTime);
        emitDouble(v.time);
        return 0;
    case TokKeyword:
        push(std::uint8_t(v.keywordClass));
        emitOp(OpPushKeyword);
        emitU8(std::uint8_t(v.keywordKind));
        emitU8(std::uint8_t(v.keywordCode));
        return 0;
    case TokUnrecognized: return kErrUnrecognizedName;
    case TokAmbiguousField: return kErrAmbiguousField;
    case TokEmptyBraces: return kErrSyntax;
    case TokCloseParen:
    case TokComma:
        // Nothing between the opening parenthesis or a comma and this token means an omitted
        // argument. It gets an explicit absent value, so F(,2) still has two arguments. Outside a
        // call the empty class fits no reduction, so a bare () ends in an error.
        if (at(0) == SymOpen || at(0) == SymComma) {
            push(ClsEmptyArg);
            emitOp(OpPushAbsent);
        }
        push(std::uint8_t(tok));
        return 0;
    default: push(std::uint8_t(tok)); return 0;
    }
}

int Parser::run(int& position) {
    // The compile state outlives the parser, so whatever an earlier parse left in it, failed or
    // not, has to be cleared here.
    cs_.sp = 0;
    cs_.emit = 0;
    cs_.lastOp = 0;
    cs_.savedLastOp = 0;
    cs_.codeOverflow = cs_.stackOverflow = false;
    cs_.error = 0;
    cs_.textRoom = cs_.udfTextRoom = 0;
    cs_.iifTop = -1;
    cs_.argTop = -1;
    cs_.aliasFirst = false;
    accepted_ = false;
    push(SymStart);

    int pos = 0;
    int prevStart = 0;
    for (;;) {
        // Blanks are skipped before start is taken, so an error position points at the token and
        // not at the space before it.
        while (pos < cs_.text.length && (cs_.text.text[pos] == ' ' || cs_.text.text[pos] == '\t' ||
                                         cs_.text.text[pos] == '\r' || cs_.text.text[pos] == '\n'))
            ++pos;
        int start = pos;
        TokenValue value;
        int size = 0;
        int tok = getToken(model_, pos, value, size, true);
        int err = tokenAction(tok, value);
        if (!err) {
            // One token can set off several reductions: the end of 2 + 3 * 4 reduces the
            // multiplication, then the addition, and then accepts.
            for (;;) {
                // Taken before the round emits anything, so the argument checks see the last
                // operation of the argument itself.
                cs_.savedLastOp = cs_.lastOp;
                cs_.error = 0;
                if (cs_.codeOverflow || cs_.stackOverflow) break;
                // The first reduction that applies wins. checkEndOfText has to stay last, because
                // it sets an error whenever the end symbol is on top and would otherwise stop
                // pending reductions. The binary reduction comes before the unary one.
                bool (Parser::*const reductions[])() = {
                    &Parser::reduceAccept, &Parser::reduceArgument, &Parser::reduceCall,    &Parser::reduceParentheses,
                    &Parser::reduceBinary, &Parser::reduceUnary,    &Parser::checkEndOfText};
                bool reduced = false;
                for (auto r : reductions) {
                    if ((this->*r)()) {
                        reduced = true;
                        break;
                    }
                    if (cs_.error) break;
                }
                // A successful reduction starts a new round; an error or
                // nothing to reduce ends the rounds.
                if (!reduced || accepted_ || cs_.error) break;
            }
            err = cs_.error;
        }
        // Overflow takes priority over any other error and also overrides an accepted parse, since
        // the code would be incomplete.
        if (cs_.codeOverflow || cs_.stackOverflow) {
            err = cs_.codeOverflow ? kErrCodeOverflow : kErrStackOverflow;
        }
        if (accepted_ && !err) {
            position = 0;
            return 0;
        }
        if (err) {
            cs_.textRoom = cs_.udfTextRoom = 0;
            // These errors show up only when the comma or parenthesis behind the argument is read,
            // so the position goes back one token. In F('A') the refusal comes at offset 5, and 2,
            // the start of 'A', is reported.
            if (err == kErrTooManyArguments || err == kErrInvalidArgument || err == kErrArgumentCount ||
                err == kErrFieldNameArgument)
                position = prevStart;
            else if (tok == TokUnrecognized)
                position = pos;  // the tokenizer leaves it on the offending character
            else
                position = start;
            return err;
        }
        if (tok == TokEnd) {  // nothing reducible at the end: cannot happen past checkEndOfText
            position = start;
            return kErrSyntax;
        }
        prevStart = start;
    }
}

}  // namespace

CompileState& compileState(CKzComposite& model) {
    ExprState& es = exprState(model);
    // The state is created once and then stays with the model, so the reference held by a running
    // parser remains valid across further calls.
    if (!es.compile) es.compile = std::make_shared<CompileState>();
    return *es.compile;
}

// Points into the model's work block, so it is meaningful only once that block exists; the next
// parse writes from the same start.
const std::uint8_t* codeArea(CKzComposite& model) { return exprState(model).workBlock.get() + kCodeAreaOffset; }

int parseExpression(CKzComposite& model, int& position) {
    // Must come before the parser is built, because its constructor derives the stack and code
    // pointers from the block.
    if (!exprState(model).workBlock) {
        position = 0;
        return kErrNoMemory;
    }
    Parser parser(model);
    return parser.run(position);
}

}  // namespace kz::expr
