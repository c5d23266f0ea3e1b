// The sizing pass: the compiled code walked on sizing cells to find the
// result's type, width, decimals, character length and picture.
#include "expr/compile/sizing.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

// Interprets compiled expression code without evaluating it: each instruction takes operand cells
// off a stack and leaves a cell describing the type and size of its result. The stack lies in the
// model's work block and is reached through one global pointer, so the push, pop and query
// functions work on whichever walk is active. Jumps are not taken, while user functions are
// entered with their argument cells in place until limits force an answer from the declared result
// type. The last cell left becomes the entry's format, and a failed walk leaves a default format
// chosen by value type.
constexpr int kMaxFrames = 128;
// Limits the arguments of all open frames added together, not those of a single call.
constexpr int kMaxFrameArguments = 128;

// State of one walk. The cells are borrowed from the model's work block, and top is both the count
// in use and the index of the next free cell.
struct SizingPass {
    CKzComposite* model = nullptr;
    ExprStackCell* cells = nullptr;
    int capacity = 0;
    int top = 0;  // cells in use
    // Sticky: once set, pushes are ignored and pops and peeks fail, so callers need not test each
    // push. The walk ends at its next check.
    bool overflow = false;
    int argumentCount = 0;
    // While a built-in's sizing routine runs, this already holds that built-in's own logical flag;
    // after other instructions it tells whether they gave a logical result.
    bool lastLogical = false;
    int maxText = 254;
    // Call frames of user functions being followed.
    int frame = -1;
    // Where the caller resumes: the address just after its call instruction.
    const std::uint8_t* savedIp[kMaxFrames] = {};
    int frameArgs[kMaxFrames] = {};
    int frameBase[kMaxFrames] = {};  // index of the frame's first argument cell
};

// Null while no walk is running; the cell functions then do nothing, and the queries below answer
// with defaults.
SizingPass* g_pass = nullptr;

// Installs a pass for the length of a scope and puts the earlier one back on every return path, so
// walks can nest.
struct ActivePass {
    SizingPass* previous;
    explicit ActivePass(SizingPass* p) : previous(g_pass) { g_pass = p; }
    ~ActivePass() { g_pass = previous; }
};

int cutTo(int v, int limit) { return v > limit ? limit : v; }

}  // namespace

// ---- cell stack ---------------------------------------------------------------

void pushCell(const ExprStackCell& cell) {
    SizingPass* p = g_pass;
    if (!p || p->overflow) return;
    if (p->top >= p->capacity) {
        p->overflow = true;
        return;
    }
    p->cells[p->top++] = cell;
}

// The cell is reset before any check, so a failed pop still hands back a default cell. The walk
// relies on this where it ignores the answer.
bool popCell(ExprStackCell& cell) {
    SizingPass* p = g_pass;
    cell = ExprStackCell{};
    if (!p || p->overflow || p->top <= 0) return false;
    cell = p->cells[--p->top];
    return true;
}

// Counts down from the top: with three cells in use, n = 0 gives index 2 and n = 2 gives index 0.
// The pointer leads into the stack itself, so a later pop and push can change what it shows.
const ExprStackCell* peekCell(int n) {
    SizingPass* p = g_pass;
    if (!p || p->overflow || n < 0 || n >= p->top) return nullptr;
    return &p->cells[p->top - 1 - n];
}

void pushNumberCell(int i, int d, std::uint32_t picture) {
    if (i < 0) i = 0;
    if (d < 0) d = 0;
    // A number takes at least one digit, so its width cannot be zero.
    if (i == 0 && d == 0) i = 1;
    // Keeps the total at 19 digits or fewer, giving up decimals before integer digits. 15 and 6
    // become 15 and 2; 18 and 4 become 18 and 2, still 20, and then 17 and 2.
    if (i + d >= 20) {
        if (d > 2) d = 2;
        if (i + d >= 20) i = 19 - d;
    }
    ExprStackCell c;
    c.kind = CellNumber;
    c.picture = picture;
    c.width = i + d;
    c.decimals = std::uint8_t(d);
    c.intDigits = std::uint8_t(i);
    pushCell(c);
}

void pushDefaultNumberCell(int i, int d) { pushNumberCell(i, d, kPicNumber); }

