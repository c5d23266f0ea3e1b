// Built-in functions: numbers, logic, report state and the numeric look-ups.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "services/collation.h"
#include "services/space_dot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_routines.h"
#include "expr/expr_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz::expr {

using detail::in;

namespace detail {

// Dots are replaced before the trim. The result is the length left after trimming, so a caller
// need not measure the text again; evalInrange ignores it and uses only the changed buffer.
std::size_t prepare(char* text) {
    unsigned char dot = in().settings().spaceDot;
    kz::spacedot::replaceSpaceDots(text, dot);
    return kz::spacedot::trimRight(text, dot);
}

std::size_t replaceDots(char* text) {
    kz::spacedot::replaceSpaceDots(text, in().settings().spaceDot);
    return std::strlen(text);
}

// The length returned is the one popString gave, taken before replaceDots runs over the buffer.
std::size_t popDotted(char* buf) {
    std::size_t n = in().popString(buf);
    replaceDots(buf);
    return n;
}

// Takes one cell of whatever type off the stack and throws the value away. Callers want the side
// effect: evalInlist, evalCase and evalError read pendingFlags afterwards to learn the flags of
// the cell. A text lands in textBuffer1, so nothing still needed may be kept there across this
// call. An empty memo is kept out of the text branch and is tried against the later ones.
void popByType() {
    Interpreter& i = in();
    if (i.topIsNumeric())
        i.popNumber();
    else if (i.topIsString() && i.topTag() != TagEmptyMemo)
        i.popString(i.textBuffer1());
    else if (i.topIsDateTimeKind())
        i.popDateTime();
    else if (i.topIsDate() || i.topTag() == TagDate)
        i.popDate();
    else
        i.popFieldRef();
}

// An id without a text gives an empty view, so appending it adds nothing.
std::string_view tableText(unsigned id) { return stringTableText(id).value_or(""); }

// cap counts the closing zero: with cap 5, "abcdef" becomes "abcd" and 4 is returned. memmove lets
// text overlap dest. With cap 0 nothing is written, not even the zero.
std::size_t copyText(char* dest, std::size_t cap, std::string_view text) {
    if (cap == 0) return 0;
    std::size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
    if (n > 0) std::memmove(dest, text.data(), n);  // an empty view may hold no pointer
    dest[n] = 0;
    return n;
}

// Pops the arguments of a look-up from last to first: tag (may be absent), index, table, field
// name, key. The name and tag buffers are the interpreter's own, so the names and the text key go
// through the local scratch to leave them intact. The result is that of lookupValue, which gets
// out to fill.
bool runLookup(std::uint8_t* out, std::size_t cap, bool wantNumber) {
    Interpreter& i = in();
    // Four name texts in the first text buffer, 128 bytes apart is too
    // little for paths: they share the two 513-byte buffers instead.
    char* tag = i.textBuffer1();
    char* names = i.textBuffer2();
    std::size_t tagLen = 0;
    if (!i.popAbsentArg())
        tagLen = i.popString(tag);
    else
        tag[0] = 0;
    if (tagLen > 64) tagLen = 64;
    tag[tagLen] = 0;
    kz::codepage::upperInPlace(tag, tagLen);
    // Index, table and field names, each cut to 170 characters.
    char* index = names;
    // The three names lie 171 bytes apart, 3 * 171 = 513, which fills the second text buffer
    // exactly.
    char* table = names + 171;
    char* fieldName = names + 342;
    char scratch[Interpreter::kTextBufferBytes];
    auto popName = [&](char* dest) {
        std::size_t n = i.popString(scratch);
        n = kz::spacedot::trimRight(scratch, i.settings().spaceDot);
        // The cut at 160 leaves room in the 171-byte slot for an extension and the closing zero.
        if (n > 160) n = 160;
        std::memcpy(dest, scratch, n);
        dest[n] = 0;
        return n;
    };
    std::size_t indexLen = popName(index);
    if (indexLen && !std::strchr(index, '.')) {
        std::string_view ext = i.services().defaultIndexExtension();
        // The sum counts name, point and extension. Staying below 170 keeps the closing zero
        // inside the slot; an extension too long for that is left off and the name stays as given.
        if (!ext.empty() && indexLen + 1 + ext.size() < 170) {
            index[indexLen++] = '.';
            std::memcpy(index + indexLen, ext.data(), ext.size());
            indexLen += ext.size();
            index[indexLen] = 0;
        }
    }
    std::size_t tableLen = popName(table);
    if (!std::strchr(table, '.')) {
        // Five bytes are copied to bring the closing zero along, but the length grows by four. The
        // longest case is 160 + 4 characters, still inside the slot.
        std::memcpy(table + tableLen, ".DBF", 5);
        tableLen += 4;
    }
    std::size_t fieldLen = popName(fieldName);

    LookupRequest req;
    req.wantNumber = wantNumber;
    req.returnField = {fieldName, fieldLen};
    req.tableFile = {table, tableLen};
    req.indexFile = {index, indexLen};
    req.tag = {tag, tagLen};
    // The key by its type. Clipper indexes keep dates as eight-digit texts
    // of the day, so their date keys are day numbers (a date-time gives its
    // day); the others take Julian days with the time as a fraction.
    std::size_t dot = std::string_view(index, indexLen).rfind('.');
    // The length test comes first, so the three letters read are sure to exist: "CUST.NTX" has its
    // point at 4 and length 8, and 8 - 4 = 4. OR with 0x20 folds ASCII capitals to small letters,
    // so the case of the extension does not matter.
    bool ntx = dot != std::string_view::npos && indexLen - dot == 4 && (index[dot + 1] | 0x20) == 'n' &&
               (index[dot + 2] | 0x20) == 't' && (index[dot + 3] | 0x20) == 'x';
    if (i.topIsNumeric()) {
        // keyKind tells which key member is filled: 4 and 512 go with numberKey, 0 with textKey.
        req.keyKind = 4;
        req.numberKey = i.popNumber();
    } else if (i.topIsDateTimeKind()) {
        DateTimeValue v = i.popDateTime();
        req.keyKind = 512;
        if (ntx)
            req.numberKey = double(v.day);
        else
            req.numberKey = double(v.day) + kz::kJulianOffset + v.time / kz::kMicrosPerDay;
    } else if (i.topIsDate() || i.topTag() == TagDate) {
        std::int32_t day = i.popDate();
        req.keyKind = 512;
        req.numberKey = ntx ? double(day) : double(day) + kz::kJulianOffset;
    } else {
        // scratch is free again here, as popName has already copied the names out of it. The key
        // is cut to 250 characters but, unlike the names, its trailing spaces are not trimmed.
        std::size_t n = i.popString(scratch);
        kz::spacedot::replaceSpaceDots(scratch, i.settings().spaceDot);
        if (n > 250) n = 250;
        req.keyKind = 0;
        req.textKey = {scratch, n};
    }
    std::memset(out, 0, cap < 16 ? cap : 16);
    return i.services().lookupValue(req, out, cap);
}

}  // namespace detail

