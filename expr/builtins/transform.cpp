// TRANSFORM(value, picture): Xbase-style picture formatting of numbers and
// texts.
#include <charconv>
#include <cstring>

#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_routines.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

using detail::in;

namespace {

// Pops a picture and a value and pushes the value laid out by the picture. evalTransform resets
// the interpreter's transform state, fills it from the flags after a leading @, and picks
// formatNumber or formatText by the type of the cell left on the stack. A value of neither type
// gives the template itself. Picture, popped text and result lie in three different buffers, so
// the template can still be read while the result is written.
bool isDigitPosition(char c) { return c == '9' || c == '#' || c == '$' || c == '*'; }

// Bounded writer over the caller's buffer: characters past cap are dropped, len counts only those
// stored, and no terminating zero is added.
struct Output {
    char* buf;
    std::size_t cap;
    std::size_t len = 0;
    void add(char c) {
        if (len < cap) buf[len++] = c;
    }
};

// Formats a number right-aligned in total characters with d decimals, as
// "%*.*lf" does in the C locale. Answers the length (longer than total
// when the number needs more room).
std::size_t formatFixed(double x, int total, int d, char* out, std::size_t cap) {
    // Holds the 309 digits of the largest double with sign, point and some decimals. When the text
    // does not fit, to_chars reports an error and a single star stands in for the number.
    char digits[400];
    auto r = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, d);
    std::size_t n = r.ec == std::errc() ? std::size_t(r.ptr - digits) : 0;
    if (n == 0) {
        digits[0] = '*';
        n = 1;
    }
    std::size_t pad = std::size_t(total) > n ? std::size_t(total) - n : 0;
    // Padding first and digits second are cut to cap - 1, which leaves one byte for the
    // terminating zero.
    if (pad > cap - 1) pad = cap - 1;
    if (pad + n > cap - 1) n = cap - 1 - pad;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, digits, n);
    out[pad + n] = 0;
    return pad + n;
}

std::size_t formatNumber(Interpreter& i, const char* tmpl, std::size_t tlen, bool zeroFill, bool leftJustify, char* out,
                         std::size_t cap) {
    auto& st = i.transform;
    double x = i.popNumber();
    st.fill = ' ';
    // The first $ or * in the template replaces leading blanks: 7 with "***9" gives "***7".
    for (std::size_t k = 0; k < tlen; ++k)
        if (tmpl[k] == '$' || tmpl[k] == '*') {
            st.fill = tmpl[k];
            break;
        }
    bool emptyTemplate = tlen == 0;
    if (emptyTemplate) {
        tmpl = "9999999999.99";
        tlen = 13;
    }
    // Only digit positions and one point make up the width; commas and other literals do not.
    // "99,999.99" gives w = 5, d = 2 and total = 8.
    int w = 0, d = 0;
    bool afterPoint = false;
    for (std::size_t k = 0; k < tlen; ++k) {
        if (tmpl[k] == '.' && !afterPoint)
            afterPoint = true;
        else if (isDigitPosition(tmpl[k]))
            (afterPoint ? d : w)++;
    }
    int total = w + d + (d > 0 ? 1 : 0);
    char formatted[512];
    std::size_t flen = formatFixed(x, total, d, formatted, sizeof formatted);
    const char* minus = static_cast<const char*>(std::memchr(formatted, '-', flen));
    st.minusPos = minus ? int(minus - formatted) : -1;
    // 12345 with "999" needs five characters where three are given, so each digit position below
    // shows a star.
    bool overflow = flen > std::size_t(total);
    bool negative = x < 0 && minus;

    Output o{out, cap};
    if (!negative) {
        // A blanked zero is total fill characters long and returns before any suffix is added.
        if (x == 0 && zeroFill) {
            for (int k = 0; k < total; ++k) o.add(st.fill);
            return o.len;
        }
        // Keeps the column that a negative number uses for its opening parenthesis.
        if (st.parens) o.add(' ');
    } else if (st.parens) {
        // The sign gives way to the parentheses: -5 with "999" becomes "(  5" here and gets its
        // ")" at the end.
        formatted[st.minusPos] = ' ';
        o.add('(');
    } else if (st.debit) {
        formatted[st.minusPos] = ' ';
    }

    std::size_t intPart = 0;
    while (intPart < flen && formatted[intPart] != '.' && formatted[intPart] != ',') ++intPart;
    // The default template has ten integer places. A longer number is copied whole instead of
    // being starred.
    if (emptyTemplate && intPart > std::size_t(w)) {
        for (std::size_t k = 0; k < flen; ++k) o.add(formatted[k]);
    } else {
        // src runs over the formatted number while k runs over the template. 1234.5 with
        // "99,999.99" is formatted as " 1234.50" and comes out as " 1,234.50".
        std::size_t src = 0;
        bool digitsStarted = false;
        for (std::size_t k = 0; k < tlen; ++k) {
            char t = tmpl[k];
            if (isDigitPosition(t)) {
                char c = overflow ? '*' : (src < flen ? formatted[src] : ' ');
                if (!overflow) ++src;
                if (c == ' ') c = st.fill;
                if (c >= '0' && c <= '9') digitsStarted = true;
                o.add(c);
            } else if (t == '.') {
                if (!overflow && src < flen) ++src;
                if (x == 0 && w > 0 && o.len > 0) o.buf[o.len - 1] = '0';
                digitsStarted = true;
                o.add('.');
            } else if (t == ',') {
                // A comma ahead of the first digit becomes the fill character, so 12.3 in the same
                // template shows no stray comma.
                o.add(!digitsStarted && !overflow ? st.fill : ',');
            } else {
                o.add(t);
            }
        }
    }
    // Moves the first run of blanks to the end and keeps the length, so "  12" becomes "12  ". It
    // must run before the suffix is added, which therefore stays last.
    if (leftJustify) {
        std::size_t s = 0;
        while (s < o.len && o.buf[s] != ' ') ++s;
        std::size_t e = s;
        while (e < o.len && o.buf[e] == ' ') ++e;
        std::size_t run = e - s;
        if (run) {
            std::memmove(o.buf + s, o.buf + e, o.len - e);
            std::memset(o.buf + o.len - run, ' ', run);
        }
    }
    if (!st.suffixWritten) {
        const char* suffix = nullptr;
        if (negative && st.parens)
            suffix = ")";
        else if (negative && st.debit)
            suffix = " DB";
        else if (!negative && st.credit)
            suffix = " CR";
        if (suffix)
            for (const char* p = suffix; *p; ++p) o.add(*p);
        st.suffixWritten = true;
    }
    return o.len;
}