// Width is the display size and length the character length; each is cut separately to the pass's
// text limit, and negatives count as zero. A zero length stays zero, which concatenation treats as
// not known.
void pushTextCell(int width, int length, std::uint32_t picture) {
    int limit = sizingMaxText();
    ExprStackCell c;
    c.kind = CellCharacter;
    c.picture = picture;
    c.width = cutTo(width < 0 ? 0 : width, limit);
    c.length = cutTo(length < 0 ? 0 : length, limit);
    pushCell(c);
}

void pushCharCell(int width, int length) { pushTextCell(width, length, kPicCharacter); }
void pushMemoCell(int width, int length) { pushTextCell(width, length, kPicMemo); }

// The variant changes only the picture; kind and width stay the same.
void pushDateCell(bool variant) {
    ExprStackCell c;
    c.kind = CellDate;
    c.picture = variant ? kPicDateVariant : kPicDate;
    c.width = 8;
    pushCell(c);
}

void pushDateTimeCell() {
    ExprStackCell c;
    c.kind = CellDateTime;
    c.picture = kPicDate;
    // The time part has a picture of its own, which can end up in the entry's format2.
    c.timePicture = kPicDateTimeTime;
    c.width = 24;
    pushCell(c);
}

void pushTimeCell() {
    ExprStackCell c;
    c.kind = CellTime;
    c.picture = kPicTime;
    c.timePicture = kPicTimeTime;
    c.width = 13;
    pushCell(c);
}

void pushLogicalCell() {
    ExprStackCell c;
    c.kind = CellLogical;
    c.picture = kPicLogical;
    c.width = logicalDisplayWidth();
    c.decimals = 0;
    c.intDigits = 1;
    pushCell(c);
}

// Keyword cells reuse fields: picture holds the keyword's kind and value its code, so neither may
// be read as a format or a number here.
void pushKeywordCell(int kind, int code) {
    ExprStackCell c;
    c.kind = CellKeyword;
    c.picture = std::uint32_t(kind);
    c.value = code;
    pushCell(c);
}

// Clears only the constant mark on the top cell; its value and sizes stay. Nothing is pushed when
// there was no cell to pop.
void unmarkConstant() {
    ExprStackCell c;
    if (popCell(c)) {
        c.kind &= ~kCellConstant;
        pushCell(c);
    }
}

// Lets a logical operand take part in arithmetic as a one-digit number. The constant mark is kept
// and a nonzero value becomes 1.0; cells of other kinds pass through unchanged.
void logicalToNumberCell(ExprStackCell& c) {
    if (c.baseKind() != CellLogical) return;
    c.kind = CellNumber | (c.kind & kCellConstant);
    c.picture = kPicNumber;
    c.width = 1;
    c.decimals = 0;
    c.intDigits = 1;
    if (c.value != 0) c.value = 1.0;
}

int sizingArgumentCount() { return g_pass ? g_pass->argumentCount : 0; }
bool sizingLastResultLogical() { return g_pass && g_pass->lastLogical; }
int sizingMaxText() { return g_pass ? g_pass->maxText : kMaxTextShort; }
CKzComposite* sizingModel() { return g_pass ? g_pass->model : nullptr; }
// A missing model and a zero or negative setting all give width 1.
int logicalDisplayWidth() {
    CKzComposite* m = sizingModel();
    int w = m ? m->settings.logicalDisplayWidth : 1;
    return w > 0 ? w : 1;
}

// Only the low four bits of each picture, the style, affect the result; the other bits are
// replaced by 0x3000. Adding styles 5 and 6 gives 0x3006.
std::uint32_t mergeNumberPictures(int opcode, std::uint32_t left, std::uint32_t right) {
    int L = int(left & 0xF), R = int(right & 0xF);
    int style = 5;
    switch (opcode) {
    case OpAdd:
    // Equal styles are kept. Otherwise 6 wins if either side has it, and other mixtures fall back
    // to 5, so 5 with 7 gives 5.
    case OpSubtract: style = L == R ? L : ((L != 6 && R != 6) ? 5 : 6); break;
    case OpDivide:
    // Two 6s give 7 and other equal pairs give 5. With unequal styles the left operand decides, so
    // the order of the arguments matters.
    case OpPower: style = L == R ? (L == 6 ? 7 : 5) : L; break;
    case OpMultiply:
    case OpPercent:
        // Two 7s stay 7, but two 6s give 5. In a mixed pair 6 takes precedence over 7, and 7 over
        // the rest.
        if (L == R)
            style = L == 7 ? 7 : 5;
        else
            style = (L == 6 || R == 6) ? 6 : (L == 7 || R == 7) ? 7 : 5;
        break;
    default: style = 5; break;
    }
    return 0x3000u | std::uint32_t(style);
}