namespace {

int pushLogical(bool v) {
    in().pushNumber(v ? 1.0 : 0.0);
    return 0;
}

// The numeric routines with one argument.
template <typename F>
int unary(F f) {
    Interpreter& i = in();
    double a = i.popNumber();
    i.pushNumber(f(a));
    return 0;
}

// A counter of the report run; the call's optional argument is ignored.
int pushReportCount(std::int32_t ReportState::*counter) {
    in().popAbsentArg();
    in().pushNumber(in().report().*counter);
    return 0;
}

}  // namespace

int evalMin() {
    Interpreter& i = in();
    // The declarators run left to right, so b takes the last argument from the top of the stack
    // and a the one before it. When both are equal, a is returned.
    double b = i.popNumber(), a = i.popNumber();
    i.pushNumber(b >= a ? a : b);
    return 0;
}

int evalMax() {
    Interpreter& i = in();
    double b = i.popNumber(), a = i.popNumber();
    i.pushNumber(b > a ? b : a);
    return 0;
}

int evalExp() {
    return unary([](double a) { return std::exp(a); });
}
int evalInt() {
    // Cuts towards zero, so -2.7 gives -2 where floor would give -3.
    return unary([](double a) { return std::trunc(a); });
}

int evalLog() {
    Interpreter& i = in();
    double a = i.popNumber();
    // Zero is refused as well as negatives: the result is flagged blank and holds 0 in place of
    // the minus infinity or NaN that std::log would give.
    if (a <= 0) {
        i.raiseBlank();
        i.pushNumber(0);
    } else {
        i.pushNumber(std::log(a));
    }
    return 0;
}

