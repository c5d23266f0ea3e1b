// Built-in functions: text, report names, scope and query texts, CLOOKUP
// and the call into a user library.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "services/collation.h"
#include "services/space_dot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/builtins/builtins_cdll.h"
#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_routines.h"
#include "expr/expr_strings.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

using detail::in;

namespace {

// The test of c comes first because strchr also finds the terminating zero, which would make a
// zero byte count as a break.
bool isBreak(unsigned char c, const char* breaks) { return c && std::strchr(breaks, c) != nullptr; }

// Case choice of AT, STRSEARCH, STRCOUNT and STRREP: the optional flag, or
// the opposite of the case-insensitive setting.
bool popNoCase() {
    // Answers true when case is to be ignored: a flag of 0 gives true, any other number false, and
    // without a flag the setting is used as it is. The flag is the last argument, so callers must
    // call this before popping the others.
    Interpreter& i = in();
    if (i.popAbsentArg()) return i.settings().caseInsensitive;
    return i.popNumber() == 0;
}

// Compares exactly n bytes on both sides under the collation settings, so the caller must make
// sure that n bytes remain in within.
bool matchAt(const char* within, const char* search, std::size_t n, bool noCase) {
    return kz::collateCompareLen(within, search, n, in().settings().collateSecondary, noCase) == 0;
}

// Positions (0-based) where search matches within, in order.
template <typename F>
void forEachMatch(const char* search, std::size_t ns, const char* within, std::size_t nw, bool noCase, F f) {
    // An empty search text would match everywhere, and one longer than the text nowhere; both end
    // here without a call of f.
    if (ns == 0 || ns > nw) return;
    // Moves on by one position even after a match, so matches may overlap: "aa" is found in "aaaa"
    // at 0, 1 and 2. The loop ends early when f answers false.
    for (std::size_t p = 0; p + ns <= nw; ++p)
        if (matchAt(within + p, search, ns, noCase) && !f(p)) return;
}

// Default word breaks: blank and hyphen.
const char* popBreaks(char* buf) {
    // The result is either a literal or buf itself, so buf must stay unchanged while the breaks
    // are in use. That is why the callers give the second text buffer and keep their text in the
    // first.
    Interpreter& i = in();
    if (i.popAbsentArg()) return " -";
    std::size_t n = detail::popDotted(buf);
    if (n == 0) return " -";
    return buf;
}

int pushText(const char* s, std::size_t n) {
    Interpreter& i = in();
    // The common exit for text results: a longer text is cut to the interpreter's maximum here, so
    // callers may pass the full length.
    std::size_t max = std::size_t(i.maxText());
    i.pushString(s, n > max ? max : n);
    return 0;
}

// 1 when the text's first character passes the test, else 0 (and 0 for an
// empty text).
int pushFirstCharIs(bool (*test)(unsigned char)) {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    // n is tested first, so an empty text never reaches the test. The cast keeps characters above
    // 127 from turning negative.
    i.pushNumber(n && test(static_cast<unsigned char>(t[0])) ? 1.0 : 0.0);
    return 0;
}

// The text with every character changed in place by the conversion.
int pushConverted(void (*convert)(char*, std::size_t)) {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    // The conversion must keep the length, since the n from before it is pushed.
    convert(t, n);
    return pushText(t, n);
}

}  // namespace

int evalAt() {
    Interpreter& i = in();
    // Arguments come off the stack in reverse: the flag, then the text searched, then the text
    // looked for. The two texts need separate buffers because both are in use during the
    // comparison.
    bool noCase = popNoCase();
    char* within = i.textBuffer2();
    char* search = i.textBuffer1();
    std::size_t nw = detail::popDotted(within);
    std::size_t ns = detail::popDotted(search);
    std::size_t pos = 0;
    // Answering false ends the search at the first match. Positions are 1-based, so "b" in "abc"
    // gives 2, and pos stays 0 when nothing matches.
    forEachMatch(search, ns, within, nw, noCase, [&](std::size_t p) {
        pos = p + 1;
        return false;
    });
    i.pushNumber(double(pos));
    return 0;
}

int evalLen() {
    Interpreter& i = in();
    i.pushNumber(double(i.popString(i.textBuffer1())));
    return 0;
}

int evalLower() { return pushConverted(kz::codepage::lowerInPlace); }

int evalUpper() { return pushConverted(kz::codepage::upperInPlace); }