// ---- the pass ------------------------------------------------------------------

void setDefaultFormat(CKzComposite& model, FieldEntry& e) {
    std::uint32_t t = e.valueType();
    e.format2 = 0;
    if (t & kFfNumeric) {
        e.picture = kPicNumber;
        e.displayWidth = 1;
    } else if (t & kFfLogical) {
        e.picture = kPicLogical;
        e.displayWidth = model.settings.logicalDisplayWidth > 0 ? model.settings.logicalDisplayWidth : 1;
    } else if (t & kFfDate) {
        e.picture = kPicDate;
        e.displayWidth = 8;
    } else if (t & kFfMemo) {
        e.picture = kPicMemo;
        e.displayWidth = 254;
    } else if (t & kFfDateTime) {
        e.picture = kPicDate;
        e.format2 = kPicDateTimeTime;
        e.displayWidth = 24;
    } else if (t & kFfTime) {
        e.picture = kPicTime;
        e.format2 = kPicTimeTime;
        e.displayWidth = 13;
    } else {
        e.picture = kPicCharacter;
        e.displayWidth = 254;
    }
    e.decimals = 0;
    e.resultSizeLow = 0;
    e.resultSizeHigh = 0;
}

namespace {

// Joins the two bytes that computeExpressionWidth splits: low 44 and high 1 give 300.
int storedCharLength(const FieldEntry& e) { return e.resultSizeLow + 256 * e.resultSizeHigh; }

ExprStackCell fieldCell(CKzComposite& model, const FieldEntry& e, int maxText) {
    ExprStackCell c;
    std::uint32_t t = e.valueType();
    // The first matching flag wins. A type with none of these flags, such as a plain memo, is
    // sized as character.
    c.kind = (t & kFfNumeric)    ? CellNumber
             : (t & kFfDate)     ? CellDate
             : (t & kFfLogical)  ? CellLogical
             : (t & kFfDateTime) ? CellDateTime
             : (t & kFfTime)     ? CellTime
                                 : CellCharacter;
    if (c.kind == CellCharacter) {
        // A calculation uses the character length stored by its own sizing, so it depends on that
        // having been done. Other user-defined fields report zero, and the rest use their width
        // within the text limit.
        if (e.fieldFlags & kFfCalculation)
            c.length = storedCharLength(e);
        else if (e.isUserDefined())
            c.length = 0;
        else
            c.length = cutTo(e.width, maxText);
    }
    c.picture = e.picture;
    c.timePicture = e.format2;
    c.width = e.displayWidth;
    c.decimals = e.decimals;
    if (c.kind == CellNumber) {
        // Width 10 with 2 decimals gives 8 integer digits; no place is taken off for the point.
        // Width 0 without decimals still gives 1, and a negative difference becomes 0 before it is
        // narrowed to a byte.
        int i = e.displayWidth - e.decimals;
        if (i < 1 && e.decimals == 0) i = 1;
        c.intDigits = std::uint8_t(i < 0 ? 0 : i);
    }
    return c;
}

// Integer digits of a number literal printed with its decimals.
int literalIntDigits(double v, int decimals) {
    // Larger values are not printed at all. This bounds the text to 20 integer digits, 20
    // decimals, a sign and a point, which fits the buffer.
    if (std::fabs(v) >= 1e20) return 20;
    // Beyond 20 decimals rounding can no longer reach the integer digits;
    // stored code may ask for up to 254, more than the buffer holds.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, std::clamp(decimals, 0, 20));
    if (res.ec != std::errc()) return 20;
    *res.ptr = 0;
    // Counting on the printed text takes rounding into account: 9.96 with one decimal prints as
    // 10.0 and has two integer digits. Leading zeros are skipped, so 0.5 has none.
    const char* s = buf;
    bool minus = false;
    if (*s == '-') {
        minus = true;
        ++s;
    }
    while (*s == '0') ++s;
    int digits = 0;
    while (s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits == 0 && decimals == 0) digits = 1;
    // The minus sign takes a digit place: -12.5 gives 3.
    return digits + (minus ? 1 : 0);
}

// Digits of a text constant that looks like a number, and its value.
void textDigits(const char* text, int length, unsigned char spaceDot, ExprStackCell& c) {
    // Leading spaces, tabs and the model's space-dot character are skipped before counting. The
    // text " -12.50" gives 3 integer digits with the sign, 2 decimals and the value -12.5.
    int i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || static_cast<unsigned char>(text[i]) == spaceDot)) ++i;
    int start = i;
    int intDigits = 0, decimals = 0;
    if (i < length && text[i] == '-') {
        ++intDigits;
        ++i;
    }
    bool point = false;
    for (; i < length; ++i) {
        char ch = text[i];
        if (ch == '.') {
            // A second point ends the number, so "1.2.3" counts one integer digit and one decimal.
            if (point) break;
            point = true;
        } else if (ch >= '0' && ch <= '9') {
            if (point)
                ++decimals;
            else
                ++intDigits;
        } else {
            break;
        }
    }
    // Text without integer digits, such as ".5" or "abc", still gets one.
    if (intDigits == 0) intDigits = 1;
    // The counts are cut before narrowing, since 256 would wrap to 0 in a byte.
    c.intDigits = std::uint8_t(cutTo(intDigits, 255));
    c.decimals = std::uint8_t(cutTo(decimals, 255));
    // The value: the longest numeric prefix of the first 99 characters.
    std::string prefix(text + start, std::size_t(std::min(length - start, 99)));
    double v = 0;
    const char* b = prefix.c_str();
    const char* e = b + prefix.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (b != e && *b == '+') ++b;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    // Text that does not parse, or whose value is out of range, gets the value 0.
    c.value = res.ec == std::errc() ? v : 0;
}