int evalSqrt() {
    Interpreter& i = in();
    double a = i.popNumber();
    // Zero is a valid argument here, unlike in evalLog.
    if (a < 0) {
        i.raiseBlank();
        i.pushNumber(0);
    } else {
        i.pushNumber(std::sqrt(a));
    }
    return 0;
}

// Rounds the magnitude and puts the sign back at the end, so halves move away from zero: -2.5 to 0
// places gives -3. A negative n makes p a fraction and rounds to tens, hundreds and so on.
double roundHalfAway(double a, int n) {
    double p = std::pow(10.0, n);
    double x = std::fabs(a) * p + 0.5;
    std::uint64_t bits;
    std::memcpy(&bits, &x, 8);
    // An odd last bit moves x up to the next double, to mend products that fall just short of a
    // half. 1.005 * 100 is stored as 100.49999999999999; adding 0.5 gives one step below 101, the
    // step up makes it 101, and the result is 1.01, not 1.00. Adding 1 to the bits means a step up
    // only because x is positive here.
    if (bits & 1) {
        ++bits;
        std::memcpy(&x, &bits, 8);
    }
    double r = std::floor(x) / p;
    return a < 0 ? -r : r;
}

int evalRound() {
    Interpreter& i = in();
    int n = i.popInteger();
    double a = i.popNumber();
    // The limits keep the power of ten in roundHalfAway finite and above zero; 10 to the 400th
    // would be infinity.
    if (n > 300) n = 300;
    if (n < -300) n = -300;
    i.pushNumber(roundHalfAway(a, n));
    return 0;
}