// The text is consumed along the template, and output stops when either runs out. Only x, X and !
// are positions here; ! converts to upper case even without the flag.
std::size_t formatText(Interpreter& i, const char* tmpl, std::size_t tlen, bool upper, bool insert, char* out,
                       std::size_t cap) {
    char* v = i.libraryBuffer();
    std::size_t vn = detail::popDotted(v);
    Output o{out, cap};
    auto up = [](char c) { return char(kz::codepage::toUpper(static_cast<unsigned char>(c))); };
    if (tlen == 0) {
        for (std::size_t k = 0; k < vn; ++k) o.add(upper ? up(v[k]) : v[k]);
        return o.len;
    }
    std::size_t p = 0;
    for (std::size_t k = 0; k < tlen; ++k) {
        if (p >= vn) break;
        char t = tmpl[k];
        if (t == 'x' || t == 'X') {
            o.add(upper ? up(v[p]) : v[p]);
            ++p;
        } else if (t == '!') {
            o.add(up(v[p]));
            ++p;
        } else {
            o.add(t);
            // Without the insert flag a literal replaces a character of the value. "5551234" with
            // "XXX-XXXX" gives "555-234", and with @R it gives "555-1234".
            if (!insert) ++p;
        }
    }
    return o.len;
}

}  // namespace

int evalTransform() {
    Interpreter& i = in();
    if (i.argumentCount() != 2) return EvalWrongArguments;
    char* pic = i.textBuffer2();
    std::size_t n = detail::popDotted(pic);
    auto& st = i.transform;
    // Flags and suffixWritten must not carry over from an earlier call.
    st = Interpreter::TransformState{};
    bool zero = false, left = false, upper = false, insert = false;
    const char* tmpl = pic;
    std::size_t tlen = n;
    if (n && pic[0] == '@') {
        std::size_t k = 1;
        for (; k < n && pic[k] != ' '; ++k) {
            switch (kz::codepage::toUpper(static_cast<unsigned char>(pic[k]))) {
            case 'C': st.credit = true; break;
            // Debit and parentheses exclude each other, and the later flag wins.
            case 'X':
                st.debit = true;
                st.parens = false;
                break;
            case '(':
                st.parens = true;
                st.debit = false;
                break;
            case 'B': left = true; break;
            case 'Z': zero = true; break;
            case '!': upper = true; break;
            case 'R': insert = true; break;
            default: break;
            }
        }
        // The template starts after the first blank: "@Z 999" leaves "999". Flags with no blank
        // after them leave an empty template.
        tmpl = k < n ? pic + k + 1 : pic + n;
        tlen = k < n ? n - k - 1 : 0;
    }
    char* out = i.textBuffer1();
    std::size_t cap = std::size_t(i.maxText());
    std::size_t len;
    if (i.topIsNumeric()) {
        len = formatNumber(i, tmpl, tlen, zero, left, out, cap);
    } else if (i.topIsString()) {
        len = formatText(i, tmpl, tlen, upper, insert, out, cap);
    } else {
        i.dropCell();
        len = tlen < cap ? tlen : cap;
        std::memmove(out, tmpl, len);
    }
    i.pushString(out, len);
    return 0;
}

}  // namespace kz::expr