// Serves a single walk: run does not reset the stack top, the frames or the give-up flag, so each
// walk needs a new object.
class Sizer {
public:
    Sizer(CKzComposite& model, FieldEntry& entry) : model_(model), entry_(entry) {}

    // Answers true with the result cell, false when the pass gave up.
    bool run(const std::uint8_t* code, std::size_t codeLength, ExprStackCell& result);

private:
    bool callUdf(const std::uint8_t*& ip, int id, int argc);
    void pushByResultType(std::uint8_t resultType, bool withCode);

    CKzComposite& model_;
    FieldEntry& entry_;
    SizingPass pass_;
    // Once set, it holds for the rest of the walk: later user functions are sized from their
    // declared type instead of being entered.
    bool gaveUp_ = false;
};

// Supplies the result cell of a user function that is not entered. withCode says that the function
// has code but was not followed; numbers then get 1 digit instead of 6, text gets width 1 instead
// of 10, and a logical becomes a one-digit number.
void Sizer::pushByResultType(std::uint8_t r, bool withCode) {
    std::uint8_t kind = r & kResultKindMask;
    // Tested before the kind, so the logical bit overrides whatever kind is stored with it.
    if (r & kResultLogicalBit) {
        if (withCode)
            pushDefaultNumberCell(1, 0);
        else
            pushLogicalCell();
        return;
    }
    switch (kind) {
    case 1: pushDefaultNumberCell(withCode ? 1 : 6, 0); break;
    case 7: pushDateCell(); break;
    case 0x16: pushDateTimeCell(); break;
    case 0x17: pushTimeCell(); break;
    default: pushCharCell(withCode ? 1 : 10, 0); break;
    }
}