int evalSpace() {
    Interpreter& i = in();
    std::int32_t n = i.popInteger();
    // The count is forced into 0 to maxText before the fill, which writes that many bytes into the
    // buffer.
    if (n < 0) n = 0;
    if (n > i.maxText()) n = i.maxText();
    char* t = i.textBuffer1();
    // Fills with the space character from the settings instead of a plain blank.
    std::memset(t, char(i.settings().spaceDot), std::size_t(n));
    return pushText(t, std::size_t(n));
}

int evalSubstr() {
    Interpreter& i = in();
    // An absent length is taken as 1000 and then cut to what the text has left.
    std::int32_t length = i.popAbsentArg() ? 1000 : i.popInteger();
    std::int32_t start = i.popInteger();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    // A start before the first or after the last character, or a negative length, gives an empty
    // text. The test must come before the conversions to size_t, where start 0 would wrap round.
    if (start < 1 || length < 0 || std::size_t(start) > n) return pushText(t, 0);
    std::size_t from = std::size_t(start - 1);
    // For "abcdef", start 3 and length 10, from is 2 and 4 characters remain, so the result is
    // "cdef".
    std::size_t count = n - from;
    if (std::size_t(length) < count) count = std::size_t(length);
    return pushText(t + from, count);
}

int evalTrim() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    i.popString(t);
    // The length from popString is not kept, because prepare works on the buffer and answers the
    // length to push.
    return pushText(t, detail::prepare(t));
}

int evalRtrim() { return evalTrim(); }

int evalLtrim() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    detail::popDotted(t);
    // Skips blanks and the control characters from tab to carriage return. The terminating zero is
    // none of these, so the scan stops at the end of an all-blank text and the result is empty.
    const char* p = t;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    return pushText(p, std::strlen(p));
}

int evalAsc() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    // Without the cast a character above 127 could come out negative where char is signed. An
    // empty text gives 0.
    i.pushNumber(n ? double(static_cast<unsigned char>(t[0])) : 0.0);
    return 0;
}

int evalChr() {
    Interpreter& i = in();
    std::int32_t n = i.popInteger();
    char c = char(n);
    // A code outside 1 to 255 gives an empty text; c is then not read, as the length is 0.
    return pushText(&c, n >= 1 && n <= 255 ? 1 : 0);
}

int evalStr() {
    Interpreter& i = in();
    // Popped from the last argument backwards: decimals (0 if absent), length (10 if absent), then
    // the number.
    std::int32_t decimals = i.popAbsentArg() ? 0 : i.popInteger();
    std::int32_t length = i.popAbsentArg() ? 10 : i.popInteger();
    double n = i.popNumber();
    char* t = i.textBuffer1();
    if (decimals < 0) decimals = 0;
    if (length < 0) length = 0;
    // Added in 64 bits, since two large arguments would overflow 32. Beyond 100 in total the
    // result is blank, which also bounds the padding written below.
    if (std::int64_t(length) + decimals > 100) {
        i.raiseBlank();
        return pushText(t, 0);
    }
    // Formats, and if the text is too long formats again with fewer decimals: 123.456 with length
    // 6 and 3 decimals gives "123.456", one too many, then "123.46". Formatting anew rounds the
    // number properly, which cutting characters off would not.
    for (;;) {
        // "%*.*lf" without the process locale.
        char digits[400];
        auto r = std::to_chars(digits, digits + sizeof digits, n, std::chars_format::fixed, decimals);
        // to_chars reports an error when the digits do not fit the buffer, as very large numbers
        // with many decimals may not; the result is then blank.
        if (r.ec != std::errc()) {
            i.raiseBlank();
            return pushText(t, 0);
        }
        std::size_t len = std::size_t(r.ptr - digits);
        // There is no point when decimals is 0, and the whole text then counts as the integer
        // part. A minus sign counts with it too.
        const char* point = static_cast<const char*>(std::memchr(digits, '.', len));
        std::size_t whole = point ? std::size_t(point - digits) : len;
        // Dropping decimals cannot shorten the integer part, so a number too wide for the length
        // ends as blank.
        if (whole > std::size_t(length)) {
            i.raiseBlank();
            return pushText(t, 0);
        }
        if (len <= std::size_t(length) || decimals == 0) {
            // Right-aligned: the room left over is filled with blanks in front, so 5 with length 3
            // gives two blanks and the digit.
            std::size_t pad = std::size_t(length) > len ? std::size_t(length) - len : 0;
            std::memset(t, ' ', pad);
            std::memcpy(t + pad, digits, len);
            return pushText(t, pad + len);
        }
        std::int32_t excess = std::int32_t(len) - length;
        // excess is at least 1 here, so decimals falls on each pass and the loop ends. Rounding
        // may widen the integer part: 9.96 with length 3 and 2 decimals becomes "10.0", then "10"
        // after one blank.
        decimals = decimals > excess ? decimals - excess : 0;
    }
}