namespace {

// The decimal order of a number text that from_chars found out of range:
// the position of its first significant digit plus its exponent. Negative
// orders underflowed, the others overflowed.
long numberTextOrder(const char* p, const char* e) {
    // Worked cases: "1e400" has one digit before the point, so 1 + 400 = 401, an overflow.
    // "0.001e-400" counts -1 for each of two zeros and for the 1, so -3 - 400 = -403, an
    // underflow.
    long order = 0;
    bool significant = false, point = false;
    for (; p < e && ((*p >= '0' && *p <= '9') || (*p == '.' && !point)); ++p) {
        if (*p == '.') {
            point = true;
        } else if (!significant && *p == '0') {
            if (point) --order;
        } else {
            if (!significant && point) --order;
            significant = true;
            if (!point) ++order;
        }
    }
    long exponent = 0;
    if (p < e && (*p == 'e' || *p == 'E')) {
        long sign = 1;
        ++p;
        if (p < e && (*p == '+' || *p == '-')) sign = *p++ == '-' ? -1 : 1;
        // The exponent stops growing once it reaches 100000, so an endless row of digits cannot
        // overflow the long, while the sign of the order still comes out right for texts of buffer
        // length.
        for (; p < e && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        exponent *= sign;
    }
    return order + exponent;
}

}  // namespace

int evalVal() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    kz::spacedot::replaceSpaceDots(t, i.settings().spaceDot);
    // The text-to-number rule of atof without the locale: white space, one
    // sign, then the longest numeric prefix of digits, a point and an
    // exponent. A second sign, or a word such as INF or NAN, is no number.
    const char* p = t;
    const char* e = t + n;
    while (p < e && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    // The sign is taken by hand because from_chars accepts no plus, and would take a minus of its
    // own, so that "--5" would pass as a number.
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    auto digit = [&](const char* q) { return q < e && *q >= '0' && *q <= '9'; };
    double v = 0;
    // This test is what keeps INF and NAN out, since from_chars would read both. A point counts
    // only with a digit after it: ".5" is a number, "." is not.
    if (digit(p) || (p < e && *p == '.' && digit(p + 1))) {
        // Reading stops at the first character that does not fit, so "12abc" gives 12. When the
        // value is out of range, from_chars leaves v alone and does not say on which side, hence
        // the call to numberTextOrder.
        auto r = std::from_chars(p, e, v, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range)
            v = numberTextOrder(p, e) < 0 ? 0.0 : HUGE_VAL;  // underflow reads as 0
        else if (r.ec != std::errc())
            v = 0;
    }
    // The sign applies to a number read: "-", "-abc" and "-0" give plain
    // zero, never a negative zero that STR would show as "-0".
    i.pushNumber(neg && v != 0 ? -v : v);
    return 0;
}

int evalPageno() { return pushReportCount(&ReportState::pageNumber); }
int evalLastpage() { return pushReportCount(&ReportState::lastPageNumber); }
int evalReportpage() { return pushReportCount(&ReportState::reportPageNumber); }
int evalCopy() { return pushReportCount(&ReportState::copyNumber); }

int evalRecno() {
    Interpreter& i = in();
    if (i.popAbsentArg() || i.settings().program.sql()) {
        // compositeRecord counts from zero, so the first record shows as 1.
        i.pushNumber(double(i.report().compositeRecord) + 1);
        return 0;
    }
    TableSlot* slot = i.popTableRef();
    // A reference that leads to no table gives record number 0.
    i.pushNumber(slot ? i.services().recordNumber(*slot) : 0);
    return 0;
}

int evalReccount() {
    Interpreter& i = in();
    TableSlot* slot = i.popTableRef();
    i.pushNumber(slot ? i.services().recordCount(*slot) : 0);
    return 0;
}

int evalDeleted() {
    Interpreter& i = in();
    TableSlot* slot = i.popTableRef();
    // The mark is set before pushLogical pushes the value. A missing table slot gives false
    // without asking the services.
    i.setNextLogical(true);
    return pushLogical(slot && i.services().isDeleted(*slot));
}

int evalScanning() {
    Interpreter& i = in();
    TableSlot* slot = i.popTableRef();
    i.setNextLogical(true);
    return pushLogical(slot && i.services().isScanning(*slot));
}

int evalAbs() {
    return unary([](double a) { return a < 0 ? -a : a; });
}

int evalMod() {
    Interpreter& i = in();
    double b = i.popNumber(), a = i.popNumber();
    // A zero divisor gives a blank-flagged 0 and avoids the division.
    if (b == 0) {
        i.raiseBlank();
        i.pushNumber(0);
    } else {
        // floor gives the result the sign of the divisor: for -7 and 3, floor(-2.33) is -3 and -7
        // + 9 = 2, where std::fmod would give -1.
        i.pushNumber(a - b * std::floor(a / b));
    }
    return 0;
}

// Laid out as jumps by the code generator: nothing happens at run time.
int evalIif() { return 0; }
int evalPrevious() { return 0; }
int evalPercomp() { return 0; }

int evalInrange() {
    Interpreter& i = in();
    bool r;
    // The cell on top, the upper bound, decides the type used for all three arguments. They come
    // off as upper bound, lower bound, then the value tested, and both bounds belong to the range.
    if (i.topIsNumeric()) {
        double hi = i.popNumber(), lo = i.popNumber(), x = i.popNumber();
        r = x >= lo && x <= hi;
    } else if (i.topIsString()) {
        // Three texts: the two text buffers and the library buffer.
        char* hi = i.textBuffer2();
        char* lo = i.libraryBuffer();
        char* x = i.textBuffer1();
        i.popString(hi);
        detail::prepare(hi);
        i.popString(lo);
        detail::prepare(lo);
        i.popString(x);
        detail::prepare(x);
        bool sec = i.settings().collateSecondary, nc = i.settings().caseInsensitive;
        r = !(kz::textCompare(x, lo, sec, nc) < 0 || kz::textCompare(x, hi, sec, nc) > 0);
    } else if (i.topIsDateOrTime()) {
        DateTimeValue hi = i.popDateTime(), lo = i.popDateTime(), x = i.popDateTime();
        r = i.compareDateTimes(x, lo) >= 0 && i.compareDateTimes(x, hi) <= 0;
    } else {
        std::int32_t hi = i.popDate(), lo = i.popDate(), x = i.popDate();
        r = x >= lo && x <= hi;
    }
    return pushLogical(r);
}

int evalInlist() {
    Interpreter& i = in();
    // Counts the list values, leaving out the value searched for. That value lies under all of
    // them, so rolling up the cell n places down brings it to the top.
    int n = i.argumentCount() - 1;
    if (n < 1) return EvalWrongArguments;
    i.rollCell(n);
    // Cleared so that xflags collects the flags of x alone.
    i.pendingFlags() = 0;
    CellCopy x;
    i.copyTopCell(x);
    bool numeric = i.topIsNumeric();
    double xnum = 0;
    if (numeric)
        xnum = i.popNumber();
    else
        detail::popByType();
    std::uint32_t xflags = i.pendingFlags();
    int found = 0;
    // The stack gives the list back from its end, so with duplicates the highest position wins:
    // searching 5 in 3, 5, 5 gives 3, and no match gives 0. After a match the other cells are
    // still dropped, one each, to leave the stack balanced for the result.
    for (int k = n; k >= 1; --k) {
        if (found) {
            i.dropCell();
            continue;
        }
        bool match;
        if (numeric) {
            match = i.popNumber() == xnum;
        } else {
            // x below, the list value on top: the list value is the pattern.
            i.pushCellCopy(x, 0);
            i.rollCell(1);
            match = i.popEqual();
        }
        if (match) found = k;
    }
    // Flags raised by the list values are thrown away; the position carries only those of x.
    i.pendingFlags() = xflags;
    i.pushNumber(found);
    return 0;
}

namespace {

// CASE whose test value, list values, results and default are all numbers
// (the common form) is decided on the cells where they lie, with the same
// rules as the general form below: x = vk compares x's value (its flags
// aside) with vk's, and the value chosen keeps its own bits.
bool caseOfNumbers(Interpreter& i, int argc) {
    // Returning false must leave the stack untouched, since evalCase then runs its general form on
    // the same cells. That is why the cells are only looked at until the drop near the end.
    if (i.overflowed() || i.depth() < static_cast<std::size_t>(argc)) return false;
    // Argument 0 lies deepest: with argc 6, arg(0) is 5 cells below the top and arg(5), the
    // default, is the top itself.
    auto arg = [&](int k) -> const Cell& { return i.cellBelowTop(static_cast<std::size_t>(argc - 1 - k)); };
    for (int k = 0; k < argc; ++k)
        if (arg(k).tag != TagNumber) return false;
    const Cell& x = arg(0);
    const double xv = isBlankNumberBits(x.number) ? 0.0 : x.number;
    const Cell* chosen = &arg(argc - 1);
    // Pairs are tried from the last to the first, as in the general form, so the last matching one
    // wins. With argc 6 the list values are arguments 3 and 1, and their results 4 and 2.
    for (int k = argc - 3; k >= 1; k -= 2) {
        const Cell& v = arg(k);
        // A flagged list value compares as 0, and so does one holding the blank number.
        double vv = v.flag ? 0.0 : v.number;
        if (isBlankNumberBits(vv)) vv = 0;
        if (i.compareNumbers(xv, vv) == 0) {
            chosen = &arg(k + 1);
            break;
        }
    }
    // Value and flags are copied out before dropCells because x and chosen refer to cells on the
    // stack.
    const double value = chosen->number;
    const std::uint32_t flags = std::uint32_t(x.flag) | chosen->flag;
    i.dropCells(static_cast<std::size_t>(argc));
    i.pendingFlags() = flags;
    i.pushNumber(value);
    return true;
}

}  // namespace

int evalCase() {
    Interpreter& i = in();
    int argc = i.argumentCount();
    // The count must be even: the test value, the default and whole pairs, with at least one pair.
    if (argc < 4 || argc % 2) return EvalWrongArguments;
    if (caseOfNumbers(i, argc)) return 0;
    int pairs = (argc - 2) / 2;
    // Brings x up from the bottom. Once it is popped, the default is on top, followed by the last
    // pair.
    i.rollCell(argc - 1);
    i.pendingFlags() = 0;
    // x, the default and the chosen result are kept as cell copies.
    CellCopy x, chosen;
    i.copyTopCell(x);
    detail::popByType();
    std::uint32_t xflags = i.pendingFlags();
    i.pendingFlags() = 0;
    // The default is the result unless a pair replaces it.
    i.copyTopCell(chosen);
    detail::popByType();
    std::uint32_t rflags = i.pendingFlags();
    bool done = false;
    for (int k = pairs; k >= 1; --k) {
        if (done) {
            i.dropCell();  // rk
            i.dropCell();  // vk
            continue;
        }
        // ... vk rk: bring vk up, put x under it and test x = vk.
        i.rollCell(1);
        i.pushCellCopy(x, 0);
        i.rollCell(1);
        i.pendingFlags() = 0;
        // The rolls turn vk rk into rk vk, then rk vk x, then rk x vk. popEqual uses up the upper
        // two, so rk is on top again: it is copied on a match and dropped otherwise.
        bool match = i.popEqual();
        if (match) {
            // Drops the flags left by the comparison, so that rflags holds those of the chosen
            // result only.
            i.pendingFlags() = 0;
            i.copyTopCell(chosen);
            detail::popByType();
            rflags = i.pendingFlags();
            done = true;
        } else {
            i.dropCell();
        }
    }
    // The result carries the flags of the test value and of the chosen value, not those of the
    // list values compared.
    i.pendingFlags() = xflags | rflags;
    i.pushCellCopy(chosen, std::uint8_t(i.pendingFlags()));
    return 0;
}

int evalError() {
    Interpreter& i = in();
    i.pendingFlags() = 0;
    detail::popByType();
    bool error = (i.pendingFlags() & (kValueBlank | kValueState4)) != 0;
    // Cleared before the push so that the answer does not itself carry the error it reports.
    i.pendingFlags() = 0;
    return pushLogical(error);
}

int evalBlanknum() {
    Interpreter& i = in();
    i.popAbsentArg();
    i.pushNumber(kz::kBlankNumber);
    return 0;
}

int evalIsblank() {
    Interpreter& i = in();
    bool blank;
    if (i.topIsNumeric()) {
        // The raw pop is used because the test looks at the bit pattern that marks a blank number.
        double v = i.popNumberRaw();
        blank = isBlankNumberBits(v);
    } else {
        // Flags pending from before are ORed back in, so none of them is lost whatever popIsFalse
        // does to them.
        std::uint32_t saved = i.pendingFlags();
        blank = i.popIsFalse();
        i.pendingFlags() |= saved;
    }
    return pushLogical(blank);
}

int evalKzunin() {
    Interpreter& i = in();
    i.popAbsentArg();
    const auto& s = i.settings();
    double v = 0;
    // Outside the viewer the answer is 0; inside it is 1 for an SQL program, otherwise the run
    // mode from the settings.
    if (s.program.viewer()) v = s.program.sql() ? 1 : s.viewerRunMode;
    i.pushNumber(v);
    return 0;
}

int evalSpellnum() {
    Interpreter& i = in();
    // The fraction is cut off, not rounded. -0.5 becomes negative zero, which is not below 0, so
    // it is spelled without a minus.
    double a = std::trunc(i.popNumber());
    char digits[64];
    auto r = std::to_chars(digits, digits + sizeof digits - 1, std::fabs(a), std::chars_format::fixed, 0);
    // A number too long for the buffer makes to_chars fail; nd is then set to 64, which trips the
    // overflow test below.
    std::size_t nd = r.ec == std::errc() ? std::size_t(r.ptr - digits) : sizeof digits;
    char* out = i.textBuffer1();
    std::size_t max = std::size_t(i.maxText());
    std::size_t len = 0;
    // The 21-character picture holds 21 digits, or a minus sign and 20.
    bool overflow = nd > (a < 0 ? 20u : 21u);
    auto append = [&](std::string_view s) {
        for (char c : s) {
            // Keeps the words inside the text buffer; running out of room turns the whole result
            // into stars.
            if (len >= Interpreter::kTextBufferBytes - 1) {
                overflow = true;
                return;
            }
            out[len++] = c;
        }
    };
    // Skipping this block on overflow also keeps 21 - nd from wrapping below zero.
    if (!overflow) {
        char pic[22];
        std::memset(pic, '0', 21);
        std::memcpy(pic + 21 - nd, digits, nd);
        pic[21] = 0;
        bool negative = a < 0;
        if (negative) append(detail::tableText(kStrNumberWordMinus));
        bool any = false;
        // The picture is seven groups of three digits, padded with zeros on the left. For 1234,
        // group 2 reads "001" and group 1 reads "234".
        for (int g = 7; g >= 1; --g) {
            const char* d = pic + (7 - g) * 3;
            int h = d[0] - '0', t = d[1] - '0', u = d[2] - '0';
            // An empty group adds neither digits nor its group word, so 1000005 has no word for
            // thousands.
            if (h == 0 && t == 0 && u == 0) continue;
            if (len) append(" ");
            if (h) {
                append(detail::tableText(kStrNumberWordUnits + h));
                append(" ");
                append(detail::tableText(kStrNumberWordHundred));
            }
            if (t || u) {
                if (h) append(" ");
                // 10 to 19 are single words picked by the last digit: 15 uses the teens entry 5.
                // From 20 on the word is joined from two: 42 uses tens entry 4, the hyphen and
                // units entry 2.
                if (t == 1) {
                    append(detail::tableText(kStrNumberWordTeens + u));
                } else if (t >= 2) {
                    append(detail::tableText(kStrNumberWordTens + t));
                    if (u) {
                        append(detail::tableText(kStrNumberWordHyphen));
                        append(detail::tableText(kStrNumberWordUnits + u));
                    }
                } else {
                    append(detail::tableText(kStrNumberWordUnits + u));
                }
            }
            // The lowest group has no group word.
            if (g >= 2) {
                append(" ");
                append(detail::tableText(kStrNumberWordGroups + g));
            }
            any = true;
        }
        // Reached with no group spoken only when the number is zero; units entry 0 is its word.
        if (!any) {
            if (len) append(" ");
            append(detail::tableText(kStrNumberWordUnits));
        }
        // The cast to unsigned char keeps bytes above 127 from reaching the code page function as
        // negative values.
        if (len) out[0] = char(kz::codepage::toUpper(static_cast<unsigned char>(out[0])));
    }
    // A text over the limit is not cut short: the result becomes max stars and is flagged blank.
    if (overflow || len > max) {
        i.raiseBlank();
        std::memset(out, '*', max);
        len = max;
    }
    i.pushString(out, len);
    return 0;
}

int evalLlookup() {
    Interpreter& i = in();
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(i.libraryBuffer());
    bool found = detail::runLookup(out, Interpreter::kLibraryBufferBytes);
    // Only a first byte of T, in either case, counts as true. A failed look-up also gives false,
    // so the two cannot be told apart.
    bool v = found && kz::codepage::toUpper(out[0]) == 'T';
    return pushLogical(v);
}

int evalNlookup() {
    Interpreter& i = in();
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(i.libraryBuffer());
    bool found = detail::runLookup(out, Interpreter::kLibraryBufferBytes, true);
    // With wantNumber set, out holds the bytes of a double. A failed look-up gives the blank
    // number, so evalIsblank can tell it from a stored 0.
    i.pushNumber(found ? readDouble(out) : kz::kBlankNumber);
    return 0;
}

}  // namespace kz::expr