bool Sizer::run(const std::uint8_t* code, std::size_t codeLength, ExprStackCell& result) {
    ExprState& es = exprState(model_);
    CompileState& cs = compileState(model_);
    if (!es.workBlock) return false;
    pass_.model = &model_;
    pass_.cells = reinterpret_cast<ExprStackCell*>(es.workBlock.get());
    pass_.capacity = int(kValueStackLimit / sizeof(ExprStackCell));
    pass_.maxText = es.maxText();
    // Must come before the loop: pushCell, popCell and the built-ins' sizing routines find this
    // pass only through the global pointer.
    ActivePass active(&pass_);
    const unsigned char spaceDot = static_cast<unsigned char>(model_.compare.spaceDotChar);

    const std::uint8_t* ip = code;
    // The end of the code being walked (the top-level code or a function's),
    // and of each caller's code while a function is followed.
    const std::uint8_t* curEnd = code + codeLength;
    const std::uint8_t* callerEnd[kMaxFrames] = {};

    for (;;) {
        // Code has to finish with an end instruction; running off its end fails the walk.
        if (ip >= curEnd) return false;
        std::uint8_t op = *ip;
        // A text instruction carries a four-byte count after its opcode, so those bytes must be
        // inside the code before its length is asked for.
        if (op == OpPushText && ip + 5 > curEnd) return false;
        std::size_t len = instructionLength(ip);
        // A zero length would leave the walk standing still, and an instruction may not reach past
        // the code that holds it.
        if (len == 0 || ip + len > curEnd) return false;
        bool logical = false;
        ExprStackCell a, b;
        // A binary operator's operands: b on top, a beneath it.
        if (isBinaryOperator(op)) {
            popCell(b);
            popCell(a);
        }
        switch (op) {
        case OpAdd:
        case OpSubtract: {
            logicalToNumberCell(a);
            logicalToNumberCell(b);
            // Addition leaves room for a carry: 99.5 + 0.25 needs 2 + 1 integer digits and 2
            // decimals, a width of 5. Subtraction gets no extra digit.
            int i = std::max(a.intDigits, b.intDigits) + (op == OpAdd ? 1 : 0);
            int d = std::max(a.decimals, b.decimals);
            pushNumberCell(i, d, mergeNumberPictures(op, a.picture, b.picture));
            break;
        }
        case OpDivide:
        case OpPower:
            logicalToNumberCell(a);
            logicalToNumberCell(b);
            // The left operand alone sets the size: 3 integer digits and 2 decimals stay so
            // whatever the divisor or exponent.
            pushNumberCell(a.intDigits, a.decimals, mergeNumberPictures(op, a.picture, b.picture));
            break;
        case OpMultiply:
        case OpPercent: {
            logicalToNumberCell(a);
            logicalToNumberCell(b);
            // Digit counts add up, as in 99 * 99 = 9801 with 2 + 2 digits.
            int i = a.intDigits + b.intDigits;
            // Two decimals on either side win even over a larger count, so 2 and 4 give 2.
            int d = (a.decimals == 2 || b.decimals == 2) ? 2 : std::max(a.decimals, b.decimals);
            pushNumberCell(i, d, mergeNumberPictures(OpMultiply, a.picture, b.picture));
            break;
        }
        case OpPlus:
        case OpNegate:
            popCell(a);
            logicalToNumberCell(a);
            // The sign is known only for constants. Negating 5 makes room for the minus, giving 2
            // digits and width 2; other operands keep their size.
            if (op == OpNegate && a.isConstant()) {
                a.value = -a.value;
                if (a.value < 0) {
                    a.intDigits = std::uint8_t(a.intDigits + 1);
                    a.width += 1;
                }
            }
            pushCell(a);
            break;
        case OpPushNumber: {
            // The byte holds the decimals plus one: 3 means 2 decimals, while 0 and 1 both mean
            // none.
            int d = ip[1] ? ip[1] - 1 : 0;
            double v = readDouble(ip + 2);
            int i = literalIntDigits(v, d);
            int before = pass_.top;
            pushNumberCell(i, d, kPicNumber);
            // The mark is set only if the push took place; on a full stack the top cell would
            // belong to an earlier operand.
            if (pass_.top == before + 1) {
                pass_.cells[pass_.top - 1].kind |= kCellConstant;
                pass_.cells[pass_.top - 1].value = v;
            }
            break;
        }
        case OpPushField:
        case OpPushPreviousField: {
            FieldEntry* f = model_.GetFieldEntry(readI32(ip + 1));
            if (!f) return false;
            pushCell(fieldCell(model_, *f, pass_.maxText));
            break;
        }
        case OpPushTable: {
            ExprStackCell c;
            c.kind = CellTableAlias;
            c.width = 8;
            c.value = readI32(ip + 1);
            pushCell(c);
            break;
        }
        case OpCallBuiltin: {
            std::uint32_t word = readU32(ip + 1);
            int fn = int(word & kFunctionCodeMask);
            if (fn > kHighestBuiltinCode) return false;
            // The edition is part of the lookup, so the same code number can be sized differently
            // in the two editions.
            const BuiltinFuncEntry* row = builtinEntry(fn, cs.sqlEdition ? Edition::Sql : Edition::Xbase);
            if (!row || !row->size) return false;
            logical = (row->resultType & kResultLogicalBit) != 0;
            // Set before the sizing routine runs, because that routine takes no parameters and can
            // learn these values only through the query functions.
            pass_.argumentCount = ip[5];
            pass_.lastLogical = logical;
            row->size();
            break;
        }
        case OpCallUdf: {
            int id = int(readU32(ip + 1) & kFunctionCodeMask);
            int argc = ip[5];
            UdfInfo info;
            if (!cs.udfs || !cs.udfs->byId(id, info)) return false;
            // The frame limit also ends recursion: with jumps not taken, a function that calls
            // itself would otherwise be entered without end. A function without code does not set
            // the give-up flag, so later calls can still be followed.
            if (gaveUp_ || pass_.frame + 1 >= kMaxFrames || !info.code || info.codeLength == 0) {
                bool withCode = info.code && info.codeLength > 0;
                if (withCode) gaveUp_ = true;
                // Removes the arguments so that the call still replaces argc cells by one result,
                // as it does when the function is followed.
                for (int k = 0; k < argc; ++k) popCell(a);
                pushByResultType(info.resultType, withCode);
                break;
            }
            int sum = 0;
            for (int f = 0; f <= pass_.frame; ++f) sum += pass_.frameArgs[f];
            // With 126 arguments already open, a call with 2 reaches 128 and is followed; one with
            // 3 gives up.
            if (argc + sum >= kMaxFrameArguments + 1) {
                gaveUp_ = true;
                for (int k = 0; k < argc; ++k) popCell(a);
                pushByResultType(info.resultType, true);
                break;
            }
            ++pass_.frame;
            pass_.frameArgs[pass_.frame] = argc;
            // The arguments are already on the stack and stay there during the call. With top 5
            // and two arguments, the frame starts at index 3.
            pass_.frameBase[pass_.frame] = pass_.top - argc;
            pass_.savedIp[pass_.frame] = ip + len;
            callerEnd[pass_.frame] = curEnd;
            ip = info.code;
            curEnd = info.code + info.codeLength;
            // Skips the advance at the bottom of the loop, since ip already stands on the
            // function's first instruction.
            continue;
        }
        case OpPushTrue:
        case OpPushFalse: {
            logical = true;
            pushLogicalCell();
            if (pass_.top > 0 && !pass_.overflow) {
                pass_.cells[pass_.top - 1].kind |= kCellConstant;
                pass_.cells[pass_.top - 1].value = op == OpPushTrue ? 1.0 : 0.0;
            }
            break;
        }
        case OpNot:
            popCell(a);
            pushLogicalCell();
            logical = true;
            break;
        case OpConcat:
        case OpConcatTrim: {
            // The total length is known only if both parts are known; one zero makes it zero.
            // Widths are added regardless and cut to the limit by the push.
            int length = (a.length && b.length) ? a.length + b.length : 0;
            pushCharCell(a.width + b.width, length);
            break;
        }
        case OpPushText: {
            int n = int(readU32(ip + 1));
            // The stored count is one more than the text's length, so 4 means 3 characters; zero
            // or less is taken as empty.
            int length = n > 0 ? n - 1 : 0;
            const char* text = reinterpret_cast<const char*>(ip + 5);
            ExprStackCell c;
            c.kind = CellCharacter | kCellConstant;
            c.picture = kPicCharacter;
            // Empty text still takes one column, and its length becomes 1 too.
            c.width = cutTo(std::max(length, 1), pass_.maxText);
            c.length = c.width;
            textDigits(text, length, spaceDot, c);
            pushCell(c);
            break;
        }
        case OpPushAbsent: {
            ExprStackCell c;
            c.kind = CellAbsent;
            pushCell(c);
            break;
        }
        case OpDateDiff: pushDefaultNumberCell(3, 0); break;
        case OpDateAdd:
        case OpDateSubtract:
            // The result keeps the cell of the date operand, whichever side it is on. Without a
            // plain date, a date-time on the left is chosen, and otherwise the right operand.
            if (a.baseKind() == CellDate)
                pushCell(a);
            else if (b.baseKind() == CellDate)
                pushCell(b);
            else
                pushCell(a.baseKind() == CellDateTime ? a : b);
            break;
        case OpAttachFlags: break;
        case OpPushEmptyMemo: pushTextCell(1, 1, kPicMemo); break;
        case OpPushParameter:
        case OpPushPreviousParameter: {
            int n = readI32(ip + 1);
            // Parameters exist only inside a followed function, and the index must lie within the
            // innermost call's arguments.
            if (pass_.frame < 0 || n < 0 || n >= pass_.frameArgs[pass_.frame]) return false;
            int idx = pass_.frameBase[pass_.frame] + n;
            if (idx < 0 || idx >= pass_.top) return false;
            // Copied first because pushCell takes a reference and writes to the same array. The
            // copy keeps the constant mark and value, so the body is sized with the caller's
            // actual argument.
            ExprStackCell copy = pass_.cells[idx];
            pushCell(copy);
            break;
        }
        // The walk goes straight on past both jumps, so the code of every branch is sized in the
        // order it is stored.
        case OpJumpIfFalse:
        case OpJump: break;
        case OpPushDate: pushDateCell(); break;
        case OpPushDateTime: pushDateTimeCell(); break;
        case OpPushTime: pushTimeCell(); break;
        case OpPushKeyword: pushKeywordCell(ip[1], ip[2]); break;
        case OpEnd:
            if (pass_.frame >= 0) {
                // Return from a user function: its result replaces its arguments.
                ExprStackCell r;
                popCell(r);
                // Drops the arguments and anything the function left above them. The result has to
                // be popped before this, or it would be lost with them.
                pass_.top = std::max(0, pass_.frameBase[pass_.frame]);
                pushCell(r);
                ip = pass_.savedIp[pass_.frame];
                curEnd = callerEnd[pass_.frame];
                --pass_.frame;
                pass_.lastLogical = false;
                continue;
            }
            if (pass_.overflow || !popCell(result)) return false;
            return true;
        default:
            // Every remaining opcode must be a logical operator; if it is binary, its operands
            // were already popped before the switch.
            if (!isLogicalOperator(op)) return false;
            pushLogicalCell();
            logical = true;
            break;
        }
        // One check per instruction is enough, because an overflowing push writes nothing and the
        // flag stays set.
        if (pass_.overflow) return false;
        pass_.lastLogical = logical;
        ip += len;
    }
}

}  // namespace