int evalIsalpha() {
    Interpreter& i = in();
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    i.pushNumber(n && kz::codepage::isAlpha(static_cast<unsigned char>(t[0])) ? 1.0 : 0.0);
    return 0;
}

int evalIslower() { return pushFirstCharIs(kz::codepage::isLower); }

int evalIsupper() { return pushFirstCharIs(kz::codepage::isUpper); }

int evalLeft() {
    Interpreter& i = in();
    std::int32_t k = i.popInteger();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    // The negative case is settled before the cast, which would turn it into a huge count. A count
    // above the length takes the whole text.
    std::size_t take = k < 0 ? 0 : std::size_t(k) > n ? n : std::size_t(k);
    return pushText(t, take);
}

int evalRight() {
    Interpreter& i = in();
    std::int32_t k = i.popInteger();
    char* t = i.textBuffer1();
    std::size_t n = i.popString(t);
    std::size_t take = k < 0 ? 0 : std::size_t(k) > n ? n : std::size_t(k);
    // take is at most n, so the start n - take cannot fall before the buffer.
    return pushText(t + n - take, take);
}

int evalReplicate() {
    Interpreter& i = in();
    std::int32_t count = i.popInteger();
    // The source sits in the second buffer because the result is built in the first.
    char* t = i.textBuffer2();
    std::size_t n = i.popString(t);
    char* out = i.textBuffer1();
    // With flags already pending, the repetition is not built and an empty text is pushed.
    if (i.pendingFlags() || n == 0 || count < 1) return pushText(out, 0);
    std::size_t max = std::size_t(i.maxText());
    std::size_t len = 0;
    // Stops as soon as the result is full, so a huge count costs no extra passes. The last copy
    // may be partial: 4 characters with a maximum of 10 go in as 4, 4 and 2.
    for (std::int32_t k = 0; k < count && len < max; ++k) {
        std::size_t take = n < max - len ? n : max - len;
        std::memcpy(out + len, t, take);
        len += take;
    }
    return pushText(out, len);
}

int evalStuff() {
    Interpreter& i = in();
    char* repl = i.textBuffer2();
    std::size_t nr = i.popString(repl);
    std::int32_t count = i.popInteger();
    std::int32_t start = i.popInteger();
    // Text, replacement and result are needed at the same time, so the library buffer serves as
    // the third.
    char* t = i.libraryBuffer();
    std::size_t n = i.popString(t);
    // Taken in 64 bits so that subtracting 1 from the smallest start value does not overflow.
    std::int64_t offset = std::int64_t(start) - 1;
    // The start must name an existing character; one position past the end already gives an empty
    // text, so this cannot append.
    if (offset < 0 || offset >= std::int64_t(n) || count < 0) return pushText(t, 0);
    std::size_t off = std::size_t(offset);
    // A count reaching past the end removes just the rest of the text.
    std::size_t cut = std::size_t(count) > n - off ? n - off : std::size_t(count);
    // Bounded: the result is cut to maxText.
    char* out = i.textBuffer1();
    std::size_t max = std::size_t(i.maxText());
    std::size_t len = 0;
    auto add = [&](const char* s, std::size_t k) {
        // len never passes max, so the subtraction cannot wrap; pieces after the limit are cut,
        // down to nothing.
        if (k > max - len) k = max - len;
        std::memcpy(out + len, s, k);
        len += k;
    };
    // Head, replacement, tail: "abcdef" with start 2, count 3 and "XY" gives "a", "XY" and "ef",
    // so "aXYef".
    add(t, off);
    add(repl, nr);
    add(t + off + cut, n - off - cut);
    return pushText(out, len);
}

