// FLIP(text, flip string): swaps the two parts of a name around a separator.
#include <cstring>

#include "services/space_dot.h"
#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_routines.h"

namespace kz::expr {

using detail::in;

namespace {

// Pops the separator text first and the name second, because the last argument lies on top of the
// stack. It pushes the part before the separator, the part after it, or both swapped with one
// blank between. A name without the separator, or an empty separator text, is pushed unswapped.
// Results are cut to the interpreter's text limit.
bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// [s, e) without leading white space and trailing blanks.
void trimBoth(const char*& s, const char*& e) {
    while (s < e && isWhite(*s)) ++s;
    while (e > s && isWhite(e[-1])) --e;
}

}  // namespace

int evalFlip() {
    Interpreter& i = in();
    if (i.argumentCount() != 2) return EvalWrongArguments;
    char* flip = i.textBuffer2();
    std::size_t nf = detail::popDotted(flip);
    char* t = i.textBuffer1();
    std::size_t n = detail::popDotted(t);
    std::size_t max = std::size_t(i.maxText());
    auto push = [&](const char* s, std::size_t k) {
        i.pushString(s, k > max ? max : k);
        return 0;
    };
    if (nf == 0) return push(t, n);
    const char* end = t + n;
    // A leading star asks for the part before the separator: "Smith, John" with "*," gives
    // "Smith".
    if (flip[0] == '*') {
        if (nf < 2) return push(t, n);
        const char* at = static_cast<const char*>(std::memchr(t, flip[1], n));
        if (!at) return push(t, n);
        const char* s = t;
        const char* e = at;
        while (e > s && isWhite(e[-1])) --e;
        return push(s, std::size_t(e - s));
    }
    const char* at = static_cast<const char*>(std::memchr(t, flip[0], n));
    if (!at) return push(t, n);
    const char* as = at + 1;
    const char* ae = end;
    trimBoth(as, ae);
    if (nf >= 2 && flip[1] == '*') return push(as, std::size_t(ae - as));
    // "Smith, John" with "," gives "John Smith". The blank takes the separator's place, so the
    // result is never longer than the name.
    char* out = i.libraryBuffer();
    std::size_t len = std::size_t(ae - as);
    std::memcpy(out, as, len);
    out[len++] = ' ';
    std::memcpy(out + len, t, std::size_t(at - t));
    len += std::size_t(at - t);
    return push(out, len);
}

}  // namespace kz::expr
