// The text steps that work on the cells themselves: concatenation and
// TRIM. They give what popping the texts into the work buffers and pushing
// the result gives, without the copies; anything they do not cover (a
// flagged value, a memo, a text that is not at the top of the text area)
// takes the general way.
#include <cstring>
#include <string_view>

#include "expr/builtins/builtins_routines.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_internal.h"
#include "model/field_entry.h"
#include "services/space_dot.h"

namespace kz::expr {

using namespace interpreter_detail;

void Interpreter::concatTop(bool trimFirst) {
    if (sp_ - floor_ >= 2) {
        const Cell a = sp_[-2];
        const Cell b = sp_[-1];
        if (a.tag == TagText && b.tag == TagText && !a.flag && !b.flag) {
            std::size_t na = static_cast<std::size_t>(a.i);
            if (trimFirst) na = kz::spacedot::trimmedLength(std::string_view(a.text, na), settings_.spaceDot);
            const std::size_t max = static_cast<std::size_t>(maxText());
            std::size_t nb = static_cast<std::size_t>(b.i);
            if (nb > (max > na ? max - na : 0)) nb = max > na ? max - na : 0;
            const bool aArea = inTextArea(a.text), bArea = inTextArea(b.text);
            const bool bOnTop = bArea && b.text + b.i + 1 == textTop_;
            char* dest = nullptr;
            if (aArea && (bArea ? bOnTop && b.text == a.text + a.i + 1 : a.text + a.i + 1 == textTop_)) {
                dest = const_cast<char*>(a.text);  // a grows in place
            } else if (!aArea && (!bArea || bOnTop)) {
                dest = bOnTop ? const_cast<char*>(b.text) : textTop_;
            }
            char* areaEnd = textArea_.data() + textArea_.size();
            if (dest && static_cast<std::size_t>(areaEnd - dest) > na + nb) {
                std::memmove(dest + na, b.text, nb);
                if (dest != a.text) std::memmove(dest, a.text, na);
                dest[na + nb] = 0;
                textTop_ = dest + na + nb + 1;
                --sp_;
                Cell& r = sp_[-1];
                r.text = dest;
                r.i = static_cast<std::int32_t>(na + nb);
                r.flag = static_cast<std::uint8_t>(pending_);
                r.tag = TagText;
                return;
            }
        }
    }
    char* tb = textBuffer2();
    char* ta = textBuffer1();
    std::size_t nb = popString(tb);
    std::size_t na = popString(ta);
    if (trimFirst) na = kz::spacedot::trimRight(ta, settings_.spaceDot);
    std::size_t room = std::size_t(maxText()) > na ? std::size_t(maxText()) - na : 0;
    if (nb > room) nb = room;
    std::memmove(ta + na, tb, nb);
    pushString(ta, na + nb);
}

void Interpreter::trimTop() {
    if (sp_ > floor_) {
        const Cell c = sp_[-1];
        const char* p = nullptr;
        std::size_t n = 0;
        const std::size_t max = static_cast<std::size_t>(maxText());
        if (c.tag == TagText) {
            p = c.text;
            n = static_cast<std::size_t>(c.i);
        } else if ((c.tag == TagField || c.tag == TagPreviousField) && c.field && fieldType(*c.field) == 0) {
            // A character field's padding is trimmed away again.
            const std::uint8_t* v = fieldBuffer(*c.field, c.tag == TagPreviousField);
            p = v ? reinterpret_cast<const char*>(v) : "";
            n = ::strnlen(p, max);
        }
        if (p && !c.flag) {
            const unsigned char dot = settings_.spaceDot;
            std::size_t m = kz::spacedot::trimmedLength(std::string_view(p, n), dot);
            if (m > max) m = max;  // a text longer than a value is cut after the trim
            char* dest = nullptr;
            char* areaEnd = textArea_.data() + textArea_.size();
            if (c.tag == TagText && inTextArea(p) && p + c.i + 1 == textTop_)
                dest = const_cast<char*>(p);
            else if (static_cast<std::size_t>(areaEnd - textTop_) > m)
                dest = textTop_;
            if (dest) {
                if (dest != p) std::memcpy(dest, p, m);
                for (std::size_t k = 0; k < m; ++k)
                    if (static_cast<unsigned char>(dest[k]) == dot) dest[k] = ' ';
                dest[m] = 0;
                textTop_ = dest + m + 1;
                Cell& r = sp_[-1];
                r.text = dest;
                r.i = static_cast<std::int32_t>(m);
                r.flag = static_cast<std::uint8_t>(pending_);
                r.tag = TagText;
                return;
            }
        }
    }
    evalTrim();
}

}  // namespace kz::expr