int evalCapfirst() {
    Interpreter& i = in();
    const char* breaks = popBreaks(i.textBuffer2());
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    bool inWord = false;
    for (std::size_t k = 0; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(t[k]);
        if (isBreak(c, breaks)) {
            inWord = false;
            continue;
        }
        // The first character after a break or at the start goes to upper case and the others to
        // lower: "mary-ann SMITH" becomes "Mary-Ann Smith" with the default breaks.
        t[k] = char(inWord ? kz::codepage::toLower(c) : kz::codepage::toUpper(c));
        inWord = true;
    }
    return pushText(t, n);
}

int evalSoundex() {
    Interpreter& i = in();
    const char* breaks = popBreaks(i.textBuffer2());
    char* t = i.textBuffer1();
    i.popString(t);
    std::size_t n = kz::spacedot::trimRight(t, i.settings().spaceDot);
    if (n == 0) return pushText(t, 0);
    // Letters that sound alike share a digit. Vowels, H, W, Y and characters that are no letters
    // give 0, which means no digit is written.
    auto codeOf = [](unsigned char c) -> char {
        switch (kz::codepage::toUpper(c)) {
        case 'B':
        case 'F':
        case 'P':
        case 'V': return '1';
        case 'C':
        case 'G':
        case 'J':
        case 'K':
        case 'Q':
        case 'S':
        case 'X':
        case 'Z': return '2';
        case 'D':
        case 'T': return '3';
        case 'L': return '4';
        case 'M':
        case 'N': return '5';
        case 'R': return '6';
        default: return 0;
        }
    };
    // The first character is kept in upper case and the rest preset to zeros, so short words come
    // out padded to four characters.
    char out[5] = {char(kz::codepage::toUpper(static_cast<unsigned char>(t[0]))), '0', '0', '0', 0};
    int filled = 1;
    // Starting with the first letter's code keeps a second letter of the same sound from being
    // coded again: in "Pfister" the f is skipped, giving "P236".
    char previous = codeOf(static_cast<unsigned char>(t[0]));
    for (std::size_t k = 1; k < n && filled < 4; ++k) {
        unsigned char c = static_cast<unsigned char>(t[k]);
        // Only the text up to the first break is coded.
        if (isBreak(c, breaks)) break;
        char code = codeOf(c);
        if (code && code != previous) out[filled++] = code;
        // Set even when the code is 0, so an uncoded letter separates two equal codes: "Sasa"
        // gives "S200", while the second s of "Ssa" adds nothing.
        previous = code;
    }
    return pushText(out, 4);
}

namespace {

// Words of a text: calls f(start, length) for each; stops when f answers false.
template <typename F>
void forEachWord(const char* t, std::size_t n, const char* breaks, F f) {
    // Breaks are skipped as a run before each word, so repeated, leading or trailing breaks
    // produce no empty words. f gets an offset into t, not a copy.
    std::size_t k = 0;
    while (k < n) {
        while (k < n && isBreak(static_cast<unsigned char>(t[k]), breaks)) ++k;
        if (k >= n) break;
        std::size_t s = k;
        while (k < n && !isBreak(static_cast<unsigned char>(t[k]), breaks)) ++k;
        if (!f(s, k - s)) return;
    }
}

}  // namespace

