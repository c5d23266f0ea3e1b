// Size routines of the built-in functions: run by the sizing pass on its
// cells (expr/compile/sizing.h); each pops its argument cells and pushes the cell
// of its result.
#include <array>
#include <cmath>

#include "expr/builtins/builtins_routines.h"
#include "expr/run/code_format.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "expr/compile/sizing.h"

namespace kz::expr {

namespace {

// The call's argument cells, first argument at index 0.
struct Args {
    // Fixed storage for the cells, so that popping arguments allocates nothing; popArgs caps count
    // at this size.
    std::array<ExprStackCell, 256> cell{};
    int count = 0;
    // An index outside the call's arguments gives one shared default cell, so a size routine may
    // read an optional or missing argument without testing count first.
    const ExprStackCell& operator[](int i) const {
        static const ExprStackCell none{};
        return i >= 0 && i < count ? cell[std::size_t(i)] : none;
    }
    // True for an argument that was really written: an omitted one can still occupy a cell, marked
    // CellAbsent, so count alone does not tell. There is no lower bound check, so i must not be
    // negative.
    bool present(int i) const { return i < count && cell[std::size_t(i)].baseKind() != CellAbsent; }
};

// The last argument lies on top of the stack, so the array is filled from the end backwards. The
// size routines that use the arguments call this once, before they push their result.
Args popArgs() {
    Args a;
    a.count = sizingArgumentCount();
    if (a.count > 256) a.count = 256;
    if (a.count < 0) a.count = 0;
    for (int i = a.count - 1; i >= 0; --i) popCell(a.cell[std::size_t(i)]);
    return a;
}

// Digits needed to print a count or position: 9 gives 1, 10 gives 2, 100 gives 3. Three is the
// ceiling however large n is.
int digits(int n) { return n <= 9 ? 1 : n <= 99 ? 2 : 3; }

// A constant argument used as a count or a code: a value below lo (and NaN)
// gives lo, one above hi gives hi, so that no conversion leaves int's range
// and the sums made of it stay far from overflow. Widths are cut to the
// longest text later anyway.
constexpr int kCountLimit = 1 << 20;
// The test is written as a negated >= because every comparison with NaN is false; v < lo would let
// NaN through to the cast. The cast drops the fraction, so 2.9 gives 2.
int clampedInt(double v, int lo = -kCountLimit, int hi = kCountLimit) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// The arguments do not influence the size here, but they must still be popped so that the result
// cell takes their place on the stack.
int number(int w) {
    popArgs();
    pushDefaultNumberCell(w, 0);
    return 0;
}
int logical() {
    popArgs();
    pushLogicalCell();
    return 0;
}
// w is the display width and max the longest text possible. The routines below treat a length of 0
// as no known maximum and combine lengths only when they are nonzero.
int character(int w, int max = 0) {
    popArgs();
    pushCharCell(w, max);
    return 0;
}
int date() {
    popArgs();
    pushDateCell();
    return 0;
}
int dateTime() {
    popArgs();
    pushDateTimeCell();
    return 0;
}
int timeCell() {
    popArgs();
    pushTimeCell();
    return 0;
}
// The cell of argument n as the result.
int argumentCell(int n) {
    Args a = popArgs();
    // The cell goes back as it was popped, kind bits included; with no argument n it is the
    // default cell.
    pushCell(a[n]);
    return 0;
}
// Works on a copy, so the argument cell in the caller's Args keeps its logical kind.
ExprStackCell asNumber(ExprStackCell c) {
    logicalToNumberCell(c);
    return c;
}
// v is left untouched when the answer is false, so a caller must test the result before reading
// it, or give v a starting value as sizeSubstr does.
bool constantNumber(const ExprStackCell& c, double& v) {
    if (!c.isConstant()) return false;
    v = c.value;
    return true;
}
int wholeDigits(const ExprStackCell& c) { return c.intDigits; }

}  // namespace

// Either argument may be the result, so integer digits and decimals are maximised separately: 5
// digits with 0 decimals against 2 digits with 3 decimals gives 5 and 3. The picture comes from
// the second argument.
int sizeMin() {
    Args a = popArgs();
    ExprStackCell x = asNumber(a[0]), y = asNumber(a[1]);
    pushNumberCell(std::max(x.intDigits, y.intDigits), std::max(x.decimals, y.decimals), y.picture);
    return 0;
}
int sizeMax() { return sizeMin(); }

// Allows twice the integer digits of the argument, so a two-digit argument gets four; decimals and
// picture are taken over unchanged.
int sizeExp() {
    Args a = popArgs();
    ExprStackCell x = asNumber(a[0]);
    pushNumberCell(2 * x.intDigits, x.decimals, x.picture);
    return 0;
}

// The fraction goes, so the decimals become 0 while the integer digits and the picture stay.
int sizeInt() {
    Args a = popArgs();
    ExprStackCell x = asNumber(a[0]);
    pushNumberCell(x.intDigits, 0, x.picture);
    return 0;
}

int sizeLog() { return argumentCell(0); }
int sizeSqrt() { return argumentCell(0); }

int sizeRound() {
    Args a = popArgs();
    ExprStackCell x = asNumber(a[0]);
    double n;
    // A constant second argument fixes the decimals of the result, held to 0 to 255: a value of -2
    // gives 0 decimals. When it is known only at run time, the number keeps the decimals it came
    // with.
    if (constantNumber(a[1], n))
        pushNumberCell(x.intDigits, clampedInt(n, 0, 255), x.picture);
    else
        pushCell(x);
    return 0;
}

int sizeVal() {
    Args a = popArgs();
    // A constant brings its own digit counts, with at least one integer digit so that the cell is
    // not empty; otherwise 5 integer digits and 2 decimals are assumed.
    if (a[0].isConstant())
        pushDefaultNumberCell(a[0].intDigits ? a[0].intDigits : 1, a[0].decimals);
    else
        pushDefaultNumberCell(5, 2);
    return 0;
}

int sizePageno() { return number(4); }
int sizeLastpage() { return number(4); }
int sizeReportpage() { return number(4); }
int sizeCopy() { return number(3); }
int sizeRecno() { return number(5); }
int sizeReccount() { return number(5); }
int sizeKzunin() { return number(5); }
int sizeBlanknum() { return number(1); }
int sizeNlookup() { return number(5); }
int sizeDeleted() { return logical(); }
int sizeScanning() { return logical(); }
int sizeInrange() { return logical(); }
int sizeError() { return logical(); }
int sizeIsblank() { return logical(); }
int sizeLlookup() { return logical(); }

// A logical becomes a number; a cell that is neither logical nor a negative constant passes
// through unchanged.
int sizeAbs() {
    Args a = popArgs();
    ExprStackCell x = a[0];
    if (x.baseKind() == CellLogical) {
        logicalToNumberCell(x);
    } else if (x.isConstant() && x.value < 0) {
        // The value is known, so it is negated here and the place of the minus sign is given back:
        // -12 held with 3 integer digits and width 3 leaves as 12 with 2 and 2. The tests against
        // 1 keep at least one position.
        x.value = -x.value;
        if (x.intDigits > 1) --x.intDigits;
        if (x.width > 1) --x.width;
    }
    pushCell(x);
    return 0;
}

// A remainder is smaller in magnitude than the divisor, so the second argument's cell is large
// enough for it.
int sizeMod() {
    Args a = popArgs();
    ExprStackCell b = asNumber(a[1]);
    // The cell still carries the divisor's value; without clearing the flag that value would pass
    // for the constant result of the call.
    b.kind &= ~kCellConstant;
    pushCell(b);
    return 0;
}

int sizeIif() {
    Args a = popArgs();
    ExprStackCell x = a[1], y = a[2];
    // Both branches are measured because the condition is not looked at here. For two numbers,
    // integer digits and decimals are maximised separately and the picture is that of the true
    // branch.
    if (x.baseKind() == CellNumber && y.baseKind() == CellNumber) {
        pushNumberCell(std::max(x.intDigits, y.intDigits), std::max(x.decimals, y.decimals), x.picture);
    } else {
        // Other kinds start from the true branch's cell. Its constant flag is cleared since the
        // result may come from the other branch.
        ExprStackCell r = x;
        r.kind &= ~kCellConstant;
        r.width = std::max(x.width, y.width);
        // A maximum holds only if both branches have one: lengths 10 and 25 give 25, but 10 and 0
        // give 0.
        r.length = (x.length && y.length) ? std::max(x.length, y.length) : 0;
        pushCell(r);
    }
    return 0;
}

int sizePrevious() { return argumentCell(0); }
int sizePercomp() { return argumentCell(0); }

int sizeInlist() {
    Args a = popArgs();
    // The first argument is the value looked for, so the largest position is the number of the
    // others: a call with 12 arguments has 11 candidates and needs 2 digits.
    pushDefaultNumberCell(digits(a.count - 1), 0);
    return 0;
}

int sizeCase() {
    Args a = popArgs();
    // The last argument is the default, and its kind decides the kind of the result. The result
    // values stand at even indexes from 2: with 6 arguments they are 2 and 4, and the default is
    // 5.
    const ExprStackCell& def = a[a.count - 1];
    if (def.baseKind() == CellNumber) {
        int w = def.intDigits, d = def.decimals;
        std::uint32_t pic = def.picture;
        // Starts from the default and widens over each result value; the bound count - 1 keeps the
        // default itself out of the loop.
        for (int k = 2; k < a.count - 1; k += 2) {
            w = std::max<int>(w, a[k].intDigits);
            d = std::max<int>(d, a[k].decimals);
            // The pictures are merged pair by pair under the rule for addition, so the outcome
            // takes in each branch rather than the default alone.
            pic = mergeNumberPictures(OpAdd, pic, a[k].picture);
        }
        pushNumberCell(w, d, pic);
    } else {
        ExprStackCell r = def;
        // Which branch is taken is not decided here, so the default's value must not be handed on
        // as a constant.
        r.kind &= ~kCellConstant;
        for (int k = 2; k < a.count - 1; k += 2) r.width = std::max(r.width, a[k].width);
        pushCell(r);
    }
    return 0;
}

int sizeSpellnum() { return character(45); }

// ---- text ---------------------------------------------------------------------

int sizeAt() {
    Args a = popArgs();
    // A match position lies inside the text searched, the second argument, so its width bounds the
    // number: width 120 needs 3 digits.
    pushDefaultNumberCell(digits(a[1].width), 0);
    return 0;
}
int sizeLen() {
    Args a = popArgs();
    // The length is bounded by the text's width, so a text 80 wide needs a 2-digit number.
    pushDefaultNumberCell(digits(a[0].width), 0);
    return 0;
}
int sizeLower() { return argumentCell(0); }
int sizeUpper() { return argumentCell(0); }
int sizeTrim() { return argumentCell(0); }
int sizeRtrim() { return argumentCell(0); }
int sizeLtrim() { return argumentCell(0); }
int sizeCapfirst() { return argumentCell(0); }
int sizeFlip() { return argumentCell(0); }

int sizeSpace() {
    Args a = popArgs();
    double n;
    // A constant count gives the exact width and maximum, with negative counts taken as 0.
    if (constantNumber(a[0], n)) {
        int k = clampedInt(n, 0);
        pushCharCell(k, k);
    } else {
        // An unknown count of one digit can give at most 9 blanks; for longer counts 20 is
        // assumed.
        pushCharCell(wholeDigits(a[0]) == 1 ? 9 : 20, 0);
    }
    return 0;
}

int sizeSubstr() {
    Args a = popArgs();
    const ExprStackCell& t = a[0];
    // Both start at 0 because constantNumber leaves them alone when the argument is not constant.
    double start = 0, length = 0;
    bool constStart = constantNumber(a[1], start);
    bool constLength = a.present(2) && constantNumber(a[2], length);
    int width, max;
    // A constant length is the width. Without one, the text's width less the part skipped by a
    // constant start is used: width 30 and start 11 leave 20.
    if (constLength)
        width = clampedInt(length);
    else
        width = t.width - (constStart ? clampedInt(start) - 1 : 0);
    // A start past the end or a length of 0 would give no width at all; one position is the least
    // a cell gets here.
    if (width < 1) width = 1;
    // The maximum follows the same choice but may be 0, and the rest of the text is used only if
    // the start is constant and the text has a known length.
    if (constLength)
        max = clampedInt(length, 0);
    else if (constStart && t.length)
        max = std::max(0, t.length - (clampedInt(start) - 1));
    else
        max = 0;
    pushCharCell(width, max);
    return 0;
}

int sizeAsc() { return number(3); }
int sizeChr() { return character(1, 1); }

int sizeStr() {
    Args a = popArgs();
    double len;
    // The tests must stay in this order: len has no value until constantNumber answers true.
    // Without a usable constant the width is 10, the length evalStr takes when that argument is
    // absent.
    if (a.present(1) && constantNumber(a[1], len) && len > 0)
        pushCharCell(clampedInt(len), clampedInt(len));
    else
        pushCharCell(10, 0);
    return 0;
}

int sizeIsalpha() { return logical(); }
int sizeIslower() { return logical(); }
int sizeIsupper() { return logical(); }

int sizeLeft() {
    Args a = popArgs();
    double n;
    if (constantNumber(a[1], n)) {
        // Rounds to the nearest whole count, so 2.5 gives 3; results below 1 are raised to 1 next.
        int k = clampedInt(std::floor(n + 0.5));
        if (k < 1) k = 1;
        pushCharCell(k, k);
    } else {
        // With the count unknown the whole text may come back, so its width is the bound.
        pushCharCell(a[0].width, 0);
    }
    return 0;
}
// Taking from the other end changes nothing in the size.
int sizeRight() { return sizeLeft(); }

int sizeReplicate() {
    Args a = popArgs();
    double n;
    if (constantNumber(a[1], n)) {
        // The product is formed in double and clamped afterwards, so a large count cannot overflow
        // an int: width 3 times 4 gives 12.
        int w = clampedInt(std::floor(a[0].width * n + 0.5));
        // A text without a known maximum keeps 0 instead of a computed length.
        int max = a[0].length ? clampedInt(std::floor(a[0].length * n + 0.5)) : 0;
        pushCharCell(w < 1 ? 1 : w, max < 0 ? 0 : max);
    } else {
        pushCharCell(20, 0);
    }
    return 0;
}

int sizeStuff() {
    Args a = popArgs();
    bool constants = a[0].isConstant() && a[3].isConstant();
    // Counts the text and the insertion in full, as if no characters were removed; the number
    // removed is not read here. The maximum is given only when both texts are constants.
    pushCharCell(a[0].width + a[3].width, constants ? a[0].length + a[3].length : 0);
    return 0;
}

int sizeSoundex() { return character(4, 4); }

int sizeWdcount() {
    Args a = popArgs();
    // Words need at least one break between them, so w characters hold at most (w + 1) / 2 words:
    // "a b c" is 5 wide and has 3.
    pushDefaultNumberCell(digits((a[0].width + 1) / 2), 0);
    return 0;
}

int sizeWord() {
    Args a = popArgs();
    // A single word can be as long as the whole text.
    pushCharCell(a[0].width, a[0].length);
    return 0;
}

// Here too the second argument is the text searched, and neither a position nor a count of matches
// can exceed its length.
int sizeStrsearch() { return sizeAt(); }
int sizeStrcount() { return sizeAt(); }

int sizeStrrep() {
    Args a = popArgs();
    // One position is added to the text's width, and no maximum is given because a replacement may
    // be longer than what it replaces.
    pushCharCell(a[0].width + 1, 0);
    return 0;
}

int sizeQuery() {
    popArgs();
    pushTextCell(50, 0, kPicMemo);
    return 0;
}

int sizeHiscope() { return character(10); }
int sizeLoscope() { return character(10); }
namespace {

// A name the document knows at compile time, measured through the record
// model's evaluation services; room for a path (260) as its maximum.
template <typename F>
int nameCell(int fallback, F measure) {
    popArgs();
    int width = fallback;
    // Without a model there is nothing to measure and the fallback width stands, as it does when
    // the measured name is empty.
    if (CKzComposite* model = sizingModel()) {
        char buf[Interpreter::kTextBufferBytes];
        // measure writes the name into the local buffer and answers its length; only that length
        // is used.
        std::size_t n = measure(modelInterpreter(*model).services(), buf);
        if (n > 0) width = int(n);
    }
    pushCharCell(width, 260);
    return 0;
}

}  // namespace

int sizeDbf() {
    // The null slot is what evalDbf passes for a call without an argument; a table named in the
    // call does not alter the width.
    return nameCell(
        12, [](EvalServices& s, char* buf) { return s.tableName(nullptr, buf, Interpreter::kTextBufferBytes); });
}
int sizeRiparam() { return character(15); }
int sizeClookup() { return character(10); }
int sizeCdll() { return character(10); }
int sizeLibname() {
    return nameCell(30, [](EvalServices& s, char* buf) { return s.libraryPath(buf, Interpreter::kTextBufferBytes); });
}
int sizeRepname() {
    // An untitled report shows "Untitled".
    return nameCell(8, [](EvalServices& s, char* buf) {
        std::size_t n = s.reportName(false, buf, Interpreter::kTextBufferBytes);
        // Drops the extension just as evalRepname does, so that the width fits the text shown:
        // "sales.kzd" counts 5. Masking with ~0x20 folds lower case letters to upper, and n > 4
        // keeps a name that is nothing but the extension.
        if (n > 4 && buf[n - 4] == '.' && (buf[n - 3] & ~0x20) == 'K' && (buf[n - 2] & ~0x20) == 'Z' &&
            (buf[n - 1] & ~0x20) == 'D')
            n -= 4;
        return n;
    });
}
int sizeUdfname() {
    return nameCell(30, [](EvalServices& s, char* buf) {
        std::size_t n = s.udfFolder(buf, Interpreter::kTextBufferBytes);
        // Leaves room for the longer of the two file names evalUdfname appends, "KQD.UDF" with 7
        // characters. The sum is above 0 even for an empty folder, so the fallback of 30 applies
        // only without a model.
        return n + 7;
    });
}

int sizeTransform() {
    Args a = popArgs();
    const ExprStackCell& v = a[0];
    const ExprStackCell& pic = a[1];
    if (v.baseKind() == CellCharacter) {
        // Text can be as long as the longer of value and picture, and has a known maximum only if
        // both have one.
        int max = (v.length && pic.length) ? std::max(v.length, pic.length) : 0;
        pushCharCell(std::max(v.width, pic.width), max);
    } else if (v.baseKind() == CellNumber || v.baseKind() == CellLogical) {
        // A picture of up to 3 characters gets 16 positions, a longer one at least 25: a picture
        // of 10 gives 25, one of 40 gives 40.
        int w = pic.width <= 3 ? 16 : std::max(pic.width, 25);
        pushCharCell(w, w);
    } else {
        // The remaining kinds, dates and times among them, are as wide as their picture.
        pushCharCell(pic.width, pic.width);
    }
    return 0;
}

// ---- dates and times ----------------------------------------------------------

int sizeDate() { return date(); }
// The longest weekday and month names have nine letters.
int sizeCdow() { return character(9); }
int sizeCmonth() { return character(9); }
int sizeCtod() { return date(); }
int sizeDay() { return number(2); }
int sizeDow() { return number(1); }
int sizeDtoc() { return character(10); }
int sizeMonth() { return number(2); }
int sizeYear() { return number(4); }
int sizeTime() { return character(8); }
int sizeAdddays() { return argumentCell(0); }
int sizeAddwks() { return argumentCell(0); }
int sizeAddmons() { return argumentCell(0); }
int sizeAddyrs() { return argumentCell(0); }
int sizeSubdays() { return argumentCell(0); }
int sizeSubwks() { return argumentCell(0); }
int sizeSubmons() { return argumentCell(0); }
int sizeSubyrs() { return argumentCell(0); }
int sizeDqtr() { return argumentCell(0); }
int sizeDaysbtwn() { return number(3); }
int sizeWksbtwn() { return number(3); }
int sizeMonsbtwn() { return number(3); }
int sizeYrsbtwn() { return number(3); }
int sizeWeek() { return number(1); }
int sizeQtr() { return number(1); }
int sizeLupdate() { return date(); }
int sizeDlookup() { return date(); }
int sizeHalf() { return number(1); }
int sizeMonlen() { return number(2); }
int sizeAged() { return logical(); }
int sizePast() { return logical(); }
int sizeFuture() { return logical(); }
int sizeOver() { return logical(); }
int sizeNdow() { return date(); }
int sizePdow() { return date(); }

int sizeDteadd() {
    Args a = popArgs();
    int code = clampedInt(a[0].value);
    ExprStackCell v = a[2];
    // Relies on the order of the interval codes: those from KwHours upwards are time intervals,
    // the ones below are date intervals. A new code must be placed on the right side of it.
    bool timeInterval = code >= KwHours;
    // Hours added to a date, or days added to a time, need both parts, so the result widens to a
    // date-time. Otherwise the third argument's own cell is the result.
    if ((timeInterval && v.baseKind() == CellDate) || (!timeInterval && v.baseKind() == CellTime))
        pushDateTimeCell();
    else
        pushCell(v);
    return 0;
}
int sizeDteaddDateTime() { return sizeDteadd(); }
int sizeDteaddTime() { return sizeDteadd(); }

int sizeDtediff() { return number(3); }
int sizeTodate() { return date(); }

int sizeDtepart() {
    Args a = popArgs();
    int code = clampedInt(a[0].value);
    // The digits follow the largest value of each part: 4 for a year, 1 for quarter and weekday, 3
    // for the day of the year (up to 366), 2 for the others.
    int w = code == KwYear ? 4 : (code == KwQuarter || code == KwWeekday) ? 1 : code == KwDayOfYear ? 3 : 2;
    pushDefaultNumberCell(w, 0);
    return 0;
}

int sizeTotime() { return timeCell(); }
int sizeDttoc() { return character(23); }
int sizeTtoc() { return character(12); }
int sizeDtlookup() { return dateTime(); }
int sizeTtos() { return number(6); }
int sizeCtdt() { return dateTime(); }
int sizeCtos() { return number(6); }
int sizeCtot() { return timeCell(); }

int sizeStoc() {
    Args a = popArgs();
    int w = 8;
    // The optional second argument is a format code that fixes the width; when it is absent or not
    // in the list the width is 8.
    if (a.present(1)) {
        switch (clampedInt(a[1].value)) {
        case TpHH: w = 2; break;
        case TpMM: w = 4; break;
        case TpSS: w = 6; break;
        case TpHHMM: w = 5; break;
        case TpMMSS: w = 5; break;
        default: w = 8; break;
        }
    }
    pushCharCell(w, 0);
    return 0;
}

int sizeNow() { return dateTime(); }

// ---- the SQL edition's rows ---------------------------------------------------

int sizeLike() { return logical(); }
int sizeSqlexp() {
    popArgs();
    pushDefaultNumberCell(10, 2);
    return 0;
}
int sizeKz() { return argumentCell(0); }
int sizeIsnull() { return logical(); }

}  // namespace kz::expr