// Returns 0 in every case, so a failed walk shows only in the default format it leaves. Empty code
// leaves the entry untouched.
int computeExpressionWidth(CKzComposite& model, const std::uint8_t* code, std::size_t codeLength, FieldEntry& entry) {
    if (!code || codeLength == 0) return 0;
    ExprStackCell r;
    Sizer sizer(model, entry);
    if (!sizer.run(code, codeLength, r)) {
        setDefaultFormat(model, entry);
        return 0;
    }
    entry.picture = r.picture;
    // Only a format2 above 0x8000 is replaced by the time picture found; smaller values, zero
    // included, are kept.
    if (entry.format2 > 0x8000) entry.format2 = r.timePicture;
    entry.decimals = r.decimals;
    // The display width is held between 1 and 254, even where the pass allowed wider text. The
    // character length below is not cut to 254.
    int width = cutTo(r.width, 254);
    entry.displayWidth = width > 0 ? width : 1;
    int length = r.length < 0 ? 0 : r.length;
    // A length of 300 is stored as low byte 44 and high byte 1.
    entry.resultSizeLow = std::uint8_t(length & 0xFF);
    entry.resultSizeHigh = std::uint8_t((length >> 8) & 0xFF);
    return 0;
}

// Runs the full sizing but puts the entry's picture, decimals and width back, after a failed walk
// as well. What can change is format2 and the stored character length.
int validateExpressionWidth(CKzComposite& model, const std::uint8_t* code, std::size_t codeLength, FieldEntry& entry) {
    std::uint32_t picture = entry.picture;
    std::uint8_t decimals = entry.decimals;
    std::int32_t width = entry.displayWidth;
    computeExpressionWidth(model, code, codeLength, entry);
    entry.picture = picture;
    entry.decimals = decimals;
    entry.displayWidth = width;
    return 0;
}

}  // namespace kz::expr