int evalWdcount() {
    Interpreter& i = in();
    const char* breaks = popBreaks(i.textBuffer2());
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    int count = 0;
    forEachWord(t, n, breaks, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    i.pushNumber(count);
    return 0;
}

int evalWord() {
    Interpreter& i = in();
    const char* breaks = popBreaks(i.textBuffer2());
    std::int32_t want = i.popInteger();
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    // A first pass counts the words, since a negative number can be resolved only when the total
    // is known.
    int count = 0;
    forEachWord(t, n, breaks, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    // Negative numbers count from the end: among 3 words -1 becomes 3 and -3 becomes 1. -4 becomes
    // 0, which gives an empty text like any other number out of range.
    if (want < 0) want = want + count + 1;
    if (want < 1 || want > count) return pushText(t, 0);
    int k = 0;
    std::size_t ws = 0, wl = 0;
    // The second pass notes where the wanted word lies and stops there; the word is pushed
    // straight from its place in the buffer.
    forEachWord(t, n, breaks, [&](std::size_t s, std::size_t l) {
        if (++k == want) {
            ws = s;
            wl = l;
            return false;
        }
        return true;
    });
    return pushText(t + ws, wl);
}

int evalStrsearch() {
    Interpreter& i = in();
    bool noCase = popNoCase();
    std::int32_t occurrence = i.popInteger();
    char* within = i.textBuffer2();
    char* search = i.textBuffer1();
    std::size_t nw = detail::popDotted(within);
    std::size_t ns = detail::popDotted(search);
    std::size_t pos = 0;
    // A positive number counts matches from the left and a negative one from the right; 0 takes
    // neither branch and gives position 0.
    if (occurrence > 0) {
        std::int32_t seen = 0;
        forEachMatch(search, ns, within, nw, noCase, [&](std::size_t p) {
            if (++seen == occurrence) {
                pos = p + 1;
                return false;
            }
            return true;
        });
    } else if (occurrence < 0 && ns && ns <= nw) {
        std::int32_t seen = 0;
        // Runs from the last possible position down to 0. The decrement inside the test lets the
        // unsigned p reach 0 without wrapping, and the length checks above keep nw - ns from doing
        // so. For "abc" in "abcabc", p starts at 3 and occurrence -1 gives position 4.
        for (std::size_t p = nw - ns + 1; p-- > 0;) {
            // seen counts downwards, so that it can be compared directly with the negative
            // occurrence.
            if (matchAt(within + p, search, ns, noCase) && --seen == occurrence) {
                pos = p + 1;
                break;
            }
        }
    }
    i.pushNumber(double(pos));
    return 0;
}

int evalStrcount() {
    Interpreter& i = in();
    bool noCase = popNoCase();
    char* within = i.textBuffer2();
    char* search = i.textBuffer1();
    std::size_t nw = detail::popDotted(within);
    std::size_t ns = detail::popDotted(search);
    int count = 0;
    // Overlapping matches count separately, so "aa" in "aaaa" gives 3.
    forEachMatch(search, ns, within, nw, noCase, [&](std::size_t) {
        ++count;
        return true;
    });
    i.pushNumber(count);
    return 0;
}

int evalStrrep() {
    Interpreter& i = in();
    bool noCase = popNoCase();
    // The replacement in the second buffer, the search on the stack (both
    // may be as long as a long character value), the text in the first;
    // the result is built in the library buffer.
    char* repl = i.textBuffer2();
    char search[Interpreter::kTextBufferBytes];
    std::size_t nr = detail::popDotted(repl);
    std::size_t ns = detail::popDotted(search);
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    // Nothing can match, so the text goes back without being rebuilt.
    if (ns == 0 || ns > n) return pushText(t, n);
    char* out = i.libraryBuffer();
    std::size_t max = std::size_t(i.maxText());
    std::size_t len = 0;
    auto add = [&](const char* s, std::size_t k) {
        // Once the result is full k becomes 0, and the rest of the loop copies nothing.
        if (k > max - len) k = max - len;
        std::memcpy(out + len, s, k);
        len += k;
    };
    std::size_t p = 0;
    // Continues behind each match, so matches do not overlap here and the inserted text is not
    // searched again: replacing "aa" by "b" in "aaa" gives "ba".
    while (p + ns <= n) {
        if (matchAt(t + p, search, ns, noCase)) {
            add(repl, nr);
            p += ns;
        } else {
            add(t + p, 1);
            ++p;
        }
    }
    // The rest is shorter than the search text and cannot match; p is at most n here, so the
    // length does not wrap.
    add(t + p, n - p);
    return pushText(out, len);
}

int evalQuery() {
    Interpreter& i = in();
    // A call with empty parentheses arrives as a single absent argument, so anything else is an
    // error. What is pushed is a marker, not a text.
    if (i.argumentCount() != 1 || !i.popAbsentArg()) return EvalWrongArguments;
    i.pushQueryMarker();
    return 0;
}

namespace {

// which is 1 for the high scope and 0 for the low one; the text comes from the evaluation
// services.
int scopeText(int which) {
    Interpreter& i = in();
    if (i.argumentCount() != 1 || !i.popAbsentArg()) return EvalWrongArguments;
    char* t = i.textBuffer1();
    std::size_t n = i.services().scopeText(which, t, Interpreter::kTextBufferBytes);
    return pushText(t, n);
}

}  // namespace

int evalHiscope() { return scopeText(1); }
int evalLoscope() { return scopeText(0); }

int evalDbf() {
    Interpreter& i = in();
    if (i.argumentCount() != 1) return EvalWrongArguments;
    // A null slot stands for a call without a table argument; the services then choose the table.
    const TableSlot* slot = i.popAbsentArg() ? nullptr : i.popTableRef();
    char* t = i.textBuffer1();
    std::size_t n = i.services().tableName(slot, t, Interpreter::kTextBufferBytes);
    return pushText(t, n);
}

int evalRiparam() {
    Interpreter& i = in();
    char* name = i.textBuffer2();
    std::size_t nn = i.popString(name);
    // Replaces the length from popString, since prepare may have shortened the name.
    nn = detail::prepare(name);
    char* t = i.textBuffer1();
    std::size_t n = 0;
    // Parameters are read only in the viewer; elsewhere the result is blank. A parameter the
    // services do not supply gives an empty text without raising blank, and n is reset in case the
    // call changed it.
    if (!i.settings().program.viewer()) {
        i.raiseBlank();
    } else if (!i.services().parameterValue({name, nn}, t, Interpreter::kTextBufferBytes, n)) {
        n = 0;
    }
    return pushText(t, n);
}

int evalClookup() {
    Interpreter& i = in();
    auto* out = reinterpret_cast<std::uint8_t*>(i.libraryBuffer());
    bool found = detail::runLookup(out, Interpreter::kLibraryBufferBytes);
    char* t = i.libraryBuffer();
    // The services convert the text by the look-up table's own code page.
    std::size_t n = found ? ::strnlen(t, std::size_t(i.maxText())) : 0;
    return pushText(t, n);
}

int evalCdll() {
    Interpreter& i = in();
    // This buffer carries the argument into the library and the result back out, so the argument
    // is overwritten by the call.
    char* arg = i.libraryBuffer();
    char* function = i.textBuffer2();
    char* library = i.textBuffer1();
    i.popString(arg);
    kz::spacedot::trimRight(arg, i.settings().spaceDot);
    i.popString(function);
    kz::spacedot::trimRight(function, i.settings().spaceDot);
    i.popString(library);
    kz::spacedot::trimRight(library, i.settings().spaceDot);
    if (!callUserLibrary(library, function, arg, Interpreter::kLibraryBufferBytes)) {
        i.raiseBlank();
        return pushText(arg, 0);
    }
    // Stops one byte before the end of the buffer, so a result without a terminating zero is not
    // read beyond it.
    return pushText(arg, ::strnlen(arg, Interpreter::kLibraryBufferBytes - 1));
}

int evalLibname() {
    Interpreter& i = in();
    // The answer is ignored; the call is there to take the empty argument off the stack.
    i.popAbsentArg();
    char* t = i.textBuffer1();
    return pushText(t, i.services().libraryPath(t, Interpreter::kTextBufferBytes));
}

int evalRepname() {
    Interpreter& i = in();
    // Without an argument, or with 0, the short name is wanted. The order matters, since popNumber
    // may run only when there is a number to pop.
    bool full = !i.popAbsentArg() && i.popNumber() != 0;
    char* t = i.textBuffer1();
    std::size_t n = i.services().reportName(full, t, Interpreter::kTextBufferBytes);
    // A report without a name shows the untitled text from the string table, in either form.
    if (n == 0) {
        n = detail::copyText(t, Interpreter::kTextBufferBytes, detail::tableText(kStrUntitledReport));
        return pushText(t, n);
    }
    // The short form loses its extension in any mix of case. sizeRepname repeats this test, so a
    // change here needs the same change there.
    if (!full && n > 4 && t[n - 4] == '.') {
        char e1 = char(t[n - 3] & ~0x20), e2 = char(t[n - 2] & ~0x20), e3 = char(t[n - 1] & ~0x20);
        if (e1 == 'K' && e2 == 'Z' && e3 == 'D') n -= 4;
    }
    return pushText(t, n);
}

int evalUdfname() {
    Interpreter& i = in();
    i.popAbsentArg();
    char* t = i.textBuffer1();
    // Keeps 8 bytes back for the file name added below, whose longer form has 7 characters. No
    // separator is added, so the folder text must bring its own.
    std::size_t n = i.services().udfFolder(t, Interpreter::kTextBufferBytes - 8);
    const char* file = i.settings().program.sql() ? "KQD.UDF" : "KZ.UDF";
    std::size_t k = std::strlen(file);
    // Copies no terminating zero; the length passed to pushText marks the end.
    std::memcpy(t + n, file, k);
    return pushText(t, n + k);
}

}  // namespace kz::expr
